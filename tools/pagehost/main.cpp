// pagehost: opens a web page from a file and does with its control what a
// browser does (page_host.h), then runs the message loop until the window is
// closed or for a given time.
#include <windows.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "library_search.h"
#include "page_host.h"
#include "page_object.h"
#include "tess_version.h"
#include "window_picture.h"

namespace {

// main also returns kExitOk after --help or --version.
constexpr int kExitOk = 0;
constexpr int kExitHostFailed = 1;  // the control could not be hosted, or --call failed
constexpr int kExitUsage = 2;       // bad command line, or the page cannot be read or has no control

// Timer id on the host window for --seconds; the message loop in Run turns its WM_TIMER into
// WM_CLOSE.
constexpr UINT_PTR kStopTimer = 1;
// The longest address the shell makes from a path (INTERNET_MAX_URL_LENGTH).
constexpr DWORD kMaxAddressChars = 2084;

const char kUsage[] =
    "usage: pagehost [--url ADDRESS] [--frame-url ADDRESS] [--seconds N] [--call NAME] [--hidden]\n"
    "                [--snapshot FILE.bmp] [--properties-snapshot FILE.bmp] PAGE.html\n"
    "\n"
    "Opens PAGE.html as a browser would and hosts the control of its first\n"
    "<object classid=\"clsid:...\"> element: creates the registered class, refuses\n"
    "it unless it is safe for scripting and initialising, hands it the <param>s,\n"
    "gives it a client site whose browser tells ADDRESS as the page's address,\n"
    "and activates it in a window of the object's size.\n"
    "\n"
    "  --url ADDRESS  the page's address (default: the file's file: address)\n"
    "  --frame-url ADDRESS\n"
    "                 play the control inside a frame of the page whose document\n"
    "                 has this address (default: the control is the page's own,\n"
    "                 its document's address is the page's)\n"
    "  --seconds N    close the page after N seconds (default: when the window is closed)\n"
    "  --call NAME    call the control's method NAME through IDispatch after start-up,\n"
    "                 as a page script does, and print its result\n"
    "  --hidden       do not show the window\n"
    "  --snapshot FILE.bmp\n"
    "                 after start-up, save a picture of the window\n"
    "  --properties-snapshot FILE.bmp\n"
    "                 after start-up, open the control's property pages, save a\n"
    "                 picture of them and close them again\n"
    "  --help         this text\n"
    "  --version      the version of pagehost\n"
    "\n"
    "Exit codes: 0 the page ran and was closed; 1 the control could not be hosted\n"
    "or the call failed; 2 bad usage, or the page cannot be read or has no control.\n";

// Returns kExitUsage so that callers can return its result as their own.
int Usage(const char* problem) {
  std::fprintf(stderr, "pagehost: %s\n\n%s", problem, kUsage);
  return kExitUsage;
}

std::wstring Wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  // The first call only measures the result, and the second fills a string of exactly that many
  // characters; if the measuring fails, the result is empty.
  const int chars = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(chars > 0 ? chars : 0), L'\0');
  if (chars > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &out[0], chars);
  return out;
}

// The file's file: address ("file:///C:/dir/page.html").
std::wstring FileAddress(const std::string& path) {
  wchar_t full[MAX_PATH] = {};
  if (!GetFullPathNameW(Wide(path).c_str(), MAX_PATH, full, nullptr)) return std::wstring();
  wchar_t url[kMaxAddressChars] = {};
  DWORD chars = kMaxAddressChars;
  // chars goes in as the buffer size. On failure the result is empty, and Run hands that empty
  // text to the host as the page's address.
  if (FAILED(UrlCreateFromPathW(full, url, &chars, 0))) return std::wstring();
  return url;
}

// has_url is kept apart from url so that --url "" gives an empty page address rather than the
// file's address. seconds -1 means no stop timer.
struct Options {
  std::string page;
  // Addresses stay wide text, as a browser tells them.
  std::wstring url;
  bool has_url = false;
  std::wstring frame_url;
  int seconds = -1;
  std::string call;
  bool hidden = false;
  std::string snapshot;
  std::string properties_snapshot;
};

// The property frame's picture is taken from a timer inside its modal loop.
std::string g_properties_picture;
// Set by SaveFrameOfThread and read by Run after ShowProperties has returned.
bool g_properties_saved = false;

BOOL CALLBACK SaveFrameOfThread(HWND window, LPARAM) {
  char name[16] = {};
  GetClassNameA(window, name, sizeof(name));
  // Only a visible window of the standard dialog class counts. A longer class name is cut to 15
  // characters, so it cannot match.
  if (lstrcmpA(name, "#32770") != 0 || !IsWindowVisible(window)) return TRUE;
  g_properties_saved = tess_pagehost::SaveWindowPicture(window, g_properties_picture);
  // Cancelling closes the property frame, which lets ShowProperties return. Returning FALSE stops
  // the search after the first match.
  PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
  return FALSE;
}

void CALLBACK SavePropertiesPicture(HWND, UINT, UINT_PTR id, DWORD) {
  // Killed at once so that the picture is taken a single time, even though the timer is serviced
  // by whatever loop runs on this thread.
  KillTimer(nullptr, id);
  EnumThreadWindows(GetCurrentThreadId(), SaveFrameOfThread, 0);
}

// Runs this thread's messages for `ms` milliseconds.
void PumpFor(DWORD ms) {
  const DWORD start = GetTickCount();
  // Unsigned subtraction keeps the elapsed time right across a wrap of the tick count; the 10 ms
  // sleep keeps the wait from spinning.
  while (GetTickCount() - start < ms) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    Sleep(10);
  }
}

std::string Narrow(const std::wstring& text) {
  if (text.empty()) return std::string();
  // Characters that the ANSI code page lacks do not survive this conversion, so addresses are
  // taken from the wide arguments instead.
  const int bytes =
      WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0)
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &out[0], bytes, nullptr, nullptr);
  return out;
}

// 0 when parsed, -1 when the help or the version was printed, else an exit
// code (a usage error). The
// arguments are the wide ones, so that an address keeps every character.
int ParseOptions(const std::vector<std::wstring>& wide_args, Options* o) {
  const int argc = static_cast<int>(wide_args.size());
  std::vector<std::string> argv;
  // The narrowed copy is only used to compare option names and to read plain values; --url and
  // --frame-url take their text from wide_args at the same index.
  for (const std::wstring& arg : wide_args) argv.push_back(Narrow(arg));
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Checked before ++i, so a value is never read past the last argument.
    const bool has_value = i + 1 < argc;
    if (arg == "--help" || arg == "-h" || arg == "/?") {
      std::printf("%s", kUsage);
      return -1;
    } else if (arg == "--version") {
      std::printf("pagehost %s\n", TESS_VERSION_TEXT);
      return -1;
    } else if (arg == "--url") {
      if (!has_value) return Usage("--url needs an address");
      o->url = wide_args[++i];
      o->has_url = true;
    } else if (arg == "--frame-url") {
      if (!has_value) return Usage("--frame-url needs an address");
      o->frame_url = wide_args[++i];
      // Open treats an empty frame address as no frame, so an empty value would silently mean the
      // page's own document.
      if (o->frame_url.empty()) return Usage("--frame-url needs an address");
    } else if (arg == "--seconds") {
      if (!has_value) return Usage("--seconds needs a number");
      char* end = nullptr;
      const long value = std::strtol(argv[++i].c_str(), &end, 10);
      // *end rejects trailing text such as "5s". The upper bound of 86400 seconds becomes
      // 86,400,000 ms at the SetTimer call, which fits a UINT.
      if (!end || *end || value < 0 || value > 86400) return Usage("--seconds needs a number from 0 to 86400");
      o->seconds = static_cast<int>(value);
    } else if (arg == "--call") {
      if (!has_value) return Usage("--call needs a method name");
      o->call = argv[++i];
    } else if (arg == "--snapshot" || arg == "--properties-snapshot") {
      if (!has_value) return Usage((arg + " needs a file name").c_str());
      (arg == "--snapshot" ? o->snapshot : o->properties_snapshot) = argv[++i];
    } else if (arg == "--hidden") {
      o->hidden = true;
    } else if (arg.rfind("--", 0) == 0) {
      return Usage(("unknown option " + arg).c_str());
    } else if (o->page.empty()) {
      o->page = arg;
    } else {
      return Usage("only one page");
    }
  }
  if (o->page.empty()) return Usage("no page given");
  return 0;
}

int Run(const Options& o) {
  std::ifstream in(o.page, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "pagehost: cannot read the page %s\n", o.page.c_str());
    return kExitUsage;
  }
  // The whole file is read as raw bytes and handed to FindPageObject.
  const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  tess_pagehost::PageObject object;
  if (!tess_pagehost::FindPageObject(html, &object)) {
    std::fprintf(stderr, "pagehost: the page %s has no <object classid=\"clsid:...\"> element\n", o.page.c_str());
    return kExitUsage;
  }
  // An empty --url is kept as given; the file address is used only when --url is absent.
  const std::wstring address = o.has_url ? o.url : FileAddress(o.page);

  tess_pagehost::PageHost host;
  std::string error;
  const std::string title = "Page host - " + o.page;
  // When frame_url is empty, the control's document address is the page address.
  if (!host.Open(object, address, title, !o.hidden, &error, o.frame_url)) {
    std::fprintf(stderr, "pagehost: %s\n", error.c_str());
    return kExitHostFailed;
  }
  std::printf("pagehost: control {%s} hosted (%s), %zu parameters\n", object.class_id.c_str(),
              tess_pagehost::SafetyName(host.safety()), object.params.size());
  std::fflush(stdout);

  int status = kExitOk;
  if (!o.call.empty()) {
    std::string result;
    if (host.CallMethod(o.call, &result, &error)) {
      std::printf("pagehost: %s returned %s\n", o.call.c_str(), result.c_str());
    } else {
      std::fprintf(stderr, "pagehost: %s\n", error.c_str());
      status = kExitHostFailed;
    }
    std::fflush(stdout);
  }
  if (!o.snapshot.empty() || !o.properties_snapshot.empty()) {
    // Time for the window to be shown and painted.
    PumpFor(1500);
    if (!o.snapshot.empty() && !tess_pagehost::SaveWindowPicture(host.window(), o.snapshot)) {
      std::fprintf(stderr, "pagehost: cannot save a picture of the window in %s\n", o.snapshot.c_str());
      status = kExitHostFailed;
    }
    if (!o.properties_snapshot.empty()) {
      g_properties_picture = o.properties_snapshot;
      // The timer must be set before ShowProperties, because that call does not return while the
      // property frame is open. After 1.5 s the callback saves the picture and cancels the frame.
      SetTimer(nullptr, 0, 1500, SavePropertiesPicture);
      const HRESULT hr = host.ShowProperties();
      // A call that succeeded but never showed a dialog still counts as a failure, because no
      // picture was saved.
      if (FAILED(hr) || !g_properties_saved) {
        std::fprintf(stderr, "pagehost: cannot save a picture of the property pages in %s (0x%08lX)\n",
                     o.properties_snapshot.c_str(), static_cast<unsigned long>(hr));
        status = kExitHostFailed;
      }
    }
  }
  if (o.seconds >= 0) SetTimer(host.window(), kStopTimer, static_cast<UINT>(o.seconds) * 1000u, nullptr);

  MSG message;
  // GetMessageA returns -1 on error, so the loop stops on that as well as on WM_QUIT.
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    // The stop timer is not dispatched; it becomes WM_CLOSE, which closes the control first and
    // then destroys the window, which posts the quit.
    if (message.message == WM_TIMER && message.hwnd == host.window() && message.wParam == kStopTimer) {
      PostMessageA(host.window(), WM_CLOSE, 0, 0);
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  // Close checks each member before undoing it, so it may run again after WM_CLOSE has already
  // closed the host.
  host.Close();
  std::printf("pagehost: page closed\n");
  return status;
}

}  // namespace

int main() {
  // Before anything is loaded: a library asked for by name comes from the
  // system folder only, never from this program's folder, the current folder
  // or PATH, where anyone may have put one. The control itself is loaded by
  // the full path its registration names.
  tess::RestrictLibrarySearch();
  std::vector<std::wstring> args;
  int argc = 0;
  // If the command line cannot be split, args stays empty and ParseOptions reports that no page
  // was given.
  if (wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc)) {
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
    LocalFree(argv);
  }
  Options options;
  const int parsed = ParseOptions(args, &options);
  // -1 means that help or version text was printed, which is a normal exit.
  if (parsed == -1) return kExitOk;
  if (parsed != 0) return parsed;
  // OLE starts only after parsing, so usage errors need none. The PageHost in Run is destroyed
  // before OleUninitialize.
  if (FAILED(OleInitialize(nullptr))) {
    std::fprintf(stderr, "pagehost: OLE cannot be initialised\n");
    return kExitHostFailed;
  }
  const int status = Run(options);
  OleUninitialize();
  return status;
}
