/*
 * Starts child processes for tests and collects their exit codes and output. Start quotes each
 * argument, while StartRaw passes the tail unchanged; both go through Launch. Launch works once
 * per object and can build a changed environment block and a pipe whose write end becomes the
 * child's stdout and stderr. When output is captured, a reader thread appends pipe data to output_
 * under output_mutex_ until the child has ended and the pipe is drained. Wait, Kill and the
 * destructor join that thread, so output() is complete once one of them has returned.
 */
#include "process_helper.h"

#include <algorithm>
#include <cctype>

namespace tess_test {

namespace {

// An entry with no "=" yields the whole entry upper-cased, and "Path=a" yields "PATH".
std::string UpperName(const std::string& entry) {
  // "=C:=C:\x" style entries keep their leading "=" as part of the name.
  size_t eq = entry.find('=', 1);
  std::string name = entry.substr(0, eq);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

// The current environment with `changes` applied, as a block for CreateProcess.
std::string BuildEnvironment(const std::vector<std::string>& changes) {
  std::vector<std::string> entries;
  if (char* block = GetEnvironmentStringsA()) {
    // The block is a run of zero-terminated strings ended by an empty one. Each step moves past
    // one string and its terminator.
    for (const char* p = block; *p; p += std::char_traits<char>::length(p) + 1) entries.push_back(p);
    FreeEnvironmentStringsA(block);
  }
  for (const std::string& change : changes) {
    const std::string name = UpperName(change);
    // Names compare without regard to case, so "path=x" replaces an inherited "Path=..." instead
    // of adding a second entry. A later change for the same name replaces an earlier one.
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const std::string& e) { return UpperName(e) == name; }),
                  entries.end());
    entries.push_back(change);
  }
  // Windows expects the block sorted by name without regard to case.
  std::stable_sort(entries.begin(), entries.end(), [](const std::string& a, const std::string& b) {
    return UpperName(a) < UpperName(b);
  });
  // Each entry is followed by its zero and one more zero ends the block: {"A=1","B=2"} becomes
  // "A=1\0B=2\0\0".
  std::string block;
  for (const std::string& e : entries) block += e + '\0';
  block += '\0';
  return block;
}

}  // namespace

std::string QuoteArgument(const std::string& arg) {
  // An argument with no space, tab, newline or quote is returned bare. An empty argument still
  // gets a pair of quotes, because writing nothing would drop it from the command line.
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
  std::string out = "\"";
  // Counts each run of backslashes, then writes it according to what follows: doubled plus one
  // before a quote, doubled before the closing quote, unchanged before any other character.
  // Traced: a\"b becomes "a\\\"b".
  for (size_t i = 0;; ++i) {
    size_t backslashes = 0;
    while (i < arg.size() && arg[i] == '\\') {
      ++backslashes;
      ++i;
    }
    if (i == arg.size()) {
      // Backslashes before the closing quote are doubled.
      out.append(backslashes * 2, '\\');
      break;
    }
    if (arg[i] == '"') {
      out.append(backslashes * 2 + 1, '\\');
      out += '"';
    } else {
      out.append(backslashes, '\\');
      out += arg[i];
    }
  }
  return out + "\"";
}

std::string BuildCommandLine(const std::string& program, const std::vector<std::string>& args) {
  // The program is quoted like the arguments, so a path with spaces stays one token.
  std::string line = QuoteArgument(program);
  for (const std::string& a : args) line += " " + QuoteArgument(a);
  return line;
}

ChildProcess::~ChildProcess() {
  // Kill already joins the reader. JoinReader also covers a child that ended on its own without
  // Wait being called, because the reader stops once the child is gone.
  if (running()) Kill();
  JoinReader();
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options) {
  return Launch(program, BuildCommandLine(program, args), options);
}

bool ChildProcess::StartRaw(const std::string& program, const std::string& raw_arguments,
                            const ProcessOptions& options) {
  std::string line = QuoteArgument(program);
  // raw_arguments is appended without quoting, and an empty tail adds no trailing space.
  if (!raw_arguments.empty()) line += " " + raw_arguments;
  return Launch(program, line, options);
}

bool ChildProcess::Launch(const std::string& program, const std::string& command_line,
                          const ProcessOptions& options) {
  // process_ is kept after the child ends, so an object that ran once can never start again.
  if (process_) {
    error_ = "a process was already started with this object";
    return false;
  }
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  if (options.hidden) {
    startup.dwFlags |= STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
  }
  tess::ScopedHandle write_end;
  if (options.capture_output) {
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    if (!CreatePipe(output_read_.receive(), write_end.receive(), &inherit, 0)) {
      error_ = "CreatePipe failed: " + std::to_string(GetLastError());
      return false;
    }
    // Only the child's end is inherited.
    SetHandleInformation(output_read_.get(), HANDLE_FLAG_INHERIT, 0);
    startup.dwFlags |= STARTF_USESTDHANDLES;
    startup.hStdOutput = write_end.get();
    startup.hStdError = write_end.get();
    // The child is given no standard input handle.
    startup.hStdInput = nullptr;
  }
  std::string environment;
  // With no changes, a null block is passed and the child inherits this process's environment.
  if (!options.env.empty()) environment = BuildEnvironment(options.env);
  std::string line = command_line;
  PROCESS_INFORMATION info = {};
  // A name with no folder part goes only into the command line, with a null application name, so
  // CreateProcessA searches for it (adding .exe). A name with a folder part is used as the path
  // given.
  const bool has_dir = program.find_first_of("\\/:") != std::string::npos;
  // A console program whose output is captured needs no console of its own:
  // under Wine, making one (conhost) for each start lost about one start in
  // five hundred, the new process ending before its start-up completed
  // (ERROR_INTERNAL_ERROR from CreateProcess).
  const DWORD flags = options.capture_output ? CREATE_NO_WINDOW : 0;
  // CreateProcessA may write into the command line, so it gets the writable copy line. Handles are
  // inherited only when output is captured, which is how the pipe's write end reaches the child.
  if (!CreateProcessA(has_dir ? program.c_str() : nullptr, &line[0], nullptr, nullptr,
                      options.capture_output ? TRUE : FALSE, flags,
                      environment.empty() ? nullptr : &environment[0],
                      options.working_dir.empty() ? nullptr : options.working_dir.c_str(),
                      &startup, &info)) {
    error_ = "cannot start " + command_line + " (error " + std::to_string(GetLastError()) + ")";
    // The read end is dropped on failure; write_end closes itself when the function returns.
    output_read_.reset();
    return false;
  }
  tess::ScopedHandle thread(info.hThread);  // not needed beyond this point
  process_.reset(info.hProcess);
  pid_ = info.dwProcessId;
  if (options.capture_output) {
    write_end.reset();  // else the pipe never reports its end
    // The thread uses this, so it must be joined before the members go away; the destructor does
    // that.
    reader_ = std::thread([this] { ReadOutput(); });
  }
  return true;
}

void ChildProcess::ReadOutput() {
  // Polls instead of blocking in ReadFile: a program the child started may
  // hold the pipe open long after the child ended.
  char buffer[4096];
  for (;;) {
    DWORD available = 0;
    // A failed peek, such as a pipe with every write end closed, ends the reader.
    if (!PeekNamedPipe(output_read_.get(), nullptr, 0, nullptr, &available, nullptr)) break;
    if (available) {
      DWORD n = 0;
      if (!ReadFile(output_read_.get(), buffer, sizeof(buffer), &n, nullptr) || n == 0) break;
      std::lock_guard<std::mutex> lock(output_mutex_);
      output_.append(buffer, n);
      continue;
    }
    // With nothing to read, a wait of up to 10 ms on the process both paces the polling and
    // notices that the child has ended.
    if (WaitForSingleObject(process_.get(), 10) == WAIT_OBJECT_0) {
      // The child is gone: take what is still in the pipe, then stop.
      if (PeekNamedPipe(output_read_.get(), nullptr, 0, nullptr, &available, nullptr) &&
          available)
        continue;
      break;
    }
  }
}

void ChildProcess::JoinReader() {
  if (reader_.joinable()) reader_.join();
}

bool ChildProcess::Wait(DWORD timeout_ms) {
  // With no child started there is nothing to wait for, so the result is true.
  if (!process_) return true;
  // The reader is joined only after the child has ended. On a timeout the reader keeps running and
  // output may still grow.
  if (WaitForSingleObject(process_.get(), timeout_ms) != WAIT_OBJECT_0) return false;
  JoinReader();
  return true;
}

bool ChildProcess::running() const {
  // False both before a start and after the child has ended.
  return process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT;
}

void ChildProcess::Kill(UINT code) {
  if (!process_) return;
  TerminateProcess(process_.get(), code);
  // Waits at most 10 seconds for the termination. JoinReader then blocks until the reader has seen
  // the process gone.
  WaitForSingleObject(process_.get(), 10000);
  JoinReader();
}

DWORD ChildProcess::exit_code() const {
  // GetExitCodeProcess also reports STILL_ACTIVE for a running child, so "not started" and
  // "running" read the same.
  DWORD code = STILL_ACTIVE;
  if (process_) GetExitCodeProcess(process_.get(), &code);
  return code;
}

std::string ChildProcess::output() const {
  std::lock_guard<std::mutex> lock(output_mutex_);
  // A copy is returned under the lock because the reader thread may be appending at the same time.
  return output_;
}

RunResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                     const ProcessOptions& options, DWORD timeout_ms) {
  RunResult result;
  ChildProcess child;
  result.started = child.Start(program, args, options);
  if (!result.started) {
    result.error = child.error();
    return result;
  }
  // On a timeout the child is killed with code 1. exit_code is then 1 unless the child ended on
  // its own just before the kill.
  if (!child.Wait(timeout_ms)) {
    result.timed_out = true;
    child.Kill();
  }
  result.exit_code = child.exit_code();
  result.output = child.output();
  return result;
}

std::string ExecutableDir() {
  char path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string dir(path, n);
  // Both separators are accepted. With neither present the result is ".".
  size_t slash = dir.find_last_of("\\/");
  return slash == std::string::npos ? "." : dir.substr(0, slash);
}

// Text after the last "\n" becomes a final line, but a trailing "\n" adds no empty line. For
// example, "a\r\nb\n" gives {"a","b"} and "a\n\nb" gives {"a","","b"}.
std::vector<std::string> RunResult::OutputLines() const {
  std::vector<std::string> lines;
  for (std::size_t pos = 0; pos < output.size();) {
    std::size_t end = output.find('\n', pos);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    pos = end + 1;
  }
  return lines;
}

}  // namespace tess_test
