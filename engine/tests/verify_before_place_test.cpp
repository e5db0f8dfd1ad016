// Nothing is installed that its line does not vouch for: a package whose
// checksum holds but whose unpacked bytes are not the ones its manifest (or
// [ENGINE]) line names is refused before it replaces or stages anything, in
// both installation modes, for an ordinary file, a fixed-name file, a skin
// archive and an engine file. And a fixed-name file never touches the file
// that its target name names.
#include <gtest/gtest.h>

#include <algorithm>

#include "debug_capture.h"
#include "fixtures.h"
#include "suite_registry.h"
#include "update_test_support.h"
#include "zip_writer.h"

namespace {

using engine_test::InfoRecord;
using tess_test::Crc32Text;
using update_test::DownloadRun;
using update_test::EngineTree;

constexpr char kDecompressText[] = "Error occurs while decompressing the file.";

std::string Lines(const DownloadRun& run) { return tess_test::JoinLines(run.lines); }

bool HasLine(const DownloadRun& run, const std::string& line) {
  return std::find(run.lines.begin(), run.lines.end(), line) != run.lines.end();
}

std::string BoxTexts(const DownloadRun& run) {
  std::string texts;
  for (const auto& box : run.boxes) texts += (texts.empty() ? "" : " | ") + box.text;
  return texts;
}

class VerifyBeforePlaceTest : public ::testing::Test {
 protected:
  std::string Install(const std::string& name) const { return install_.Join(name); }

  engine_test::UninstallEntryCleanup uninstall_;
  InfoRecord info_;
  tess_test::TempDir install_{"verify"};
};

TEST_F(VerifyBeforePlaceTest, APackageWhoseBytesAreNotItsLinesIsRefusedAndTheInstalledFileStaysWhole) {
  enum class Kind { kManifest, kEngine };
  const struct {
    const char* row;
    Kind kind;
    const char* package;
    const char* target;     // the name stored in the package and in its line
    const char* category;
    const char* installed;  // the file the line's file replaces
    const char* oldBytes;   // what it holds before
    std::string published;  // what the line vouches for
    std::string served;     // what the package really holds (same length)
  } cases[] = {
      {"ordinary file", Kind::kManifest, "app.ui", "app.exe", "0", "app.exe", "old application", "good application",
       "evil application"},
      {"fixed name", Kind::kManifest, "hosts.ui", "hosts.lst", "PolicyIP", "tshosts.lst", "old hosts",
       "10.0.0.1 hosts", "10.6.6.6 hosts"},
      {"skin archive", Kind::kManifest, "skin.ui", "skin.zip", "0", "skin.zip", "old skin", "PK good skin",
       "PK evil skin"},
      {"engine file", Kind::kEngine, "e.ui", "e.dll", "", "e.dll", "old engine", "good engine", "evil engine"},
  };
  for (const bool copyDown : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.row) + (copyDown ? ", copy-down" : ", immediate"));
      update_test::UpdateServer server;
      tess_test::TempDir install("verify-row");
      const bool engine = c.kind == Kind::kEngine;
      info_.Reset({{"UrlEngine", server.engineUrl().c_str()}, {"DownMsg", "TRUE"}, {"BOIP", "TRUE"},
                   {"PolicyIP", "10.0.0.1"}, {"Process", engine ? "TRUE" : ""}});
      tess_test::ManifestBuilder manifest;
      // One current file beside it, so that the manifest is never empty.
      manifest.Add("cur.ui", "cur.dll", "current", "1", "-", "0");
      ASSERT_TRUE(tess_test::WriteFileBytes(install.Join("cur.dll"), "current"));
      EngineTree engineTree;
      engineTree.Version("3.0");
      if (engine) {
        engineTree.Add(c.package, c.target, c.published);
        engineTree.Publish(server.tree());
        // The package holds other bytes, under the right name, with a valid checksum.
        server.tree().AddPackage(engineTree.PackagePath(0), c.target, c.served);
      } else {
        manifest.Add(c.package, c.target, c.published, "1", c.category == std::string("PolicyIP") ? "10.0.0.1" : "-",
                     c.category);
        server.tree().AddPackage(std::string("/PACK/") + c.package, c.target, c.served);
      }
      server.tree().SetManifest(manifest);
      server.tree().ExpectAll(server.http());
      ASSERT_TRUE(tess_test::WriteFileBytes(install.Join(c.installed), c.oldBytes));

      const DownloadRun run = copyDown ? update_test::RunCopyDown(server.url(), install.path())
                                       : update_test::RunDownload(server.url(), install.path());
      EXPECT_EQ(0, run.result) << Lines(run);
      // A failed engine update ends the call before "Update" is written.
      EXPECT_EQ(engine && !copyDown ? "(none)" : "FALSE", run.update) << Lines(run);
      EXPECT_TRUE(HasLine(run, std::string("[QTESS] ") + c.target + ": unpacked bytes do not match the manifest (CRC " +
                                   Crc32Text(c.served) + ", expected " + Crc32Text(c.published) + ")"))
          << Lines(run);
      // The message: the warning of a package that cannot be used, or in
      // copy-down mode (which shows no warnings) the decompress box of a
      // manifest file.
      if (!copyDown) {
        EXPECT_EQ(update_test::kText106, BoxTexts(run));
      } else if (!engine) {
        EXPECT_EQ(std::string(c.package) + "\n" + kDecompressText, BoxTexts(run));
      } else {
        EXPECT_EQ("", BoxTexts(run));
      }
      // The installed file is whole, nothing is staged or recorded, and no
      // file is left beside it. (A failed engine update ends the call before
      // the main step, which alone removes the work folder.)
      EXPECT_EQ(c.oldBytes, tess_test::ReadFileBytes(install.Join(c.installed)));
      std::vector<std::string> want = {"cur.dll", c.installed};
      if (engine && !copyDown) want.push_back("update");
      std::sort(want.begin(), want.end());
      EXPECT_EQ(want, tess_test::FolderNames(install.path()));
    }
  }
}

TEST_F(VerifyBeforePlaceTest, AFixedNameFileLeavesTheFileItsTargetNameNamesAlone) {
  // A "PolicyIP" line whose target is the agent's own name: its file becomes
  // tshosts.lst, and the agent is neither replaced nor renamed away.
  update_test::UpdateServer server;
  info_.Reset({{"UrlEngine", server.engineUrl().c_str()}, {"DownMsg", "TRUE"}, {"BOIP", "TRUE"},
               {"PolicyIP", "10.0.0.1"}});
  tess_test::ManifestBuilder manifest;
  manifest.Add("hosts.ui", "Tswarden.exe", "10.0.0.1 hosts", "1", "10.0.0.1", "PolicyIP");
  server.tree().AddPackage("/PACK/hosts.ui", "Tswarden.exe", "10.0.0.1 hosts");
  server.tree().SetManifest(manifest);
  server.tree().Expect(server.http(), "/PACK/tsman.ui", tess_http::HttpServer::Times::kAtLeastOnce);
  server.tree().Expect(server.http(), "/PACK/hosts.ui", tess_http::HttpServer::Times::kAtLeastOnce);
  ASSERT_TRUE(tess_test::WriteFileBytes(Install("Tswarden.exe"), "the agent"));

  for (const bool copyDown : {false, true}) {
    SCOPED_TRACE(copyDown ? "copy-down" : "immediate");
    DeleteFileA(Install("tshosts.lst").c_str());
    const DownloadRun run = copyDown ? update_test::RunCopyDown(server.url(), install_.path())
                                     : update_test::RunDownload(server.url(), install_.path());
    EXPECT_EQ(1, run.result) << Lines(run);
    EXPECT_EQ("TRUE", run.update);
    EXPECT_EQ("the agent", tess_test::ReadFileBytes(Install("Tswarden.exe")));
    if (copyDown) {
      EXPECT_EQ("10.0.0.1 hosts", tess_test::ReadFileBytes(Install("$tshosts.lst")));
      EXPECT_FALSE(tess_test::FileExists(Install("tshosts.lst")));
      DeleteFileA(Install("$tshosts.lst").c_str());
      DeleteFileA(Install("tspend.cfg").c_str());
    } else {
      EXPECT_EQ("10.0.0.1 hosts", tess_test::ReadFileBytes(Install("tshosts.lst")));
      EXPECT_EQ((std::vector<std::string>{"Tswarden.exe", "tshosts.lst"}), tess_test::FolderNames(install_.path()));
    }
  }
}

TEST_F(VerifyBeforePlaceTest, ASkinArchiveThatWouldWriteOutsideItsFolderOrTooMuchIsNotExpanded) {
  const struct {
    const char* row;
    std::string archive;
    const char* wantWhy;  // the refusal's reason in the debug line, null: expanded
  } cases[] = {
      {"entries in its folder", update_test::SkinArchive("skin"), nullptr},
      {"an entry above the install folder",
       engine_test::ZipWriter().Stored("skin/a.bmp", "a").Stored("../evil.dll", "MZ").Build().Flat(),
       "entry outside the skin folder: ../evil.dll"},
      {"an entry in the other skin's folder", update_test::SkinArchive("tsskin"),
       "entry outside the skin folder: tsskin/skin.ini"},
      {"a megabyte of zeros in a small archive",
       engine_test::ZipWriter().Deflated("skin/big.bmp", std::string(1 << 20, '\0')).Build().Flat(),
       "expands beyond the bound: skin/big.bmp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    update_test::UpdateServer server;
    tess_test::TempDir install("skin-check");
    info_.Reset({{"UrlEngine", server.engineUrl().c_str()}, {"DownMsg", "TRUE"}});
    update_test::UnzipProbe unzip(engine_test::SystemDir() + "\\Tsexpand.dll");
    tess_test::ManifestBuilder manifest;
    manifest.Add("skin.ui", "skin.zip", c.archive, "1", "-", "0");
    server.tree().AddPackage("/PACK/skin.ui", "skin.zip", c.archive);
    server.tree().SetManifest(manifest);
    server.tree().ExpectAll(server.http());

    const DownloadRun run = update_test::RunDownload(server.url(), install.path());
    // The archive itself is the manifest's file and is placed; a refused one
    // is not expanded, which leaves the update as it is.
    EXPECT_EQ(1, run.result) << Lines(run);
    EXPECT_EQ("TRUE", run.update);
    EXPECT_TRUE(run.boxes.empty()) << BoxTexts(run);
    EXPECT_EQ(c.archive, tess_test::ReadFileBytes(install.Join("skin.zip")));
    const std::string log = tess_test::ReadFileBytes(install.Join("unzip-probe.log"));
    if (c.wantWhy) {
      EXPECT_EQ("", log) << "the plug-in was never called";
      EXPECT_TRUE(HasLine(run, "[QTESS] skin archive refused: " + install.Join("skin.zip") + " (" + c.wantWhy + ")"))
          << Lines(run);
      EXPECT_EQ((std::vector<std::string>{"skin.zip"}), tess_test::FolderNames(install.path()));
    } else {
      EXPECT_EQ(engine_test::SystemDir() + "\\Tsexpand.dll|" + install.Join("skin.zip") + "|" + install.path() + "\r\n", log);
    }
  }
}

}  // namespace
