/*
 * Reads the debug lines that other processes write into the shared DBWIN buffer. The constructor
 * creates the two named events and the 4096-byte mapping, then starts Run on a thread. Run signals
 * DBWIN_BUFFER_READY, waits for DBWIN_DATA_READY, copies the writer's process id and text into
 * records_ under mutex_, and hands the buffer back. Lines, Records, Contains and Clear call Flush
 * first. Flush writes a line unique to this process and waits for it, so every earlier line is
 * already in records_. WaitFor only polls and does not flush.
 */
#include "debug_line_reader.h"

#include <algorithm>
#include <cstring>

namespace tess_test {

namespace {
// The buffer holds the writer's 4-byte process id, followed by NUL-terminated text.
constexpr DWORD kBufferSize = 4096;
}

DebugLineReader::DebugLineReader() {
  // These are auto-reset events, so each SetEvent releases a single waiter; writers therefore get
  // the buffer one at a time.
  buffer_ready_ = CreateEventA(nullptr, FALSE, FALSE, "DBWIN_BUFFER_READY");
  data_ready_ = CreateEventA(nullptr, FALSE, FALSE, "DBWIN_DATA_READY");
  mapping_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kBufferSize,
                                "DBWIN_BUFFER");
  // view_ stays null unless all three objects exist. ready() and Run both go by view_ alone.
  if (buffer_ready_ && data_ready_ && mapping_) view_ = MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, kBufferSize);
  stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  sentinel_ = "tess-debug-capture-flush-" + std::to_string(GetCurrentProcessId());
  started_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // Run sets started_ even when it exits at once for lack of a view. The wait below therefore only
  // runs its full 5 s when the thread never starts.
  reader_ = std::thread([this] { Run(); });
  // A thread cannot start while a DLL's start-up code holds the loader lock, so
  // a line written there would wait for a reader that never comes: be ready first.
  WaitForSingleObject(started_, 5000);
}

DebugLineReader::~DebugLineReader() {
  SetEvent(stop_);
  reader_.join();
  if (view_) UnmapViewOfFile(view_);
  for (HANDLE h : {mapping_, data_ready_, buffer_ready_, stop_, started_})
    if (h) CloseHandle(h);
}

void DebugLineReader::Run() {
  if (!view_) {
    SetEvent(started_);
    return;
  }
  // stop_ comes first because WaitForMultipleObjects reports the lowest signalled index. When both
  // events are set, the stop wins.
  HANDLE waits[2] = {stop_, data_ready_};
  SetEvent(buffer_ready_);
  SetEvent(started_);
  for (;;) {
    DWORD r = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    // Any other result ends the reader, including a stop or a failed wait.
    if (r != WAIT_OBJECT_0 + 1) break;
    const char* base = static_cast<const char*>(view_);
    DebugLineRecord record;
    std::memcpy(&record.pid, base, sizeof(DWORD));
    const char* text = base + sizeof(DWORD);
    // strnlen caps the text at the 4092 bytes after the id, so text with no NUL cannot be read
    // past the view.
    record.text.assign(text, strnlen(text, kBufferSize - sizeof(DWORD)));
    {
      std::lock_guard<std::mutex> lock(mutex_);
      records_.push_back(std::move(record));
    }
    // The buffer goes back to writers only after the copy is done. Signalling earlier would let
    // the next writer overwrite the text mid-read.
    SetEvent(buffer_ready_);
  }
}

void DebugLineReader::Flush() {
  // Writers take turns on one buffer, so once our own line has come through,
  // every line written before it has been read too.
  OutputDebugStringA(sentinel_.c_str());
  // The loop makes 500 polls of 10 ms, about five seconds, before OnFlushLost is called.
  for (int i = 0; i < 500; ++i) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = std::find_if(records_.begin(), records_.end(),
                             [&](const DebugLineRecord& r) { return r.text == sentinel_; });
      if (it != records_.end()) {
        // The sentinel line is removed, so callers never see it among the records.
        records_.erase(it);
        return;
      }
    }
    Sleep(10);
  }
  OnFlushLost();
}

std::vector<DebugLineRecord> DebugLineReader::Records() {
  Flush();
  std::lock_guard<std::mutex> lock(mutex_);
  return records_;
}

std::vector<std::string> DebugLineReader::Lines() {
  std::vector<std::string> lines;
  for (auto& r : Records()) lines.push_back(r.text);
  return lines;
}

std::vector<std::string> DebugLineReader::LinesContaining(const std::string& fragment) {
  std::vector<std::string> lines;
  for (auto& l : Lines())
    if (l.find(fragment) != std::string::npos) lines.push_back(l);
  return lines;
}

bool DebugLineReader::Contains(const std::string& exact_line) {
  auto lines = Lines();
  return std::find(lines.begin(), lines.end(), exact_line) != lines.end();
}

bool DebugLineReader::WaitFor(const std::string& exact_line, DWORD timeout_ms) {
  DWORD start = GetTickCount();
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (auto& r : records_)
        if (r.text == exact_line) return true;
    }
    // Unsigned subtraction keeps the elapsed time right across a GetTickCount wrap.
    if (GetTickCount() - start >= timeout_ms) return false;
    Sleep(10);
  }
}

void DebugLineReader::Clear() {
  Flush();
  std::lock_guard<std::mutex> lock(mutex_);
  records_.clear();
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string all;
  for (auto& l : lines) all += "  | " + l + "\n";
  // An empty list prints as "(no lines)", so a failure message is never blank.
  return all.empty() ? "  (no lines)\n" : all;
}

}  // namespace tess_test
