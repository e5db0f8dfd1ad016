// Reads debug lines (OutputDebugStringA) from every process of the desktop,
// as a debugger's output window does: through the DBWIN_BUFFER shared memory
// and its two events. One reader may exist at a time. No test framework: the
// control's demo uses it as well as the tests (through DebugCapture).
#pragma once
#include <windows.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tess_test {

struct DebugLineRecord {
  DWORD pid;
  std::string text;
};

class DebugLineReader {
 public:
  DebugLineReader();  // starts reading; see ready()
  virtual ~DebugLineReader();
  DebugLineReader(const DebugLineReader&) = delete;
  DebugLineReader& operator=(const DebugLineReader&) = delete;

  // False when the DBWIN objects could not be made (another reader has them).
  bool ready() const { return view_ != nullptr; }

  // Every line so far, in order, after all lines already written were read.
  std::vector<std::string> Lines();
  std::vector<DebugLineRecord> Records();
  // Lines that contain `fragment`.
  std::vector<std::string> LinesContaining(const std::string& fragment);
  bool Contains(const std::string& exact_line);
  // Waits until a line equal to `exact_line` has arrived; false on timeout.
  bool WaitFor(const std::string& exact_line, DWORD timeout_ms);
  void Clear();

 protected:
  // Called when a flush found that the lines written so far did not all
  // arrive; the base version does nothing.
  virtual void OnFlushLost() {}

 private:
  void Flush();
  void Run();

  HANDLE buffer_ready_ = nullptr;
  HANDLE data_ready_ = nullptr;
  HANDLE mapping_ = nullptr;
  void* view_ = nullptr;
  HANDLE stop_ = nullptr;
  HANDLE started_ = nullptr;
  std::thread reader_;
  std::mutex mutex_;
  std::vector<DebugLineRecord> records_;
  std::string sentinel_;
};

// Prints captured lines, one per row, for failure messages.
std::string JoinLines(const std::vector<std::string>& lines);

}  // namespace tess_test
