// NqIsExistUpdate against a real HTTP server. The engine part: 1 when an
// engine file of the product configuration is missing or differs (and then
// the manifest is not fetched). The manifest part: 1 when a selected file
// differs from the installed one (the updater's line is taken by its category
// here). 0 when all are current or nothing can be read, with a debug line
// naming the fault. Afterwards the work folder is gone, nothing is installed,
// no "Update" or "EngineVer" is written, no box is shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "debug_capture.h"
#include "debug_line_reader.h"
#include "fixtures.h"
#include "update_test_support.h"

namespace {

using engine_test::InfoRecord;
using tess_http::HttpServer;
using tess_http::Response;
using update_test::EngineTree;

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(AvailabilityCheckTest, AnswersWhetherASelectedFileDiffers) {
  engine_test::UninstallEntryCleanup uninstall;
  InfoRecord info;
  const struct {
    const char* row;
    const char* installedA;   // content of a.exe in the install folder, null none
    const char* updateType;
    bool manifestIsPackage;
    int want;
    const char* wantLine;     // a debug line the check writes, null none
  } cases[] = {
      {"all current", "alpha", "", true, 0, nullptr},
      {"a file differs", "old alpha", "", true, 1, nullptr},
      {"a file is missing", nullptr, "", true, 1, nullptr},
      // The updater's line follows its category "5" (Patch off) here, not UpdateType.
      {"updater line not selected by its category", "alpha", "1", true, 0, nullptr},
      {"manifest is no package", nullptr, "", false, 0, "Error(tsman.ui) : NqIsPackUI"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    update_test::UpdateServer server;
    tess_test::TempDir install("check");
    info.Reset({{"UrlEngine", server.engineUrl().c_str()}, {"URL", server.url().c_str()},
                {"DownMsg", "TRUE"}, {"UpdateType", c.updateType}});
    tess_test::ManifestBuilder manifest;
    manifest.Add("a.ui", "a.exe", "alpha", "1", "-", "0").Add("renew.ui", "Tsrenew.exe", "updater", "1", "-", "5");
    if (c.manifestIsPackage) {
      server.tree().SetManifest(manifest);
    } else {
      server.tree().AddFile("/PACK/tsman.ui", manifest.Text());
    }
    // The engine files are current: the engine part answers 0 first.
    update_test::EngineTree engineTree;
    engineTree.Add("e.ui", "e.dll", "engine");
    engineTree.Publish(server.tree());
    ASSERT_TRUE(tess_test::WriteFileBytes(install.Join("e.dll"), "engine"));
    for (const std::string& path : {update_test::EngineTree::DescriptorPath(), engineTree.ProductPath()})
      server.tree().Expect(server.http(), path);
    server.tree().Expect(server.http(), "/PACK/tsman.ui");
    if (c.installedA) {
      ASSERT_TRUE(tess_test::WriteFileBytes(install.Join("a.exe"), c.installedA));
    }

    tess_test::DebugCapture capture;
    engine_test::EngineLibrary engine;
    ASSERT_TRUE(engine.loaded());
    capture.Clear();
    tess_test::DialogWatcher watcher(tess_test::DialogAnswer::Press("OK"), engine_test::OwnBoxes());
    EXPECT_EQ(c.want, engine.IsExistUpdate("ignored", install.path().c_str()));
    EXPECT_TRUE(watcher.Seen().empty());
    EXPECT_EQ(nullptr, GetModuleHandleA("nqbundle.dll"));
    server.http().VerifyRequests();
    EXPECT_EQ("(none)", update_test::UpdateValue());
    EXPECT_EQ(c.installedA ? c.installedA : "", tess_test::ReadFileBytes(install.Join("a.exe")));
    const std::vector<std::string> lines = capture.Lines();
    if (c.wantLine) {
      EXPECT_EQ(c.wantLine, lines.back()) << tess_test::JoinLines(lines);
    }
    // Read or not, the work folder is gone again.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(install.Join("update").c_str()));
  }
}

TEST(AvailabilityCheckTest, AnOutOfDateEngineFileAnswersOneWithoutTheManifest) {
  engine_test::UninstallEntryCleanup uninstall;
  InfoRecord info;
  engine_test::FaultTransferPolicies transfers(2);
  update_test::ScopedEngineVersion version("before");
  enum class Faulty { kNothing, kDescriptor, kProduct };
  const char kHostileLine[] = "x.ui=..\\..\\evil.dll,00000000,0,ENGINE,0,1";
  const struct {
    const char* row;
    const char* installedE;  // content of e.dll in the install folder, null none
    Faulty faulty;
    std::function<Response(const std::string& good)> answer;
    HttpServer::Times times;
    bool hostileLine;        // an [ENGINE] line naming a file outside the install folder comes first
    int want;
    const char* wantLine;    // a debug line the check writes, null none
  } cases[] = {
      {"engine file differs", "old engine", Faulty::kNothing, nullptr, HttpServer::Times::kOnce, false, 1, nullptr},
      {"engine file missing", nullptr, Faulty::kNothing, nullptr, HttpServer::Times::kOnce, false, 1, nullptr},
      {"engine files current", "engine", Faulty::kNothing, nullptr, HttpServer::Times::kOnce, false, 0, nullptr},
      {"hostile engine line skipped", "engine", Faulty::kNothing, nullptr, HttpServer::Times::kOnce, true, 0,
       "[QTESS] skipped engine line \"x.ui=..\\..\\evil.dll,00000000,0,ENGINE,0,1\": target name is not a plain "
       "file name"},
      // A fault answers 0 even though e.dll differs; the manifest is asked next.
      {"engine.ui 404", "old engine", Faulty::kDescriptor, [](const std::string&) { return Response::Status(404); },
       HttpServer::Times::kOnce, false, 0, "Error(engine.ui) : UrlDownload"},
      {"engine.ui no package", "old engine", Faulty::kDescriptor,
       [](const std::string&) { return Response::Ok(std::string(300, 'x')); }, HttpServer::Times::kOnce, false, 0,
       "Error(engine.ui) : NqIsPackUI"},
      {"engine.ui wrong stored name", "old engine", Faulty::kDescriptor,
       [](const std::string& good) { return Response::Ok(tess_test::WithStoredName(good, "tsman.cfg")); },
       HttpServer::Times::kOnce, false, 0, "Error(engine.ui) : NqUnpackUI"},
      {"product configuration 500", "old engine", Faulty::kProduct,
       [](const std::string&) { return Response::Status(500); }, HttpServer::Times::kOnce, false, 0,
       "Error(tsprod.ui) : UrlDownload"},
      {"product configuration truncated", "old engine", Faulty::kProduct,
       [](const std::string& good) { return Response::Ok(good).Truncated(good.size() / 2); },
       HttpServer::Times::kAtLeastOnce, false, 0, "Error(tsprod.ui) : UrlDownload"},
      {"product configuration no package", "old engine", Faulty::kProduct,
       [](const std::string&) { return Response::Ok(std::string(300, 'x')); }, HttpServer::Times::kOnce, false, 0,
       "Error(tsprod.ui) : NqIsPackUI"},
      {"product configuration wrong stored name", "old engine", Faulty::kProduct,
       [](const std::string& good) { return Response::Ok(tess_test::WithStoredName(good, "e.dll")); },
       HttpServer::Times::kOnce, false, 0, "Error(tsprod.ui) : NqUnpackUI"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    update_test::UpdateServer server;
    tess_test::TempDir install("check-engine");
    info.Reset({{"UrlEngine", server.engineUrl().c_str()}, {"URL", server.url().c_str()}});
    EngineTree engineTree;
    engineTree.Version("2.0");
    if (c.hostileLine) engineTree.AddLine(kHostileLine);
    engineTree.Add("e.ui", "e.dll", "engine");
    engineTree.Publish(server.tree());
    tess_test::ManifestBuilder manifest;
    manifest.Add("a.ui", "a.exe", "alpha", "1", "-", "0");
    server.tree().SetManifest(manifest);

    const std::string descriptor = EngineTree::DescriptorPath();
    if (c.faulty == Faulty::kDescriptor) {
      server.http().Expect(descriptor, c.answer(server.tree().Bytes(descriptor)), c.times);
    } else {
      server.tree().Expect(server.http(), descriptor);
    }
    if (c.faulty == Faulty::kProduct) {
      server.http().Expect(engineTree.ProductPath(), c.answer(server.tree().Bytes(engineTree.ProductPath())), c.times);
    } else if (c.faulty == Faulty::kNothing) {
      server.tree().Expect(server.http(), engineTree.ProductPath());
    }
    // The engine files are never fetched; the manifest only when the engine part answered 0.
    if (c.want == 0) server.tree().Expect(server.http(), "/PACK/tsman.ui");
    if (c.installedE) {
      ASSERT_TRUE(tess_test::WriteFileBytes(install.Join("e.dll"), c.installedE));
    }
    ASSERT_TRUE(tess_test::WriteFileBytes(install.Join("a.exe"), "alpha"));

    tess_test::DebugCapture capture;
    engine_test::EngineLibrary engine;
    ASSERT_TRUE(engine.loaded());
    capture.Clear();
    tess_test::DialogWatcher watcher(tess_test::DialogAnswer::Press("OK"), engine_test::OwnBoxes());
    EXPECT_EQ(c.want, engine.IsExistUpdate(nullptr, install.path().c_str()));
    const std::vector<std::string> lines = capture.Lines();
    EXPECT_TRUE(watcher.Seen().empty());
    EXPECT_EQ(nullptr, GetModuleHandleA("nqbundle.dll"));
    server.http().VerifyRequests();
    if (c.wantLine) {
      EXPECT_TRUE(HasLine(lines, c.wantLine)) << tess_test::JoinLines(lines);
    }
    // Nothing was installed or recorded, and the work folder is gone.
    EXPECT_EQ(c.installedE ? c.installedE : "", tess_test::ReadFileBytes(install.Join("e.dll")));
    std::vector<std::string> want = {"a.exe"};
    if (c.installedE) want.insert(want.begin(), "e.dll");
    std::sort(want.begin(), want.end());
    EXPECT_EQ(want, tess_test::FolderNames(install.path()));
    EXPECT_EQ("(none)", update_test::UpdateValue());
    EXPECT_EQ("before\\0", update_test::EngineVersionValue());
  }
}

}  // namespace
