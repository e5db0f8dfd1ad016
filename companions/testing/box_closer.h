// Closes message boxes that programs under test show, from a background
// thread, and remembers their texts: a test of a program that may warn the
// user must not hang on the modal box.
#pragma once
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tess_test {

class MessageBoxCloser {
 public:
  // Watches for top-level dialog windows (class "#32770") of any process with
  // the caption `caption`, and presses their OK button.
  explicit MessageBoxCloser(const std::string& caption);
  ~MessageBoxCloser();
  MessageBoxCloser(const MessageBoxCloser&) = delete;
  MessageBoxCloser& operator=(const MessageBoxCloser&) = delete;
  // The text of every box closed so far, in order.
  std::vector<std::string> Texts();

 private:
  void Run();
  std::string caption_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::string> texts_;
  std::thread thread_;
};

}  // namespace tess_test
