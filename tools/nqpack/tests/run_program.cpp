/*
 * Starts a program in a given working folder, optionally with one environment variable set, and
 * waits for it to end. The child's standard output and error are redirected to files in a fresh
 * temporary folder, then read back with carriage returns removed, so Windows and POSIX runs
 * produce the same text. If the program cannot be started, the default-constructed RunResult is
 * returned.
 */
#include "run_program.h"

#include <algorithm>

#include "test_support.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
extern char** environ;
#endif

namespace nqtest {
namespace {

// Removes every '\r', so CRLF output compares equal to "\n" in the expected strings.
std::string WithoutCarriageReturns(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

}  // namespace

#ifdef _WIN32

std::string BesideTestProgram(const std::string& name) {
  char path[MAX_PATH] = {};
  // On Windows the tool is the sibling named with ".exe" appended.
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string self = path;
  return self.substr(0, self.find_last_of("\\/") + 1) + name + ".exe";
}

RunResult Run(const std::string& program, const std::vector<std::string>& arguments,
              const std::string& folder, const std::string& env_name, const std::string& env_value) {
  TempFolder capture;
  const std::string out_path = capture.Join("out.txt"), err_path = capture.Join("err.txt");
  // The handles are created inheritable and CreateProcess is told to inherit, which is how the
  // child gets them as its standard output and error.
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  HANDLE out = CreateFileA(out_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
  HANDLE err = CreateFileA(err_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
  std::string command = "\"" + program + "\"";
  for (const std::string& a : arguments) command += " \"" + a + "\"";
  STARTUPINFOA si = {};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = out;
  si.hStdError = err;
  PROCESS_INFORMATION pi = {};
  // Set in this process with a null environment block so the child inherits it; afterwards it is
  // removed, not restored to any earlier value.
  if (!env_name.empty()) SetEnvironmentVariableA(env_name.c_str(), env_value.c_str());
  const BOOL started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr,
                                      folder.c_str(), &si, &pi);
  if (!env_name.empty()) SetEnvironmentVariableA(env_name.c_str(), nullptr);
  // The parent's copies are closed once the child holds its own, and whether or not it started.
  CloseHandle(out);
  CloseHandle(err);
  RunResult result;
  if (!started) return result;
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  result.exit_code = static_cast<int>(code);
  result.out = WithoutCarriageReturns(ReadBytes(out_path));
  result.err = WithoutCarriageReturns(ReadBytes(err_path));
  return result;
}

#else

std::string BesideTestProgram(const std::string& name) {
  char path[PATH_MAX] = {};
  // readlink does not terminate the path, so its length comes from n; on failure the path is empty
  // and only the name is returned.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  std::string self(path, n > 0 ? static_cast<size_t>(n) : 0);
  return self.substr(0, self.find_last_of('/') + 1) + name;
}

RunResult Run(const std::string& program, const std::vector<std::string>& arguments,
              const std::string& folder, const std::string& env_name, const std::string& env_value) {
  TempFolder capture;
  const std::string out_path = capture.Join("out.txt"), err_path = capture.Join("err.txt");
  std::vector<std::string> env_strings;
  // Copies the environment without any existing entry for env_name, then appends the override, so
  // the child sees exactly one value.
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (!env_name.empty() && entry.rfind(env_name + "=", 0) == 0) continue;
    env_strings.push_back(entry);
  }
  if (!env_name.empty()) env_strings.push_back(env_name + "=" + env_value);
  std::vector<char*> envp;
  // The pointers point into env_strings and argv_strings, which must not change until posix_spawn
  // returns.
  for (auto& s : env_strings) envp.push_back(&s[0]);
  envp.push_back(nullptr);
  std::vector<std::string> argv_strings = {program};
  argv_strings.insert(argv_strings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& s : argv_strings) argv.push_back(&s[0]);
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File actions run in order in the child, so the capture files are opened before the change of
  // folder.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // A killed child reports 128 plus its signal number, the shell's convention, so a crash never
  // looks like a clean exit code such as 0, 1 or 2.
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  RunResult result;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return result;
  int status = 0;
  waitpid(pid, &status, 0);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = WithoutCarriageReturns(ReadBytes(out_path));
  result.err = WithoutCarriageReturns(ReadBytes(err_path));
  return result;
}

#endif

}  // namespace nqtest
