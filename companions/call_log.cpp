/*
 * Appends one formatted record to a shared log file, named by an environment variable or placed
 * beside the running program. Several processes may write at the same time, so each one opens the
 * file for itself alone and retries while another process holds it.
 */
#include "call_log.h"

#include <windows.h>

namespace tess_companion {

namespace {
std::string OwnPath() {
  char path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  // A result of 0 means failure, and a result of MAX_PATH means the name was cut short; either way
  // the caller gets "".
  return n && n < MAX_PATH ? std::string(path, n) : std::string();
}
}  // namespace

std::string LogPath() {
  char value[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableA(kLogVariable, value, MAX_PATH);
  // A value too long for the buffer makes the call return the size it needs, so n >= MAX_PATH
  // falls back to the default name.
  if (n > 0 && n < MAX_PATH) return value;
  const std::string own = OwnPath();
  // When OwnPath is "", find_last_of gives npos, npos + 1 wraps to 0, and the result is the bare
  // default name.
  return own.substr(0, own.find_last_of('\\') + 1) + kDefaultLogName;
}

std::string OwnFileName() {
  const std::string own = OwnPath();
  return own.substr(own.find_last_of('\\') + 1);
}

bool AppendRecord(const CallRecord& record) {
  const std::string line = FormatRecord(record) + "\r\n";
  const std::string path = LogPath();
  // Several doubles may start together: retry while another one holds the file.
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Sharing only reads makes a second writer's open fail, so lines never interleave; at most 100
    // tries with 10 ms between them, about one second in all.
    HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      Sleep(10);
      continue;
    }
    DWORD written = 0;
    const BOOL ok = WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == line.size();
  }
  return false;
}

}  // namespace tess_companion
