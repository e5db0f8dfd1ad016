// The web control hosted as a browser hosts it: in the page host program
// (tools/pagehost) for the timed behaviour of a page visit, in the page host's
// library inside this process where a test must act between the steps of a
// close or look at the windows, and in Wine's own ATL container as a second,
// independent host.
#include <gtest/gtest.h>
#include <windows.h>
#include <ocidl.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "debug_capture.h"
#include "fixtures.h"
#include "install_fixture.h"
#include "page_host.h"
#include "page_object.h"
#include "process_helper.h"
#include "registry_text.h"
#include "suite_registry.h"

namespace {

// The machine-wide list of page origins the control accepts. Each value ("1", "2", ...) holds one
// origin, and the fixture fills in "1".
constexpr char kOriginsPolicy[] = "SOFTWARE\\Policies\\ZOKRA\\Tessarin Suite VT\\ControlOrigins";
// Used both in the HTML classid attribute and in PageObject, so both hosting paths create the same
// control.
constexpr char kClassId[] = "6C46D0C1-1B3C-4D1E-AB6C-3ADEA4D86346";
constexpr char kAllowedPage[] = "http://www.example.com/tessarin/install.html";
// Wide twin of kAllowedPage for PageHost::Open, which takes the address as wide text.
constexpr wchar_t kAllowedPageWide[] = L"http://www.example.com/tessarin/install.html";

// Initializes OLE once on the test program's thread for the whole run, because the in-process
// hosts create and activate the control on that thread.
class OleApartment : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr))); }
  void TearDown() override { OleUninitialize(); }
};
::testing::Environment* const kApartment = ::testing::AddGlobalTestEnvironment(new OleApartment);

using Params = std::vector<std::pair<std::string, std::string>>;

// For width 146 and height 100 the tag reads width="146" height="100". Parameter names and values
// are inserted as given, without escaping.
std::string PageHtml(int width, int height, const Params& params) {
  std::string html = "<html><body><object id=\"SarvikVT\" classid=\"clsid:" + std::string(kClassId) +
                     "\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) + "\">\n";
  for (const auto& p : params) html += "  <param name=\"" + p.first + "\" value=\"" + p.second + "\">\n";
  return html + "</object></body></html>\n";
}

// Runs this thread's messages for `ms` milliseconds.
void Pump(DWORD ms) {
  // The do/while drains the queue at least once, even for ms = 0. The unsigned subtraction stays
  // correct across a GetTickCount wrap.
  const DWORD start = GetTickCount();
  do {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    Sleep(10);
  } while (GetTickCount() - start < ms);
}

// Value of the suite's per-user keys, "<absent>" when missing.
std::string SuiteValue(const char* key, const char* name) {
  std::string value;
  // "<absent>" keeps a missing value apart from the empty string that closing writes.
  return tess::ReadRegText(HKEY_CURRENT_USER, key, name, &value) ? value : "<absent>";
}

class HostedControl : public tess_test::InstallFixture {
 protected:
  void SetUp() override {
    InstallFixture::SetUp();
    ASSERT_TRUE(tess::WriteRegText(HKEY_LOCAL_MACHINE, kOriginsPolicy, "1", "http://www.example.com", true));
  }

  std::string WritePage(const std::string& name, int width, int height, const Params& params) {
    const std::string path = pages_.Join(name);
    EXPECT_TRUE(tess_test::WriteFileBytes(path, PageHtml(width, height, params)));
    return path;
  }

  // The in-process counterpart of WritePage: the same object description, handed straight to
  // PageHost instead of written as HTML.
  static tess_pagehost::PageObject Object(int width, int height, const Params& params) {
    tess_pagehost::PageObject object;
    object.class_id = kClassId;
    object.width = width;
    object.height = height;
    object.params = params;
    return object;
  }

  // The control's window inside a host window, and its panel.
  static HWND ControlWindow(HWND host) { return GetWindow(host, GW_CHILD); }
  // The panel is looked up as a child of the standard dialog class, "#32770".
  static HWND Panel(HWND control) { return FindWindowExA(control, nullptr, "#32770", nullptr); }

  tess_test::ScopedRegKeyTree policy_{HKEY_LOCAL_MACHINE, kOriginsPolicy};
  tess_test::TempDir pages_{"pages"};
};

// One page visit in the page host: start-up, the sequence 2 s later, tracking
// ticks every 5 s, closing.
TEST_F(HostedControl, PageVisitRunsTheSequenceOnceAndTracksThePage) {
  // Sets the per-user bypass value, which, together with the sByPass parameter below, lets the
  // sequence write its records and then stop.
  ASSERT_TRUE(tess::WriteRegText(HKEY_CURRENT_USER, tess::kSuiteKey, tess::kByPassValue, "1"));
  // The bypass stops the sequence right after the records: nothing is started.
  const std::string page = WritePage("visit.html", 146, 100,
                                     {{"sURL", "http://update.example.com/tessarin"},
                                      {"sShow", "true"},
                                      {"sBrand", "EXAMPLE"},
                                      {"sByPass", "TRUE"}});
  tess_test::DebugCapture capture;
  tess_test::ChildProcess host;
  ASSERT_TRUE(host.Start(tess_test::ExecutableDir() + "\\pagehost.exe",
                         {"--hidden", "--seconds", "13", "--url", kAllowedPage, page}))
      << host.error();

  // Seen moments, in milliseconds after IniLocalURL became "TRUE".
  DWORD started = 0, recorded = 0, first_tick = 0, second_tick = 0;
  const DWORD begin = GetTickCount();
  // Polls the registry every 20 ms while the host runs, for at most 20 s, and notes when each
  // value first appears. The host was told to run for 13 s, which leaves room for two 5 s ticks
  // after start-up.
  while (host.running() && GetTickCount() - begin < 20000) {
    const DWORD now = GetTickCount();
    const std::string ini = SuiteValue(tess::kSuiteKey, "IniLocalURL");
    if (!started && ini == "TRUE") started = now;
    if (started && !recorded && SuiteValue(tess::kInfoKey, "URL") != "<absent>") recorded = now;
    const std::string local = SuiteValue(tess::kInfoKey, "LocalURL");
    // A tick shows as LocalURL holding the page address. Only the first two ticks are timed.
    if (started && local == kAllowedPage) {
      if (!first_tick) {
        first_tick = now;
        EXPECT_EQ("FALSE", ini) << "the first tick ends the start-up state";
      } else if (!second_tick) {
        second_tick = now;
      }
      // Removed, so the next tick shows by writing it again.
      RegDeleteKeyValueA(HKEY_CURRENT_USER, tess::kInfoKey, "LocalURL");
    }
    Sleep(20);
  }
  // Waits for the host to exit before checking: its close writes the emptied values that are
  // checked below.
  ASSERT_TRUE(host.Wait(10000));
  EXPECT_EQ(0u, host.exit_code()) << host.output();

  ASSERT_NE(0u, started) << "IniLocalURL never became TRUE";
  ASSERT_NE(0u, recorded) << "the Info record was never written";
  ASSERT_NE(0u, first_tick) << "LocalURL was never written";
  ASSERT_NE(0u, second_tick) << "no second tracking tick";
  // The windows allow slack around the timed steps: records about 2 s after start-up (1.9 to 4.5
  // s), the first tick about 5 s after it (4.9 to 8 s), and the next tick 4 to 7 s after that.
  EXPECT_GE(recorded - started, 1900u);
  EXPECT_LT(recorded - started, 4500u);
  EXPECT_GE(first_tick - started, 4900u);
  EXPECT_LT(first_tick - started, 8000u);
  EXPECT_GE(second_tick - first_tick, 4000u);
  EXPECT_LT(second_tick - first_tick, 7000u);

  // The records of the page, sShow upper-cased.
  EXPECT_EQ("TRUE", SuiteValue(tess::kInfoKey, "Show"));
  EXPECT_EQ("EXAMPLE", SuiteValue(tess::kInfoKey, "BRAND"));
  EXPECT_EQ(install_dir_, SuiteValue(tess::kSuiteKey, "InstallDir"));
  // Closing emptied both tracking values.
  EXPECT_EQ("", SuiteValue(tess::kSuiteKey, "IniLocalURL"));
  EXPECT_EQ("", SuiteValue(tess::kInfoKey, "LocalURL"));
  // The sequence ran once.
  const auto lines = capture.LinesContaining("[SarvikWeb]");
  // A single debug line from the control, the bypass one, shows the sequence ran once and launched
  // nothing.
  EXPECT_EQ(std::vector<std::string>{"[SarvikWeb][Tessarin Suite: ByPass"}, lines) << tess_test::JoinLines(lines);
  EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(HostedControl, RefusedPageWritesAndStartsNothing) {
  // Left alone, this page would start the updater (sDownType 1).
  const std::string page = WritePage("refused.html", 146, 100,
                                     {{"sURL", "http://update.example.com/tessarin"},
                                      {"sDownType", "1"},
                                      {"sQuickLinkCreate", "TRUE"}});
  std::string file_address = "file:///" + page;
  for (char& c : file_address)
    if (c == '\\') c = '/';
  const struct {
    const char* name;
    std::vector<std::string> url_args;
    std::string line;
  } cases[] = {
      {"another site", {"--url", "http://evil.example.com/page.html"},
       "[SarvikWeb]Refused page: http://evil.example.com/page.html"},
      {"another port of the allowed site", {"--url", "http://www.example.com:8080/"},
       "[SarvikWeb]Refused page: http://www.example.com:8080/"},
      {"the page's file address", {}, "[SarvikWeb]Refused page: " + file_address},
      {"a third-party frame inside the allowed page",
       {"--url", kAllowedPage, "--frame-url", "http://ads.example.net/banner.html"},
       "[SarvikWeb]Refused page: http://ads.example.net/banner.html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a clean install holding both programs, so an Uninstall that acted
    // would show as a missing Tswarden.exe.
    Clean();
    Install("Tswarden.exe", "Tswarden.exe");
    Install("Tsshortcut.exe", "Tsshortcut.exe");
    tess_test::DebugCapture capture;
    // Runs Uninstall through the page host; the output shows it returns TRUE even for a refused
    // page, so the installed files are what prove it did nothing.
    std::vector<std::string> args = {"--hidden", "--seconds", "3", "--call", "Uninstall"};
    args.insert(args.end(), c.url_args.begin(), c.url_args.end());
    args.push_back(page);
    tess_test::ProcessOptions options;
    options.capture_output = true;
    const tess_test::RunResult run =
        tess_test::RunProcess(tess_test::ExecutableDir() + "\\pagehost.exe", args, options, 30000);
    ASSERT_TRUE(run.started) << run.error;
    EXPECT_EQ(0u, run.exit_code) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("pagehost: Uninstall returned TRUE")) << run.output;
    // Waits for any launched programs, so nothing started by the control can change the checks
    // after they run.
    EXPECT_TRUE(tess_test::WaitForStartedPrograms());
    EXPECT_FALSE(tess_test::KeyExists(HKEY_CURRENT_USER, tess::kSuiteKey)) << "a record was written";
    EXPECT_TRUE(log_.Lines().empty());
    EXPECT_TRUE(tess_test::FileExists(Installed("Tswarden.exe"))) << "Uninstall acted for a refused page";
    const auto lines = capture.LinesContaining("[SarvikWeb]");
    // Once when the window is made, once for the method call.
    EXPECT_EQ((std::vector<std::string>{c.line, c.line}), lines) << tess_test::JoinLines(lines);
  }
}

// A frame of the allowed site inside the allowed page gets the control: its
// start-up writes IniLocalURL, which closing empties.
TEST_F(HostedControl, SameOriginFrameThroughThePageHost) {
  // No --frame-url page of another origin: the frame shares the allowed page's origin, so the
  // control must start.
  const std::string page = WritePage("framed.html", 146, 100, {{"sURL", "http://update.example.com/tessarin"}});
  tess_test::DebugCapture capture;
  tess_test::ProcessOptions options;
  options.capture_output = true;
  const tess_test::RunResult run = tess_test::RunProcess(
      tess_test::ExecutableDir() + "\\pagehost.exe",
      {"--hidden", "--seconds", "1", "--url", kAllowedPage, "--frame-url", "http://www.example.com/tessarin/frame.html",
       page},
      options, 30000);
  ASSERT_TRUE(run.started) << run.error;
  EXPECT_EQ(0u, run.exit_code) << run.output;
  // An empty string, not "<absent>", means start-up wrote TRUE and closing emptied it.
  EXPECT_EQ("", SuiteValue(tess::kSuiteKey, "IniLocalURL")) << "the control never started for the frame";
  const auto lines = capture.LinesContaining("[SarvikWeb]Refused");
  EXPECT_TRUE(lines.empty()) << tess_test::JoinLines(lines);
}

// The page's address as the browser tells it (wide text) and, for a control
// inside a frame, the frame document's address: the control starts (writes
// IniLocalURL) or refuses with one debug line naming the address, and then
// also refuses Uninstall.
TEST_F(HostedControl, WideAddressesAndFrames) {
  // The sites: the fixture's http://www.example.com, the maker's look-alike
  // target, an IDNA host in its "xn--" form and one written as the name.
  ASSERT_TRUE(tess::WriteRegText(HKEY_LOCAL_MACHINE, kOriginsPolicy, "2", "https://www.zokra.com"));
  ASSERT_TRUE(tess::WriteRegText(HKEY_LOCAL_MACHINE, kOriginsPolicy, "3", "https://www.xn--zkra-l3a.example"));
  {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, kOriginsPolicy, 0, KEY_SET_VALUE, &key));
    // Written with RegSetValueExW so the non-ASCII letter is stored as UTF-16. The size counts the
    // terminating NUL: 22 characters + 1 gives 46 bytes.
    const std::wstring site = L"https://b\u00FCcher.example";
    const LONG status = RegSetValueExW(key, L"4", 0, REG_SZ, reinterpret_cast<const BYTE*>(site.c_str()),
                                       static_cast<DWORD>((site.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    ASSERT_EQ(ERROR_SUCCESS, status);
  }
  // The explicit length 36 keeps the NUL and the 14 characters after it, which a wstring built
  // from the literal alone would cut off at the NUL.
  const std::wstring nul_address(L"https://www.zokra.com\0.evil.example/", 36);
  const struct {
    const char* name;
    std::wstring page;
    std::wstring frame;  // empty: the control is the page's own
    const char* refused;  // the address the debug line names, or null when allowed
  } cases[] = {
      {"an allowed page", L"https://www.zokra.com/tessarin/", L"", nullptr},
      {"look-alike letter", L"https://www.z\u014Dkra.com/", L"", "https://www.z%C5%8Dkra.com/"},
      {"CJK letter ending the host", L"https://www.zokra.com\u4E2D.evil.example/", L"",
       "https://www.zokra.com%E4%B8%AD.evil.example/"},
      {"fullwidth letters", L"https://www.\uFF5A\uFF4F\uFF4B\uFF52\uFF41.com/", L"",
       "https://www.%EF%BD%9A%EF%BD%8F%EF%BD%8B%EF%BD%92%EF%BD%81.com/"},
      {"ideographic full stop", L"https://www.zokra\u3002com/", L"", "https://www.zokra%E3%80%82com/"},
      {"fullwidth solidus in the user part", L"https://www.zokra.com\uFF0F@evil.example/", L"",
       "https://www.zokra.com%EF%BC%8F@evil.example/"},
      {"embedded NUL", nul_address, L"", "https://www.zokra.com%00.evil.example/"},
      {"IDNA host listed in xn-- form", L"https://www.z\u014Dkra.example/page.html", L"", nullptr},
      {"IDNA host listed in xn-- form, told in xn-- form", L"https://www.xn--zkra-l3a.example/", L"", nullptr},
      {"IDNA host listed as the name", L"https://b\u00FCcher.example/", L"", nullptr},
      {"IDNA host listed as the name, told in xn-- form", L"https://xn--bcher-kva.example/", L"", nullptr},
      {"IDNA host not listed", L"https://b\u00FCcher.example.net/", L"", "https://b%C3%BCcher.example.net/"},
      {"upper-case IDNA host", L"https://B\u00DCCHER.example/", L"", "https://B%C3%9CCHER.example/"},
      {"a page in another language", L"https://www.zokra.com/\uD55C\uAD6D.html", L"", nullptr},
      {"third-party frame", L"http://www.example.com/tessarin/install.html", L"http://ads.example.net/banner.html",
       "http://ads.example.net/banner.html"},
      {"frame of another allowed site", L"http://www.example.com/tessarin/install.html",
       L"https://www.zokra.com/widget.html", "https://www.zokra.com/widget.html"},
      {"same-origin frame", L"http://www.example.com/tessarin/install.html", L"http://WWW.example.com:80/frame.html",
       nullptr},
      {"allowed frame in a foreign page", L"http://evil.example.com/", L"http://www.example.com/tessarin/frame.html",
       "http://evil.example.com/"},
      {"look-alike frame", L"https://www.zokra.com/", L"https://www.z\u014Dkra.com/ad.html",
       "https://www.z%C5%8Dkra.com/ad.html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Clean();
    Install("Tswarden.exe", "Tswarden.exe");
    tess_test::DebugCapture capture;
    tess_pagehost::PageHost host;
    std::string error;
    // The control is made with sShow FALSE. The frame address is empty for cases where the control
    // is the page's own.
    ASSERT_TRUE(host.Open(Object(146, 100, {{"sShow", "FALSE"}}), c.page, "wide", false, &error, c.frame)) << error;
    // Uninstall is called only on refused pages, which gives the second refused line: one when the
    // window is made, one for the call.
    if (c.refused) {
      std::string result;
      ASSERT_TRUE(host.CallMethod("Uninstall", &result, &error)) << error;
    }
    // Read before Close, because closing empties IniLocalURL.
    const std::string started = SuiteValue(tess::kSuiteKey, "IniLocalURL");
    host.Close();
    const auto lines = capture.LinesContaining("[SarvikWeb]Refused");
    if (c.refused) {
      // In the expected addresses, non-ASCII characters appear as percent-encoded UTF-8 bytes and
      // the NUL as %00.
      const std::string line = std::string("[SarvikWeb]Refused page: ") + c.refused;
      EXPECT_EQ((std::vector<std::string>{line, line}), lines) << tess_test::JoinLines(lines);
      EXPECT_EQ("<absent>", started);
      EXPECT_TRUE(tess_test::FileExists(Installed("Tswarden.exe"))) << "Uninstall acted for a refused page";
    } else {
      EXPECT_TRUE(lines.empty()) << tess_test::JoinLines(lines);
      EXPECT_EQ("TRUE", started);
    }
  }
}

TEST_F(HostedControl, ClosingWritesTheEmptyValuesOnce) {
  tess_pagehost::PageHost host;
  std::string error;
  ASSERT_TRUE(host.Open(Object(146, 100, {{"sShow", "TRUE"}}), kAllowedPageWide, "close", false, &error)) << error;
  // Gives start-up time to write IniLocalURL before the close.
  Pump(200);
  ASSERT_EQ("TRUE", SuiteValue(tess::kSuiteKey, "IniLocalURL"));
  // LocalURL is set by hand, so the close has a tracking value to empty.
  ASSERT_TRUE(tess::WriteRegText(HKEY_CURRENT_USER, tess::kInfoKey, "LocalURL", kAllowedPage));

  // The container closes the control: its window goes, the values empty.
  EXPECT_EQ(S_OK, host.object()->Close(OLECLOSE_NOSAVE));
  EXPECT_EQ(nullptr, ControlWindow(host.window()));
  EXPECT_EQ("", SuiteValue(tess::kSuiteKey, "IniLocalURL"));
  EXPECT_EQ("", SuiteValue(tess::kInfoKey, "LocalURL"));

  // Releasing the object afterwards writes nothing more.
  ASSERT_TRUE(tess::WriteRegText(HKEY_CURRENT_USER, tess::kSuiteKey, "IniLocalURL", "later"));
  ASSERT_TRUE(tess::WriteRegText(HKEY_CURRENT_USER, tess::kInfoKey, "LocalURL", "later"));
  host.Close();
  Pump(100);
  EXPECT_EQ("later", SuiteValue(tess::kSuiteKey, "IniLocalURL"));
  EXPECT_EQ("later", SuiteValue(tess::kInfoKey, "LocalURL"));
}

TEST_F(HostedControl, OnDrawPaintsWhiteAndCentresThePanel) {
  const struct {
    const char* name;
    int width;
    int height;
  } cases[] = {
      {"larger than the panel", 900, 700},
      {"narrower and lower than the panel", 100, 40},
      {"wider but lower", 900, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tess_pagehost::PageHost host;
    std::string error;
    // Each size is checked against the panel's own size, which is not fixed here: larger, narrower
    // and lower, and wider but lower.
    ASSERT_TRUE(host.Open(Object(c.width, c.height, {}), kAllowedPageWide, "draw", true, &error)) << error;
    Pump(300);
    const HWND control = ControlWindow(host.window());
    ASSERT_NE(nullptr, control);
    const HWND panel = Panel(control);
    ASSERT_NE(nullptr, panel);
    RECT client{};
    GetClientRect(control, &client);
    // The control's client area takes exactly the object's width and height.
    EXPECT_EQ(c.width, client.right);
    EXPECT_EQ(c.height, client.bottom);

    // Drawn as a container asks for it: into a bitmap, within the bounds.
    tess::ComPtr<IViewObject> view;
    ASSERT_EQ(S_OK, host.object()->QueryInterface(IID_IViewObject, view.receive_void()));
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, c.width, c.height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // The bitmap is first filled black, so a white pixel proves Draw painted it. Two opposite
    // corners show Draw covered the whole bounds.
    RECT black = {0, 0, c.width, c.height};
    FillRect(memory, &black, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    const RECTL bounds = {0, 0, c.width, c.height};
    // Asks for the content aspect with lindex -1, drawing into the memory DC within the bounds.
    EXPECT_EQ(S_OK, view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, memory, &bounds, nullptr, nullptr, 0));
    EXPECT_EQ(RGB(255, 255, 255), GetPixel(memory, 0, 0));
    EXPECT_EQ(RGB(255, 255, 255), GetPixel(memory, c.width - 1, c.height - 1));
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);

    RECT placed{};
    GetWindowRect(panel, &placed);
    // The panel's screen rectangle is moved into the control's client coordinates, so left and top
    // are offsets inside the control.
    MapWindowPoints(nullptr, control, reinterpret_cast<POINT*>(&placed), 2);
    const LONG w = placed.right - placed.left;
    const LONG h = placed.bottom - placed.top;
    // A dimension is centred only where the panel is smaller. For a panel 400 wide, a 900-wide
    // control puts it at (900 - 400) / 2 = 250, and a 100-wide control puts it at 0.
    EXPECT_EQ(w < c.width ? (c.width - w) / 2 : 0, placed.left) << "panel width " << w;
    EXPECT_EQ(h < c.height ? (c.height - h) / 2 : 0, placed.top) << "panel height " << h;
    host.Close();
  }
}

TEST_F(HostedControl, ShowFalseInAnyCaseKeepsThePanelHidden) {
  const struct {
    const char* show;
    bool shown_after_request;
  } cases[] = {
      {"FALSE", false}, {"false", false}, {"fAlSe", false}, {"TRUE", true}, {"true", true}, {"", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("sShow \"") + c.show + "\"");
    tess_pagehost::PageHost host;
    std::string error;
    ASSERT_TRUE(host.Open(Object(300, 200, {{"sShow", c.show}}), kAllowedPageWide, "show", true, &error)) << error;
    Pump(100);
    const HWND panel = Panel(ControlWindow(host.window()));
    ASSERT_NE(nullptr, panel);
    // Nothing of the control shows the panel.
    EXPECT_FALSE(IsWindowVisible(panel));
    // Both ShowWindow and SetWindowPos with SWP_SHOWWINDOW try to show the panel. With sShow
    // false, the control must keep it hidden against both.
    ShowWindow(panel, SW_SHOW);
    SetWindowPos(panel, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    EXPECT_EQ(c.shown_after_request, IsWindowVisible(panel) != FALSE);
    host.Close();
  }
}

// Wine's ATL container, which knows no browser: the control is created,
// activated and drawn, and it acts for no page.
TEST_F(HostedControl, WinesAtlContainerHostsItToo) {
  // atl.dll is loaded at run time, and AtlAxWinInit registers the "AtlAxWin" window class used
  // below.
  HMODULE atl = LoadLibraryA("atl.dll");
  ASSERT_NE(nullptr, atl);
  using AxWinInit = BOOL(WINAPI*)();
  // Cast through a plain function pointer, so the FARPROC conversion to the typed signature
  // compiles without a cast warning.
  auto init = reinterpret_cast<AxWinInit>(reinterpret_cast<void (*)()>(GetProcAddress(atl, "AtlAxWinInit")));
  ASSERT_NE(nullptr, init);
  ASSERT_TRUE(init());

  tess_test::DebugCapture capture;
  HWND frame = CreateWindowExA(0, "STATIC", "atl host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(nullptr, frame);
  // The window text is the ProgID; the AtlAxWin window creates and hosts the control it names.
  HWND ax = CreateWindowExA(0, "AtlAxWin", "SARVIKVT.SarvikVTCtrl.1", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, frame,
                            nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, ax);
  ShowWindow(frame, SW_SHOW);
  // 2.5 s lets the container create and activate the control and lets the control build its window
  // and panel.
  Pump(2500);
  // ATL's window holds the control's window, which holds the panel.
  HWND control = GetWindow(ax, GW_CHILD);
  ASSERT_NE(nullptr, control);
  EXPECT_NE(nullptr, Panel(control));
  DestroyWindow(frame);
  Pump(100);
  FreeLibrary(atl);

  const auto lines = capture.LinesContaining("[SarvikWeb]");
  // With no browser to ask, the control refuses once, naming no address, and writes no suite key.
  EXPECT_EQ(std::vector<std::string>{"[SarvikWeb]Refused page: (no address)"}, lines)
      << tess_test::JoinLines(lines);
  EXPECT_FALSE(tess_test::KeyExists(HKEY_CURRENT_USER, tess::kSuiteKey));
}

}  // namespace
