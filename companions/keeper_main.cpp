// Test double of the keeper program: a top-level window of class "TsSentry"
// that answers message 5124 as its command line says and records every 5124
// and WM_CLOSE it gets (see call_record.h).
//
//   TsSentry.exe [/answer:N] [/hold:EVENT]
//
// /answer:N  the answer to 5124 (default 1).
// /hold:EVENT  before answering 5124, wait until the named event is set, so a
//              test can keep the asking program waiting.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "call_log.h"

namespace {

constexpr UINT kStatusMessage = WM_USER + 4100;  // 5124
LRESULT g_answer = 1;
std::string g_hold_event;

std::string OptionValue(const std::string& args, const std::string& name) {
  const auto at = args.find(name);
  if (at == std::string::npos) return "";
  const auto start = at + name.size();
  const auto end = args.find(' ', start);
  return args.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

LRESULT CALLBACK KeeperProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case kStatusMessage:
      if (!g_hold_event.empty()) {
        HANDLE hold = OpenEventA(SYNCHRONIZE, FALSE, g_hold_event.c_str());
        if (hold) {
          WaitForSingleObject(hold, 60000);
          CloseHandle(hold);
        }
      }
      tess_companion::AppendRecord({tess_companion::OwnFileName(), "5124", std::to_string(g_answer)});
      return g_answer;
    case WM_CLOSE:
      tess_companion::AppendRecord({tess_companion::OwnFileName(), "WM_CLOSE", ""});
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wparam, lparam);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  const char* line = GetCommandLineA();
  const std::string args = tess_companion::ArgumentsOf(line ? line : "");
  const std::string answer = OptionValue(args, "/answer:");
  if (!answer.empty()) g_answer = std::atoi(answer.c_str());
  g_hold_event = OptionValue(args, "/hold:");

  WNDCLASSA window_class = {};
  window_class.lpfnWndProc = KeeperProc;
  window_class.hInstance = instance;
  window_class.lpszClassName = "TsSentry";
  if (!RegisterClassA(&window_class)) return 1;
  // Top-level and never shown: found by class, like the real keeper.
  HWND window = CreateWindowExA(0, "TsSentry", "Tessarin Suite keeper (test double)", WS_OVERLAPPED, 0, 0,
                                10, 10, nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return 0;
}
