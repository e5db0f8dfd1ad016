// The trusted-source check as callers meet it: through NqHTTPDownload of the
// shipped library, with and without the trusted-server policy.
#include <gtest/gtest.h>

#include <memory>

#include "debug_capture.h"
#include "engine_test_support.h"
#include "fixtures.h"

using namespace tess::engine;

namespace {

using engine_test::EngineLibrary;
using engine_test::SeamEngine;
using engine_test::TrustedServerPolicy;

class TrustedSourceTest : public ::testing::Test {
 protected:
  TrustedServerPolicy noPolicy_;  // none left behind by an earlier run
  engine_test::UninstallEntryCleanup uninstall_;
  engine_test::InfoRecord info_;
};

// Steps that fetch nothing, so that a confirmed source makes no request.
StepResult NoPrepare(StepContext&) { return StepResult::Success(); }
StepResult NoEngineUpdate(StepContext&) { return StepResult::Success(); }
StepResult NoInstall(StepContext&) { return StepResult::Success(); }

// Runs NqHTTPDownload of a freshly loaded engine with the given recorded engine
// URL and reports whether the source was confirmed. With `quiet` the engine is
// the tests' build with steps that fetch nothing (the built-in servers are
// real hosts); otherwise it is the shipped TsfetchV.dll.
std::string DownloadConfirmation(const char* engineUrl, const char* sourceUrl, bool quiet,
                                 std::vector<std::string>* lines) {
  engine_test::InfoRecord info({{"UrlEngine", engineUrl}});
  tess_test::TempDir install("trust");
  std::unique_ptr<EngineLibrary> engine;
  if (quiet) {
    auto seam = std::make_unique<SeamEngine>();
    if (!seam->loaded()) return "not loaded";
    SessionSteps steps = seam->DefaultSteps();
    steps.PrepareUpdate = NoPrepare;
    steps.UpdateEngineFiles = NoEngineUpdate;
    steps.InstallImmediately = NoInstall;
    seam->SetSteps(&steps);
    engine = std::move(seam);
  } else {
    engine = std::make_unique<EngineLibrary>();
    if (!engine->loaded()) return "not loaded";
  }
  tess_test::DebugCapture capture;
  engine->Download(sourceUrl, install.path().c_str(), 0);
  *lines = capture.Lines();
  if (capture.Contains("[QTESS] confirm(TRUE)")) return "TRUE";
  if (capture.Contains("[QTESS] confirm(FALSE)")) return "FALSE";
  return "none";
}

TEST_F(TrustedSourceTest, BuiltInServersWithoutPolicy) {
  const struct {
    const char* engine;
    const char* source;
    const char* want;
  } cases[] = {
      {"http://engine.zokra.com", "http://update.zokra.com", "TRUE"},
      {"HTTP://Engine.Zokra.Com", "HTTPS://SECURE.ZOKRA.COM/vt", "TRUE"},
      {"http://engine.zokra.com", "http://engine.zokra.com", "FALSE"},
      {"", "http://update.zokra.com", "FALSE"},
      {"http://engine.zokra.com", "http://evil.example/?http://update.zokra.com", "FALSE"},
      {"http://engine.zokra.com", "http://127.0.0.1:9", "FALSE"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines;
    EXPECT_EQ(c.want, DownloadConfirmation(c.engine, c.source, true, &lines))
        << "engine \"" << c.engine << "\", source \"" << c.source << "\"\n"
        << tess_test::JoinLines(lines);
  }
}

TEST_F(TrustedSourceTest, PolicyReplacesTheBuiltInServers) {
  // Servers on the loopback interface where nothing listens: once the update
  // steps fetch, a confirmed source fails at its first request.
  TrustedServerPolicy policy({"http://127.0.0.1:9/srv", "https://127.0.0.2"}, {"http://127.0.0.1:9/engine"});
  const struct {
    const char* engine;
    const char* source;
    const char* want;
  } cases[] = {
      {"http://127.0.0.1:9/engine", "http://127.0.0.1:9/srv", "TRUE"},
      {"http://127.0.0.1:9/srv", "http://127.0.0.1:9/srv/vt", "TRUE"},
      {"HTTPS://127.0.0.2", "https://127.0.0.2:443/a/b", "TRUE"},
      {"http://127.0.0.1:9/engine", "http://127.0.0.1:9/engine", "FALSE"},
      {"http://engine.zokra.com", "http://update.zokra.com", "FALSE"},
      {"http://127.0.0.1:9/engine", "http://127.0.0.1:10/srv", "FALSE"},
      {"http://127.0.0.1:9/engine", "http://localhost:9/srv", "FALSE"},
      {"http://127.0.0.1:9/engine", "http://127.0.0.1:9/srv2", "FALSE"},
      {"http://127.0.0.1:9/engine", "http://127.0.0.1:9/srv/%2e%2e/engine", "FALSE"},
      {"http://127.0.0.1:9/engine", "http://127.0.0.1:9@evil.example/srv", "FALSE"},
      {"http://127.0.0.1:9/engine", "http://evil.example/http://127.0.0.1:9/srv", "FALSE"},
      {"http://127.0.0.1:9/engine", "http://127.0.0.1:9/srv?x", "FALSE"},
      {"http://127.0.0.1:9/engine", "https://127.0.0.2:444", "FALSE"},
      {"http://127.0.0.1:9/engine", "http://127.0.0.2", "FALSE"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines;
    EXPECT_EQ(c.want, DownloadConfirmation(c.engine, c.source, false, &lines))
        << "engine \"" << c.engine << "\", source \"" << c.source << "\"\n"
        << tess_test::JoinLines(lines);
  }
}

TEST_F(TrustedSourceTest, PolicyWithUnusableEntriesTrustsNothing) {
  TrustedServerPolicy policy({"update.zokra.com", "http://user@127.0.0.1:9"}, {});
  const struct {
    const char* engine;
    const char* source;
  } cases[] = {
      {"http://engine.zokra.com", "http://update.zokra.com"},
      {"http://127.0.0.1:9", "http://127.0.0.1:9"},
      {"update.zokra.com", "update.zokra.com"},
  };
  SeamEngine engine;
  ASSERT_TRUE(engine.loaded());
  for (const auto& c : cases)
    EXPECT_EQ(0, engine.IsTrustedSource(c.engine, c.source)) << c.engine << " / " << c.source;
}

TEST_F(TrustedSourceTest, APolicyEntryIsReadWholeHoweverLong) {
  // Longer than the 600-byte buffer such entries were once read into (which
  // left the list trusting nothing).
  const std::string base = "http://127.0.0.1:9/" + std::string(700, 'a');
  TrustedServerPolicy policy({base}, {});
  SeamEngine engine;
  ASSERT_TRUE(engine.loaded());
  EXPECT_EQ(1, engine.IsTrustedSource(base.c_str(), (base + "/vt").c_str()));
  EXPECT_EQ(0, engine.IsTrustedSource(base.c_str(), (base.substr(0, base.size() - 1) + "/vt").c_str()));
}

TEST_F(TrustedSourceTest, PolicyIsReadAtEveryCheck) {
  SeamEngine engine;
  ASSERT_TRUE(engine.loaded());
  EXPECT_EQ(0, engine.IsTrustedSource("http://127.0.0.1:9000", "http://127.0.0.1:9000"));
  {
    TrustedServerPolicy policy({"http://127.0.0.1:9000"}, {});
    EXPECT_EQ(1, engine.IsTrustedSource("http://127.0.0.1:9000", "http://127.0.0.1:9000/vt"));
    EXPECT_EQ(0, engine.IsTrustedSource("http://engine.zokra.com", "http://127.0.0.1:9000"));
  }
  EXPECT_EQ(0, engine.IsTrustedSource("http://127.0.0.1:9000", "http://127.0.0.1:9000"));
  EXPECT_EQ(1, engine.IsTrustedSource("http://engine.zokra.com", "http://update.zokra.com"));
}

}  // namespace
