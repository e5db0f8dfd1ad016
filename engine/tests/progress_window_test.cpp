// The progress window under Wine, read the way UI automation reads it: every
// control the engine writes to shown whole and readable, its texts
// from the language file with and without the Custom suffix, a user's cancel
// through the system menu's Close, the percentage per completed file, copy-
// down's download of the plan, and a window that stays responsive while a
// slow transfer runs.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <cctype>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "debug_capture.h"
#include "engine_test_support.h"
#include "fixtures.h"
#include "http_server.h"
#include "transfer_test_support.h"
#include "ui_helper.h"

namespace {

using engine_test::InfoRecord;
using engine_test::SeamEngine;
using engine_test::SystemFile;
using tess_http::HttpServer;
using tess_http::Response;

constexpr char kTitle[] = "[ZOKRA] update service";
constexpr char kStoppedText[] = "You've stopped the update. Please try next time.";

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The progress window of this process with this caption, or null.
HWND ProgressWindow(const std::string& caption = kTitle) {
  tess_test::DialogQuery query;
  query.caption = caption;
  query.process_id = GetCurrentProcessId();
  return tess_test::FindDialog(query);
}

// The warning boxes of this process (caption "Tessarin Suite"), not the
// progress window.
tess_test::DialogQuery WarningBoxes() {
  tess_test::DialogQuery query = engine_test::OwnBoxes();
  query.caption = "Tessarin Suite";
  return query;
}

std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> children;
  EnumChildWindows(
      parent,
      [](HWND child, LPARAM out) {
        reinterpret_cast<std::vector<HWND>*>(out)->push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&children));
  return children;
}

std::string ItemText(HWND window, int id) { return tess_test::WindowText(GetDlgItem(window, id)); }

int BarPosition(HWND window) {
  return static_cast<int>(SendMessageA(GetDlgItem(window, 9000), PBM_GETPOS, 0, 0));
}

// Loads the tests' build of the engine with the Info record and the stall
// limit a test needs, and calls its transfer exports.
class ProgressWindowTest : public ::testing::Test {
 protected:
  int FetchUrl(const std::string& url, const std::string& path, int showWindow) {
    auto fn = engine().Bind<decltype(&TessSeamFetchUrl)>("TessSeamFetchUrl");
    return fn ? fn(url.c_str(), path.c_str(), showWindow) : -1;
  }
  void PlanFile(const char* package, const char* target, int size) {
    auto fn = engine().Bind<decltype(&TessSeamPlanFile)>("TessSeamPlanFile");
    if (fn) fn(package, target, size);
  }
  int DownloadPlanFiles(const std::string& url, const std::string& workDir, int showWindow) {
    auto fn = engine().Bind<decltype(&TessSeamDownloadPlanFiles)>("TessSeamDownloadPlanFiles");
    return fn ? fn(url.c_str(), workDir.c_str(), showWindow) : -1;
  }
  // A fresh session (the engine loaded again) with these Info values.
  void Load(const engine_test::InfoValues& values) {
    engine_.reset();
    info_.Reset(values);
    engine_.reset(new SeamEngine());
    ASSERT_TRUE(engine_->loaded());
  }
  SeamEngine& engine() { return *engine_; }
  void TearDown() override { engine_.reset(); }

  engine_test::PolicyDword stall_{"TransferStallSeconds", 5};
  InfoRecord info_;
  std::unique_ptr<SeamEngine> engine_;
  tess_test::TempDir dir_{"progress"};
};

// The rectangle of `child` in the client coordinates of `window`.
RECT RectIn(HWND window, HWND child) {
  RECT rect = {};
  GetWindowRect(child, &rect);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

std::string Describe(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

// The size `text` takes in the font `control` draws with.
SIZE TextSize(HWND control, const std::string& text) {
  SIZE size = {};
  const HDC dc = GetDC(control);
  const HFONT font = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
  const HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return size;
}

// What a user sees of the window as it is made: every control the code writes
// to is there, visible and inside the window; no two controls cover each
// other; the texts the code puts there fit their controls in the dialog's
// font; the labels stand before what they label; the bar runs from 0 to 100.
TEST_F(ProgressWindowTest, ShowsEveryControlItWritesToReadably) {
  Load({});
  engine().CreateProgressDialog(1);
  const HWND window = ProgressWindow();
  ASSERT_TRUE(window != nullptr) << "no visible window captioned " << kTitle;
  EXPECT_EQ("window", engine().SessionValue("m_pProgressDlg"));
  // The user's only way to cancel is the caption's close button or the
  // system menu.
  const LONG style = GetWindowLongA(window, GWL_STYLE);
  EXPECT_EQ(WS_CAPTION | WS_SYSMENU, style & (WS_CAPTION | WS_SYSMENU)) << std::hex << style;
  EXPECT_TRUE(SendMessageA(window, WM_GETFONT, 0, 0) != 0) << "the dialog has a font of its own";

  RECT client = {};
  GetClientRect(window, &client);
  // Each control the engine writes to, with the longest text it puts there
  // (the built-in English texts, the first file-name text, the percentage at
  // its widest).
  const struct {
    int id;
    const char* role;
    const char* className;
    const char* widestText;  // null: not a text
  } controls[] = {
      {9000, "progress bar", "msctls_progress32", nullptr},
      {9004, "heading", "Static", "Install Update files."},
      {20007, "file-name label", "Static", "filename :"},
      {9003, "file name", "Static", "Finding Update files."},
      {9005, "percentage label", "Static", "processing :"},
      {20006, "percentage", "Static", "100"},
  };
  for (const auto& c : controls) {
    SCOPED_TRACE(std::to_string(c.id) + " " + c.role);
    const HWND control = GetDlgItem(window, c.id);
    ASSERT_TRUE(control != nullptr) << "no control with this id";
    EXPECT_EQ(Lower(c.className), Lower(tess_test::WindowClass(control)));
    EXPECT_TRUE(IsWindowVisible(control));
    const RECT rect = RectIn(window, control);
    EXPECT_TRUE(rect.left >= client.left && rect.top >= client.top && rect.right <= client.right &&
                rect.bottom <= client.bottom && rect.right > rect.left && rect.bottom > rect.top)
        << Describe(rect) << " is not inside the client area " << Describe(client);
    if (c.widestText) {
      RECT inner = {};
      GetClientRect(control, &inner);
      const SIZE text = TextSize(control, c.widestText);
      EXPECT_LE(text.cx, inner.right) << "\"" << c.widestText << "\" is cut off";
      EXPECT_LE(text.cy, inner.bottom) << "\"" << c.widestText << "\" is taller than its control";
    }
  }

  // Nothing covers anything else but the frame drawn around the lower part.
  std::vector<HWND> shown;
  for (HWND child : Children(window)) {
    const bool frame = Lower(tess_test::WindowClass(child)) == "button" &&
                       (GetWindowLongA(child, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
    if (!frame) shown.push_back(child);
  }
  for (size_t i = 0; i < shown.size(); ++i) {
    for (size_t j = i + 1; j < shown.size(); ++j) {
      const RECT a = RectIn(window, shown[i]);
      const RECT b = RectIn(window, shown[j]);
      RECT both = {};
      EXPECT_FALSE(IntersectRect(&both, &a, &b))
          << GetDlgCtrlID(shown[i]) << " \"" << tess_test::WindowText(shown[i]) << "\" " << Describe(a) << " and "
          << GetDlgCtrlID(shown[j]) << " \"" << tess_test::WindowText(shown[j]) << "\" " << Describe(b) << " overlap";
    }
  }

  // Read as a line: the labels stand left of what they label, on its line,
  // the heading above them and the bar below.
  const RECT heading = RectIn(window, GetDlgItem(window, 9004));
  const RECT nameLabel = RectIn(window, GetDlgItem(window, 20007));
  const RECT name = RectIn(window, GetDlgItem(window, 9003));
  const RECT percentLabel = RectIn(window, GetDlgItem(window, 9005));
  const RECT percent = RectIn(window, GetDlgItem(window, 20006));
  const RECT bar = RectIn(window, GetDlgItem(window, 9000));
  const struct {
    const char* row;
    bool holds;
  } layout[] = {
      {"file-name label left of the file name", nameLabel.right <= name.left},
      {"file name left of the percentage label", name.right <= percentLabel.left},
      {"percentage label left of the percentage", percentLabel.right <= percent.left},
      {"labels on the line of what they label", nameLabel.top == name.top && percentLabel.top == percent.top},
      {"heading above the line", heading.bottom <= name.top},
      {"bar below the line", name.bottom <= bar.top && percent.bottom <= bar.top},
  };
  for (const auto& l : layout) EXPECT_TRUE(l.holds) << l.row;

  // The bar runs from 0 to 100 and starts at 0.
  PBRANGE range = {};
  SendMessageA(GetDlgItem(window, 9000), PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
  EXPECT_EQ(0, range.iLow);
  EXPECT_EQ(100, range.iHigh);
  EXPECT_EQ(0, BarPosition(window));

  // A window object without a window for the flag 0.
  Load({});
  engine().CreateProgressDialog(0);
  EXPECT_EQ("object", engine().SessionValue("m_pProgressDlg"));
  EXPECT_TRUE(ProgressWindow() == nullptr);
}

TEST_F(ProgressWindowTest, TextsFromTheLanguageFileWithAndWithoutCustom) {
  constexpr char kAllKeys[] =
      "[LANGUAGE]\r\n"
      "STR_100=Plain title\r\nSTR_101=Plain heading\r\nSTR_102=Plain file\r\nSTR_103=Plain done\r\n"
      "STR_100_ABC=Abc title\r\nSTR_101_ABC=Abc heading\r\nSTR_102_ABC=Abc file\r\nSTR_103_ABC=Abc done\r\n";
  constexpr char kSomePlainKeys[] = "[LANGUAGE]\r\nSTR_100=Plain title\r\nSTR_102=Plain file\r\n";
  const struct {
    const char* row;
    const char* custom;    // Info "Custom", null: not set
    const char* language;  // the language file, null: none
    std::vector<std::string> want;  // caption, 9004, 20007, 9005
  } cases[] = {
      {"plain keys", nullptr, kAllKeys, {"Plain title", "Plain heading", "Plain file", "Plain done"}},
      {"suffixed keys (Custom upper-cased)", "abc", kAllKeys, {"Abc title", "Abc heading", "Abc file", "Abc done"}},
      {"Custom without its keys: English, not the plain keys", "XYZ", kAllKeys,
       {kTitle, "Install Update files.", "filename :", "processing :"}},
      {"file lacking keys", nullptr, kSomePlainKeys,
       {"Plain title", "Install Update files.", "Plain file", "processing :"}},
      {"no language file", nullptr, nullptr, {kTitle, "Install Update files.", "filename :", "processing :"}},
  };
  SystemFile config("tsconf.ini", "[LANGUAGE]\r\nEnglish=tsprogress.lng\r\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    SystemFile language("tsprogress.lng", c.language);
    engine_test::InfoValues info = {{"Lan", "English"}};
    if (c.custom) info.push_back({"Custom", c.custom});
    Load(info);
    engine().CreateProgressDialog(1);
    const HWND window = ProgressWindow(c.want[0]);
    ASSERT_TRUE(window != nullptr) << "no window captioned " << c.want[0];
    EXPECT_EQ(c.want[1], ItemText(window, 9004));
    EXPECT_EQ(c.want[2], ItemText(window, 20007));
    EXPECT_EQ(c.want[3], ItemText(window, 9005));
    EXPECT_EQ("Finding Update files.", ItemText(window, 9003));
  }
}

TEST_F(ProgressWindowTest, CloseBeforeTheFirstNoticeFailsThisAndEveryLaterTransferWithTheWindow) {
  const struct {
    const char* row;
    const char* downMsg;
    bool wantBox;
  } cases[] = {
      {"DownMsg TRUE: the box, the session stops", "TRUE", true},
      {"DownMsg not TRUE: no box, the transfer still fails", "FALSE", false},
  };
  const std::string body = engine_test::Body(1500);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    HttpServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    // Whether the aborted transfer's request reaches the server is the
    // download service's affair.
    server.Allow("/PACK/a.bin", Response::Ok(body));
    server.Expect("/PACK/plain.bin", Response::Ok(body));
    Load({{"DownMsg", c.downMsg}});
    engine().CreateProgressDialog(1);
    const HWND window = ProgressWindow();
    ASSERT_TRUE(window != nullptr);
    tess_test::DialogWatcher watcher(tess_test::DialogAnswer::Press("OK"), WarningBoxes());
    tess_test::DebugCapture capture;
    // The user's close waits in the queue until the transfer's first notice.
    ASSERT_TRUE(tess_test::CloseBySystemMenu(window));

    const std::string url = server.base_url() + "/PACK/a.bin";
    EXPECT_EQ(0, FetchUrl(url, dir_.Join("a.bin"), 1));
    if (c.wantBox) {
      ASSERT_TRUE(watcher.WaitForClosed(1, 5000)) << tess_test::DescribeSeen(watcher.Seen());
    }
    auto boxes = watcher.Seen();
    ASSERT_EQ(c.wantBox ? 1u : 0u, boxes.size()) << tess_test::DescribeSeen(boxes);
    if (c.wantBox) {
      EXPECT_EQ(kStoppedText, boxes[0].text);
    }
    EXPECT_EQ(std::vector<std::string>{"[QTESS] FetchUrl failed: " + url + " (cancelled)"}, capture.Lines());
    EXPECT_TRUE(IsWindow(window) && IsWindowVisible(window)) << "the window stays open";
    EXPECT_EQ("window", engine().SessionValue("m_pProgressDlg"));
    EXPECT_EQ(c.wantBox ? "0" : "1", engine().SessionValue("m_bContinue"));
    EXPECT_EQ(c.wantBox ? "1" : "0", engine().SessionValue("m_bUserStopped"));

    // Every later transfer with the window fails at once, with no second box;
    // one without the window does not look at the cancel flag.
    capture.Clear();
    EXPECT_EQ(0, FetchUrl(url, dir_.Join("a.bin"), 1));
    EXPECT_EQ(1, FetchUrl(server.base_url() + "/PACK/plain.bin", dir_.Join("plain.bin"), 0));
    EXPECT_EQ(std::vector<std::string>{"[QTESS] FetchUrl failed: " + url + " (cancelled)"}, capture.Lines());
    EXPECT_EQ(c.wantBox ? 1u : 0u, watcher.Seen().size()) << tess_test::DescribeSeen(watcher.Seen());
    server.VerifyRequests();
  }
}

TEST_F(ProgressWindowTest, CloseBetweenFilesStopsTheDownloadOfThePlan) {
  const struct {
    const char* row;
    const char* downMsg;
    bool wantBox;
  } cases[] = {
      {"DownMsg TRUE", "TRUE", true},
      {"DownMsg not TRUE", "", false},
  };
  const std::string body = engine_test::Body(2000);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    HttpServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    server.Expect("/PACK/a.pak", Response::Ok(body));
    // The user closes the window once the first file is in and the second
    // one asked for, before any byte of it arrives.
    std::atomic<bool> closed{false};
    server.SetFallback([&](const tess_http::Request& request) {
      if (request.path != "/PACK/b.pak") return Response::Status(404);
      closed = tess_test::CloseBySystemMenu(ProgressWindow());
      return Response::Ok(body);
    });
    Load({{"DownMsg", c.downMsg}});
    PlanFile("a.pak", "a.dll", 2000);
    PlanFile("b.pak", "b.dll", 2000);
    PlanFile("c.pak", "c.dll", 2000);
    tess_test::DialogWatcher watcher(tess_test::DialogAnswer::Press("OK"), WarningBoxes());

    EXPECT_EQ(0, DownloadPlanFiles(server.base_url(), dir_.path(), 1));
    EXPECT_TRUE(closed) << "the window was there to close";
    if (c.wantBox) {
      ASSERT_TRUE(watcher.WaitForClosed(1, 5000)) << tess_test::DescribeSeen(watcher.Seen());
    }
    const auto boxes = watcher.Seen();
    ASSERT_EQ(c.wantBox ? 1u : 0u, boxes.size()) << tess_test::DescribeSeen(boxes);
    if (c.wantBox) {
      EXPECT_EQ(kStoppedText, boxes[0].text);
    }
    EXPECT_TRUE(body == tess_test::ReadFileBytes(dir_.Join("a.pak"))) << "the first package stays";
    EXPECT_FALSE(body == tess_test::ReadFileBytes(dir_.Join("b.pak")));
    EXPECT_EQ(0u, server.RequestCount("/PACK/c.pak")) << "nothing after the cancel";
    EXPECT_EQ("none", engine().SessionValue("m_pProgressDlg")) << "a failed download destroys the window";
    EXPECT_TRUE(ProgressWindow() == nullptr);
    EXPECT_EQ(c.wantBox ? "1" : "0", engine().SessionValue("m_bUserStopped"));
    server.VerifyRequests();
    DeleteFileA(dir_.Join("a.pak").c_str());
    DeleteFileA(dir_.Join("b.pak").c_str());
  }
}

TEST_F(ProgressWindowTest, PercentageAdvancesOncePerCompletedFileUpToItsCap) {
  const struct {
    const char* row;
    int planned[3];  // sizes the plan gives; every file has 1000 bytes
    int wantPercent[3];
    int wantDone[3];
  } cases[] = {
      {"sizes as fetched", {1000, 1000, 1000}, {33, 66, 100}, {1000, 2000, 3000}},
      {"more bytes than planned: capped at 100", {500, 500, 500}, {66, 100, 100}, {1000, 2000, 3000}},
      {"no sizes in the plan", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
  };
  const std::string body = engine_test::Body(1000);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    HttpServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    Load({});
    for (int i = 0; i < 3; ++i) {
      const std::string name = "f" + std::to_string(i) + ".pak";
      server.Expect("/PACK/" + name, Response::Ok(body));
      PlanFile(name.c_str(), name.c_str(), c.planned[i]);
    }
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE("after file " + std::to_string(i + 1));
      const std::string name = "f" + std::to_string(i) + ".pak";
      EXPECT_EQ(1, FetchUrl(server.base_url() + "/PACK/" + name, dir_.Join(name), 1));
      const HWND window = ProgressWindow();
      ASSERT_TRUE(window != nullptr) << "the first transfer with the flag shows the window";
      EXPECT_EQ(std::to_string(c.wantPercent[i]), ItemText(window, 20006));
      EXPECT_EQ(c.wantPercent[i], BarPosition(window));
      EXPECT_EQ(std::to_string(c.wantDone[i]), engine().SessionValue("m_nDoneSize"));
    }
    EXPECT_EQ("1", engine().SessionValue("m_bShowPercent"));
    server.VerifyRequests();
  }
}

TEST_F(ProgressWindowTest, DownloadPlanFilesFetchesEachPackageInPlanOrder) {
  const std::string bodyA = engine_test::Body(700, 'a');
  const std::string bodyB = engine_test::Body(900, 'q');
  const struct {
    const char* row;
    int show;
    bool planned;     // a and b planned
    bool bMissing;    // b answers 404
    int want;
    const char* wantDialog;  // m_pProgressDlg afterwards
  } cases[] = {
      {"empty plan", 1, false, false, 1, "window"},
      {"two packages with the window", 1, true, false, 1, "window"},
      {"two packages without the window", 0, true, false, 1, "object"},
      {"second package missing", 1, true, true, 0, "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    HttpServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    Load({});
    if (c.planned) {
      PlanFile("a.pak", "Target A.dll", 700);
      PlanFile("b.pak", "Target B.dll", 900);
      server.Expect("/PACK/a.pak", Response::Ok(bodyA));
      server.Expect("/PACK/b.pak", c.bMissing ? Response::Status(404) : Response::Ok(bodyB));
    }
    tess_test::DebugCapture capture;
    EXPECT_EQ(c.want, DownloadPlanFiles(server.base_url(), dir_.path(), c.show));
    EXPECT_EQ(c.wantDialog, engine().SessionValue("m_pProgressDlg"));
    EXPECT_EQ("1", engine().SessionValue("m_bShowPercent"));
    if (c.planned) {
      EXPECT_TRUE(bodyA == tess_test::ReadFileBytes(dir_.Join("a.pak")));
    }
    if (c.planned && !c.bMissing) {
      EXPECT_TRUE(bodyB == tess_test::ReadFileBytes(dir_.Join("b.pak")));
    }
    if (std::string(c.wantDialog) == "window") {
      const HWND window = ProgressWindow();
      ASSERT_TRUE(window != nullptr);
      EXPECT_EQ(c.planned ? "Target B.dll" : "Finding Update files.", ItemText(window, 9003))
          << "the last target name";
    }
    const std::vector<std::string> wantLines =
        c.bMissing ? std::vector<std::string>{"[QTESS] FetchUrl failed: " + server.base_url() +
                                              "/PACK/b.pak (HTTP 404)"}
                   : std::vector<std::string>{};
    EXPECT_EQ(wantLines, capture.Lines());
    server.VerifyRequests();
    DeleteFileA(dir_.Join("a.pak").c_str());
    DeleteFileA(dir_.Join("b.pak").c_str());
  }
}

TEST_F(ProgressWindowTest, SlowTransferKeepsTheWindowResponsive) {
  HttpServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  // About two seconds of body, a piece every 100 ms.
  const std::string body = engine_test::Body(6000);
  server.Expect("/PACK/slow.pak", Response::Ok(body).Slow(300, 100));
  Load({});
  std::atomic<bool> done{false};
  std::atomic<int> answeredWhileRunning{0};
  std::thread prober([&] {
    HWND window = nullptr;
    for (int i = 0; i < 500 && !window && !done; ++i) {
      window = ProgressWindow();
      if (!window) Sleep(10);
    }
    // Messages sent from another thread are answered only by the pump.
    for (int i = 0; i < 5 && window && !done; ++i) {
      DWORD_PTR result = 0;
      if (SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result) && !done) ++answeredWhileRunning;
      Sleep(50);
    }
  });
  EXPECT_EQ(1, FetchUrl(server.base_url() + "/PACK/slow.pak", dir_.Join("slow.pak"), 1));
  done = true;
  prober.join();
  EXPECT_GE(answeredWhileRunning.load(), 3) << "the window answered while the transfer ran";
  EXPECT_TRUE(body == tess_test::ReadFileBytes(dir_.Join("slow.pak")));
  server.VerifyRequests();
}

}  // namespace
