// Starts programs for tests (the updater, the companions, engine_driver.exe)
// and waits for them, kills them on a timeout, and reads their exit codes and
// output.
//
// Usage:
//   tess_test::ProcessOptions options;
//   options.working_dir = dir;
//   tess_test::ChildProcess p;
//   ASSERT_TRUE(p.Start(exe, {"/K:abcdef"}, options)) << p.error();
//   ASSERT_TRUE(p.Wait(30000));          // false: still running
//   EXPECT_EQ(0u, p.exit_code());
//
//   tess_test::RunResult r = tess_test::RunProcess(exe, {"a b", "c"}, options, 30000);
//   // r.started, r.timed_out (then killed), r.exit_code, r.output
#pragma once
#include <windows.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "scoped_handle.h"

namespace tess_test {

struct ProcessOptions {
  std::string working_dir;             // "" : the test's own current folder
  std::vector<std::string> env;        // "NAME=VALUE" set (or replaced) for the child
  bool capture_output = false;         // collect stdout and stderr into output()
  bool hidden = false;                 // start with SW_HIDE
};

// Quotes one argument so that the child's C runtime (and CommandLineToArgvW)
// reads it back unchanged: spaces, tabs, quotes and backslashes before quotes.
std::string QuoteArgument(const std::string& arg);
// The program (quoted) followed by each argument quoted.
std::string BuildCommandLine(const std::string& program, const std::vector<std::string>& args);

class ChildProcess {
 public:
  ChildProcess() = default;
  // Kills the child if it is still running, so a failed test leaves nothing behind.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts `program` with `args` (each quoted as needed). False with error()
  // when CreateProcess fails.
  bool Start(const std::string& program, const std::vector<std::string>& args,
             const ProcessOptions& options = ProcessOptions());
  // Starts with a command line taken as it is (the tail after the program),
  // for tests of how a program parses its own command line.
  bool StartRaw(const std::string& program, const std::string& raw_arguments,
                const ProcessOptions& options = ProcessOptions());

  // Waits for the child to end; false when it is still running after timeout_ms.
  bool Wait(DWORD timeout_ms);
  bool running() const;
  // Ends the child (TerminateProcess) and waits for it; its exit code is `code`.
  void Kill(UINT code = 1);

  DWORD pid() const { return pid_; }
  HANDLE handle() const { return process_.get(); }
  // The exit code once it has ended; STILL_ACTIVE before.
  DWORD exit_code() const;
  // Captured output (stdout and stderr, interleaved), complete once Wait()
  // returned true. Output written after the child ended (by a program it
  // started that kept the pipe) is not collected.
  std::string output() const;
  const std::string& error() const { return error_; }

 private:
  bool Launch(const std::string& program, const std::string& command_line,
              const ProcessOptions& options);
  void JoinReader();
  void ReadOutput();

  tess::ScopedHandle process_;
  DWORD pid_ = 0;
  std::string error_;
  tess::ScopedHandle output_read_;
  std::thread reader_;
  mutable std::mutex output_mutex_;
  std::string output_;
};

struct RunResult {
  bool started = false;
  bool timed_out = false;  // the child was killed after the timeout
  DWORD exit_code = 0;
  std::string output;      // when options.capture_output
  std::string error;       // why it did not start

  // The captured output cut into lines at "\n", each without its "\r".
  std::vector<std::string> OutputLines() const;
};

// Starts, waits up to timeout_ms, kills on timeout.
RunResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                     const ProcessOptions& options, DWORD timeout_ms);

// Folder of the running test executable, without a trailing backslash.
std::string ExecutableDir();

}  // namespace tess_test
