/*
 * Finds top-level windows by caption, class, process and visibility, reads a dialog's caption,
 * message and push buttons, and presses buttons or closes windows by posting messages. FindDialogs
 * walks EnumWindows through Matches, and FindDialog and WaitForDialog build on it. ReadDialog
 * walks the child windows and sorts the visible ones into push buttons and text statics;
 * PressButton reads those buttons to find the id and handle to post. Reading uses calls that send
 * the window no message, and pressing posts rather than sends, so no call here waits for the
 * window's thread.
 */
#include "ui_helper.h"

#include <cctype>

namespace tess_test {

namespace {

// Message boxes keep their text in a static control with this id.
constexpr int kMessageBoxTextId = 0xFFFF;

// Compares byte by byte through std::tolower; lengths must match, so "no" equals "No".
bool SameLabel(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// An empty caption, an empty class and a pid of 0 each match anything; the caption is read last.
bool Matches(HWND hwnd, const DialogQuery& query) {
  if (query.visible_only && !IsWindowVisible(hwnd)) return false;
  if (!query.class_name.empty() && WindowClass(hwnd) != query.class_name) return false;
  if (query.process_id) {
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != query.process_id) return false;
  }
  return query.caption.empty() || WindowText(hwnd) == query.caption;
}

struct FindState {
  const DialogQuery* query;
  std::vector<HWND> found;
};

// Returning TRUE keeps EnumWindows going, so every match is collected in the order it enumerates.
BOOL CALLBACK CollectTopLevel(HWND hwnd, LPARAM param) {
  auto* state = reinterpret_cast<FindState*>(param);
  if (Matches(hwnd, *state->query)) state->found.push_back(hwnd);
  return TRUE;
}

BOOL CALLBACK CollectChildren(HWND hwnd, LPARAM param) {
  reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
  return TRUE;
}

// Check boxes, radio buttons and group boxes share the "Button" class; only the style's type bits
// tell push buttons apart.
bool IsPushButton(HWND hwnd) {
  if (WindowClass(hwnd) != "Button") return false;
  LONG type = GetWindowLongA(hwnd, GWL_STYLE) & BS_TYPEMASK;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

// Drops image, rectangle, frame and etched statics, which show no text; text styles such as
// SS_LEFT pass.
bool IsTextStatic(HWND hwnd) {
  if (WindowClass(hwnd) != "Static") return false;
  LONG type = GetWindowLongA(hwnd, GWL_STYLE) & SS_TYPEMASK;
  return type != SS_ICON && type != SS_BITMAP && type != SS_ENHMETAFILE && type != SS_BLACKRECT &&
         type != SS_GRAYRECT && type != SS_WHITERECT && type != SS_BLACKFRAME &&
         type != SS_GRAYFRAME && type != SS_WHITEFRAME && type != SS_ETCHEDHORZ &&
         type != SS_ETCHEDVERT && type != SS_ETCHEDFRAME;
}

}  // namespace

std::string WindowText(HWND hwnd) {
  // The text the window holds, read without sending it a message: a window
  // whose thread is busy (an engine between two transfers) must not stall the
  // test or the watcher, as WM_GETTEXT would.
  std::wstring wide(1024, L'\0');
  for (;;) {
    int n = InternalGetWindowText(hwnd, &wide[0], static_cast<int>(wide.size()));
    // The count excludes the terminator, so a count below size - 1 means the text fit: 1500
    // characters fill a 1024 buffer to 1023, the buffer grows to 2048, and the next count, 1500,
    // ends the loop. Growth stops at 65536.
    if (n < static_cast<int>(wide.size()) - 1 || wide.size() >= 65536) {
      wide.resize(n > 0 ? static_cast<size_t>(n) : 0);
      break;
    }
    wide.assign(wide.size() * 2, L'\0');
  }
  if (wide.empty()) return "";
  // The first call sizes the ANSI text and the second converts it.
  int bytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                  0, nullptr, nullptr);
  std::string text(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), &text[0], bytes,
                      nullptr, nullptr);
  return text;
}

std::string WindowClass(HWND hwnd) {
  char name[256] = {};
  // The zeroed buffer gives "" if the call fails; longer names are cut to 255 characters.
  GetClassNameA(hwnd, name, sizeof(name));
  return name;
}

std::string StripMnemonic(const std::string& label) {
  std::string out;
  for (size_t i = 0; i < label.size(); ++i) {
    if (label[i] == '&') {
      if (i + 1 < label.size() && label[i + 1] == '&') out += '&';
      ++i;
      if (i < label.size() && label[i] != '&') out += label[i];
      continue;
    }
    out += label[i];
  }
  return out;
}

std::vector<HWND> FindDialogs(const DialogQuery& query) {
  FindState state{&query, {}};
  EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&state));
  return state.found;
}

HWND FindDialog(const DialogQuery& query) {
  std::vector<HWND> found = FindDialogs(query);
  return found.empty() ? nullptr : found.front();
}

HWND WaitForDialog(const DialogQuery& query, DWORD timeout_ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (HWND hwnd = FindDialog(query)) return hwnd;
    // Unsigned subtraction keeps the elapsed time right across a GetTickCount wrap.
    if (GetTickCount() - start >= timeout_ms) return nullptr;
    Sleep(10);
  }
}

bool WaitForWindowGone(HWND hwnd, DWORD timeout_ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    // A hidden window counts as gone, as a destroyed one does.
    if (!IsWindow(hwnd) || !IsWindowVisible(hwnd)) return true;
    if (GetTickCount() - start >= timeout_ms) return false;
    Sleep(10);
  }
}

DialogInfo ReadDialog(HWND dialog) {
  DialogInfo info;
  info.hwnd = dialog;
  GetWindowThreadProcessId(dialog, &info.process_id);
  info.caption = WindowText(dialog);
  std::vector<HWND> children;
  EnumChildWindows(dialog, CollectChildren, reinterpret_cast<LPARAM>(&children));
  std::string statics;
  bool is_message_box = false;
  for (HWND child : children) {
    if (!IsWindowVisible(child)) continue;
    if (IsPushButton(child)) {
      info.buttons.push_back({GetDlgCtrlID(child), StripMnemonic(WindowText(child)), child});
    } else if (IsTextStatic(child)) {
      std::string text = WindowText(child);
      // A message box's text static has id 0xFFFF; once one is seen, the other statics are not
      // used.
      if (GetDlgCtrlID(child) == kMessageBoxTextId) {
        info.text = text;
        is_message_box = true;
      } else if (!text.empty()) {
        statics += (statics.empty() ? "" : "\n") + text;
      }
    }
  }
  if (!is_message_box) info.text = statics;
  return info;
}

bool PressButtonId(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  if (!button || !IsWindowVisible(button)) return false;
  // Posting returns without waiting for the dialog's thread; lParam carries the button handle, as
  // a real click's notification does.
  return PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                      reinterpret_cast<LPARAM>(button)) != FALSE;
}

bool PressButton(HWND dialog, const std::string& label) {
  const std::string wanted = StripMnemonic(label);
  // The first visible button whose label matches wins.
  for (const DialogButton& b : ReadDialog(dialog).buttons)
    if (SameLabel(b.label, wanted))
      return PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(b.id, BN_CLICKED),
                          reinterpret_cast<LPARAM>(b.hwnd)) != FALSE;
  return false;
}

bool CloseBySystemMenu(HWND window) {
  if (!IsWindow(window)) return false;
  return PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0) != FALSE;
}

}  // namespace tess_test
