// The process helper with a real child program: arguments, working folder,
// environment, exit codes, output, timeouts and kills.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "fixtures.h"
#include "process_helper.h"
#include "scoped_handle.h"

namespace {

// harness_child.exe must sit in the folder ExecutableDir returns, beside the test program.
std::string ChildExe() { return tess_test::ExecutableDir() + "\\harness_child.exe"; }

// Collects the child's standard output into the result's output text.
tess_test::ProcessOptions Captured() {
  tess_test::ProcessOptions o;
  o.capture_output = true;
  return o;
}

// Builds the text a child's printf lines arrive as: its text-mode stdout turns each \n into \r\n,
// so every line ends in CR LF.
std::string Lines(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& l : lines) all += l + "\r\n";
  return all;
}

TEST(ProcessHelper, QuoteArgumentCases) {
  const struct {
    const char* arg;
    const char* want;
  } cases[] = {
      {"plain", "plain"},
      {"", "\"\""},
      {"two words", "\"two words\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\dir\\", "C:\\dir\\"},
      {"C:\\my dir\\", "\"C:\\my dir\\\\\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},
      {"/K:abc123", "/K:abc123"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, tess_test::QuoteArgument(c.arg)) << c.arg;
}

TEST(ProcessHelper, ArgumentsReachTheChildUnchanged) {
  const std::vector<std::string> args = {
      "plain", "", "two words", "say \"hi\"", "C:\\my dir\\", "a\\\\b", "tab\there", "/K:abcdef"};
  std::vector<std::string> call = {"args"};
  call.insert(call.end(), args.begin(), args.end());
  tess_test::RunResult r = tess_test::RunProcess(ChildExe(), call, Captured(), 30000);
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(0u, r.exit_code);
  std::vector<std::string> want;
  for (const auto& a : args) want.push_back("[" + a + "]");
  EXPECT_EQ(Lines(want), r.output);
}

TEST(ProcessHelper, RawCommandLineIsPassedAsItIs) {
  tess_test::ChildProcess child;
  // StartRaw does no quoting and the child prints what follows "cmdline", so the two spaces and
  // the quotes must come through untouched.
  ASSERT_TRUE(child.StartRaw(ChildExe(), "cmdline  /K:abc \"x y\"", Captured())) << child.error();
  ASSERT_TRUE(child.Wait(30000));
  EXPECT_EQ("  /K:abc \"x y\"\r\n", child.output());
}

TEST(ProcessHelper, WorkingFolderAndEnvironment) {
  tess_test::TempDir dir("tess-proc");
  tess_test::ProcessOptions options = Captured();
  options.working_dir = dir.path();
  tess_test::RunResult cwd = tess_test::RunProcess(ChildExe(), {"cwd"}, options, 30000);
  ASSERT_TRUE(cwd.started) << cwd.error;
  EXPECT_EQ(dir.path() + "\r\n", cwd.output);

  const struct {
    const char* name;
    std::vector<std::string> env;
    const char* variable;
    const char* want;
  } cases[] = {
      {"set", {"TESS_PROC_VALUE=hello world"}, "TESS_PROC_VALUE", "hello world"},
      {"unset stays unset", {"TESS_PROC_OTHER=1"}, "TESS_PROC_VALUE", "(unset)"},
      {"replaces an inherited one, any case", {"path=C:\\only"}, "PATH", "C:\\only"},
      {"inherited ones stay", {"TESS_PROC_OTHER=1"}, "SystemRoot", nullptr},
  };
  for (const auto& c : cases) {
    tess_test::ProcessOptions o = Captured();
    o.env = c.env;
    tess_test::RunResult r = tess_test::RunProcess(ChildExe(), {"env", c.variable}, o, 30000);
    ASSERT_TRUE(r.started) << c.name << ": " << r.error;
    if (c.want) {
      EXPECT_EQ(std::string(c.want) + "\r\n", r.output) << c.name;
    } else {
      EXPECT_NE("(unset)\r\n", r.output) << c.name;
    }
  }
}

TEST(ProcessHelper, ExitCodesPassThrough) {
  // 260 is one above STILL_ACTIVE (259). 0xC0000005 goes through the int cast as -1073741819, atoi
  // reads it back, and main's return gives the same 32 bits as the exit code.
  const DWORD codes[] = {0, 1, 42, 259 + 1, 0xC0000005u};
  for (DWORD code : codes) {
    tess_test::RunResult r = tess_test::RunProcess(ChildExe(), {"exit", std::to_string(static_cast<int>(code))},
                                                   tess_test::ProcessOptions(), 30000);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(code, r.exit_code);
  }
}

TEST(ProcessHelper, TimeoutKillsTheChild) {
  // A 300 ms limit against a ten-minute sleep: the helper reports the timeout, and the child it
  // ends exits with code 1.
  tess_test::RunResult r =
      tess_test::RunProcess(ChildExe(), {"sleep", "600000"}, tess_test::ProcessOptions(), 300);
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_TRUE(r.timed_out);
  EXPECT_EQ(1u, r.exit_code);
}

TEST(ProcessHelper, WaitKillAndDestructor) {
  DWORD pid = 0;
  {
    tess_test::ChildProcess child;
    ASSERT_TRUE(child.Start(ChildExe(), {"sleep", "600000"})) << child.error();
    pid = child.pid();
    EXPECT_FALSE(child.Wait(100));
    EXPECT_TRUE(child.running());
    EXPECT_EQ(static_cast<DWORD>(STILL_ACTIVE), child.exit_code());
  }  // the destructor ends a child that still runs
  // OpenProcess can fail once the process is fully gone; then there is nothing left to wait for.
  tess::ScopedHandle ended(OpenProcess(SYNCHRONIZE, FALSE, pid));
  if (ended) {
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ended.get(), 10000)) << "child still running";
  }
  tess_test::ChildProcess child;
  ASSERT_TRUE(child.Start(ChildExe(), {"sleep", "600000"})) << child.error();
  child.Kill(77);
  EXPECT_FALSE(child.running());
  EXPECT_EQ(77u, child.exit_code());
  // An object that has already held a process refuses a second Start.
  EXPECT_FALSE(child.Start(ChildExe(), {"exit", "0"})) << "one process per object";
}

TEST(ProcessHelper, StartFailureIsReported) {
  tess_test::TempDir dir("tess-proc");
  const std::string missing = dir.Join("no such program.exe");
  tess_test::RunResult r = tess_test::RunProcess(missing, {}, tess_test::ProcessOptions(), 1000);
  EXPECT_FALSE(r.started);
  EXPECT_NE(std::string::npos, r.error.find("no such program.exe")) << r.error;
  tess_test::ChildProcess child;
  tess_test::ProcessOptions options;
  // A working folder that does not exist makes Start fail and leaves an error text.
  options.working_dir = dir.Join("missing folder");
  EXPECT_FALSE(child.Start(ChildExe(), {"cwd"}, options));
  EXPECT_FALSE(child.error().empty());
}

}  // namespace
