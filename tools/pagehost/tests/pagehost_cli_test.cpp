// pagehost's command line: help, usage errors, pages it cannot use, and the
// messages and exit codes of a control it cannot host. The hosting itself is
// tested with the web control (control/tests/hosted_control_test.cpp).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "fixtures.h"
#include "process_helper.h"

namespace {

// Runs pagehost.exe from the test's own directory with its output captured and a 60000 ms limit. A
// hung host then shows up as timed_out instead of blocking the test.
tess_test::RunResult Pagehost(const std::vector<std::string>& args) {
  tess_test::ProcessOptions options;
  options.capture_output = true;
  return tess_test::RunProcess(tess_test::ExecutableDir() + "\\pagehost.exe", args, options, 60000);
}

// Four pages are written: one without an object, one naming a class that cannot be created, one
// whose class id is not a GUID, and one with the sample class id. The expected exit codes split
// into 2 for usage errors and unusable pages, 1 for a control that cannot be created or called,
// and 0 for help and a normal close.
TEST(PagehostCli, ExitCodesAndMessages) {
  tess_test::TempDir dir("pagehost");
  const std::string no_object = dir.Join("plain.html");
  ASSERT_TRUE(tess_test::WriteFileBytes(no_object, "<html><body>no control</body></html>"));
  const std::string unknown_class = dir.Join("unknown.html");
  ASSERT_TRUE(tess_test::WriteFileBytes(
      unknown_class, "<object classid=\"clsid:01234567-89AB-CDEF-0123-456789ABCDEF\" width=10 height=10></object>"));
  const std::string bad_class = dir.Join("bad.html");
  ASSERT_TRUE(tess_test::WriteFileBytes(bad_class, "<object classid=\"clsid:not-a-guid\"></object>"));
  const std::string sample = dir.Join("sample.html");
  ASSERT_TRUE(tess_test::WriteFileBytes(
      sample, "<object classid=\"clsid:6C46D0C1-1B3C-4D1E-AB6C-3ADEA4D86346\" width=146 height=100></object>"));

  const struct {
    const char* name;
    std::vector<std::string> args;
    DWORD exit_code;
    const char* output;  // a fragment the output must hold
  } cases[] = {
      {"help", {"--help"}, 0, "usage: pagehost"},
      {"no page", {}, 2, "pagehost: no page given"},
      {"unknown option", {"--fast", sample}, 2, "pagehost: unknown option --fast"},
      {"seconds not a number", {"--seconds", "soon", sample}, 2, "--seconds needs a number"},
      {"page missing", {dir.Join("missing.html")}, 2, "pagehost: cannot read the page"},
      {"page without a control", {no_object}, 2, "has no <object classid=\"clsid:...\"> element"},
      {"class not registered", {"--seconds", "0", unknown_class}, 1,
       "the class {01234567-89AB-CDEF-0123-456789ABCDEF} cannot be created (is the control registered?)"},
      {"class id not a GUID", {bad_class}, 1, "is not a class identifier"},
      {"unknown method", {"--hidden", "--seconds", "0", "--call", "Explode", sample}, 1,
       "pagehost: the control has no member \"Explode\""},
      {"runs and closes", {"--hidden", "--seconds", "0", sample}, 0, "pagehost: page closed"},
  };
  // Each case must start, finish within the limit, and return the expected exit code with the
  // fragment somewhere in its output. The output is printed on a mismatch.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const tess_test::RunResult run = Pagehost(c.args);
    // A missing executable fails here at the first case and ends the test.
    ASSERT_TRUE(run.started) << run.error;
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(c.exit_code, run.exit_code) << run.output;
    EXPECT_NE(std::string::npos, run.output.find(c.output)) << run.output;
  }
}

}  // namespace
