#include "box_closer.h"

namespace tess_test {

namespace {

// The message text of a box is its static control with id 0xFFFF.
std::string BoxText(HWND box) {
  char text[2048] = {};
  GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
  return text;
}

}  // namespace

MessageBoxCloser::MessageBoxCloser(const std::string& caption)
    : caption_(caption), thread_([this] { Run(); }) {}

MessageBoxCloser::~MessageBoxCloser() {
  stop_ = true;
  thread_.join();
}

std::vector<std::string> MessageBoxCloser::Texts() {
  std::lock_guard<std::mutex> lock(mutex_);
  return texts_;
}

void MessageBoxCloser::Run() {
  HWND last = nullptr;
  while (!stop_) {
    HWND box = FindWindowA("#32770", caption_.c_str());
    if (box && box != last && IsWindowVisible(box)) {
      last = box;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        texts_.push_back(BoxText(box));
      }
      // As a user would: the OK button, or the box's only button.
      HWND button = GetDlgItem(box, IDOK);
      if (!button) button = GetDlgItem(box, IDCANCEL);
      if (button) PostMessageA(box, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                               reinterpret_cast<LPARAM>(button));
    }
    Sleep(50);
  }
}

}  // namespace tess_test
