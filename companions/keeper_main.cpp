// Test double of the keeper program: a top-level window of class "TsSentry"
// that answers message 5124 as its command line says and records every 5124
// and WM_CLOSE it gets (see call_record.h).
//
//   TsSentry.exe [/answer:N] [/hold:EVENT] [/flip:NAME=VALUE]
//
// /answer:N  the answer to 5124 (default 1).
// /hold:EVENT  before answering 5124, wait until the named event is set (at
//              most kHoldLimitMs), so a test can keep the asking program
//              waiting, longer than it waits for an answer if need be.
// /flip:NAME=VALUE  when 5124 arrives, set the Info record's value NAME to
//              VALUE (REG_SZ, no terminating zero, as the control writes it),
//              as a local process that changes the record while the updater
//              waits would.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "call_log.h"
#include "keeper.h"
#include "suite_registry.h"

namespace {

constexpr UINT kStatusMessage = tess::kKeeperStatusMessage;
constexpr DWORD kHoldLimitMs = 120000;
LRESULT g_answer = 1;
std::string g_hold_event;
std::string g_flip;  // NAME=VALUE

void FlipInfoValue() {
  const auto equals = g_flip.find('=');
  if (equals == std::string::npos) return;
  const std::string name = g_flip.substr(0, equals);
  const std::string value = g_flip.substr(equals + 1);
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, tess::kInfoKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                      nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>(value.size()));
  RegCloseKey(key);
}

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
      if (!g_flip.empty()) FlipInfoValue();
      if (!g_hold_event.empty()) {
        HANDLE hold = OpenEventA(SYNCHRONIZE, FALSE, g_hold_event.c_str());
        if (hold) {
          WaitForSingleObject(hold, kHoldLimitMs);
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
  g_flip = OptionValue(args, "/flip:");

  WNDCLASSA window_class = {};
  window_class.lpfnWndProc = KeeperProc;
  window_class.hInstance = instance;
  window_class.lpszClassName = tess::kKeeperWindowClass;
  if (!RegisterClassA(&window_class)) return 1;
  // Top-level and never shown: found by class, like the real keeper.
  HWND window = CreateWindowExA(0, tess::kKeeperWindowClass, "Tessarin Suite keeper (test double)", WS_OVERLAPPED, 0, 0,
                                10, 10, nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return 0;
}
