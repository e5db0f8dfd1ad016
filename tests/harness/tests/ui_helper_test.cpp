// The message-box and dialog helper against real boxes: MessageBoxA shown on
// another thread of this process and by a child process, a self-closing box,
// and a modeless dialog like the engine's progress window.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>

#include "process_helper.h"
#include "scoped_handle.h"
#include "ui_helper.h"

using tess_test::DialogAnswer;
using tess_test::DialogQuery;
using tess_test::DialogWatcher;

namespace {

// Bound in milliseconds for a box to appear or go away, or for a child to finish; the polling
// helpers return as soon as their condition holds, so only a failing test waits this long.
constexpr DWORD kAppearMs = 10000;

// The tests name what the child shows by its first argument, and read its exit code as the id of
// the button its box returned.
std::string ChildExe() { return tess_test::ExecutableDir() + "\\harness_child.exe"; }

// A query for a visible "#32770" window with exactly this caption; a pid of 0 leaves the process
// open, so boxes of two processes with the same caption both match.
DialogQuery Caption(const std::string& caption, DWORD pid = 0) {
  DialogQuery q;
  q.caption = caption;
  q.process_id = pid;
  return q;
}

// A box shown on a thread of its own; result() waits for it to be closed.
class BoxThread {
 public:
  // The lambda copies caption, text and style, so the thread keeps its own strings after the
  // arguments are gone; MessageBoxA blocks that thread until the box is closed.
  BoxThread(std::string caption, std::string text, UINT style)
      : thread_([=] { result_ = MessageBoxA(nullptr, text.c_str(), caption.c_str(), style); }) {}
  // Joins only when result() was not called, because destroying a joinable std::thread terminates
  // the program; with the box still open this waits for it to close.
  ~BoxThread() {
    if (thread_.joinable()) thread_.join();
  }
  // Call at most once: a second join on a thread that is no longer joinable throws
  // std::system_error.
  int result() {
    thread_.join();
    return result_;
  }

 private:
  std::atomic<int> result_{-1};
  // Declared after result_, so result_ is initialized before this thread starts in the initializer
  // list and can write it.
  std::thread thread_;
};

// The engine's way of showing a box that closes itself: a thread timer whose
// callback posts a quit message that ends the box's modal loop.
void CALLBACK QuitOnTimer(HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(0); }
// A timer with no window belongs to this thread and fires inside the box's modal loop; the WM_QUIT
// its callback posts ends that loop and is left in the queue. Returns 0 when the timer closed the
// box, otherwise the pressed button's id, e.g. IDOK.
int TimedBox(const char* caption, const char* text, UINT ms) {
  UINT_PTR timer = SetTimer(nullptr, 0, ms, QuitOnTimer);
  int result = MessageBoxA(nullptr, text, caption, MB_OK);
  KillTimer(nullptr, timer);
  MSG msg;
  // Removing the WM_QUIT tells a timeout apart from a button and keeps it from ending the next
  // message loop this thread runs.
  if (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) return 0;
  return result;
}

TEST(UiHelper, StripMnemonicCases) {
  const struct {
    const char* label;
    const char* want;
  } cases[] = {{"&Yes", "Yes"}, {"OK", "OK"}, {"Save && Exit", "Save & Exit"},
               {"&&&Both", "&Both"}, {"Trailing&", "Trailing"}, {"", ""}};
  // An "&" drops itself and keeps the next character, and "&&" gives one "&": in "&&&Both" the
  // pair gives "&", the third "&" keeps "B", giving "&Both"; a trailing "&" keeps nothing.
  for (const auto& c : cases) EXPECT_EQ(c.want, tess_test::StripMnemonic(c.label)) << c.label;
}

TEST(UiHelper, ReadsAndAnswersABoxOfAnotherThread) {
  const struct {
    const char* name;
    UINT style;
    std::vector<std::string> want_buttons;
    const char* press;
    int want_result;
  } cases[] = {
      {"OK", MB_OK | MB_ICONWARNING, {"OK"}, "OK", IDOK},
      {"Yes/No", MB_YESNO, {"Yes", "No"}, "no", IDNO},
      {"OK/Cancel", MB_OKCANCEL, {"OK", "Cancel"}, "&Cancel", IDCANCEL},
      {"Retry/Cancel", MB_RETRYCANCEL, {"Retry", "Cancel"}, "Retry", IDRETRY},
  };
  // The press labels "no" and "&Cancel" check that PressButton ignores case and mnemonic markers.
  for (const auto& c : cases) {
    const std::string caption = std::string("harness box ") + c.name;
    BoxThread box(caption, "line one\nline two", c.style);
    HWND hwnd = tess_test::WaitForDialog(Caption(caption), kAppearMs);
    ASSERT_TRUE(hwnd) << c.name;
    tess_test::DialogInfo info = tess_test::ReadDialog(hwnd);
    EXPECT_EQ(caption, info.caption) << c.name;
    EXPECT_EQ("line one\nline two", info.text) << c.name;
    EXPECT_EQ(GetCurrentProcessId(), info.process_id) << c.name;
    std::vector<std::string> labels;
    for (const auto& b : info.buttons) labels.push_back(b.label);
    EXPECT_EQ(c.want_buttons, labels) << c.name;
    // No button has that label, so nothing is posted and the box stays open for the real press.
    EXPECT_FALSE(tess_test::PressButton(hwnd, "Abort")) << c.name << ": no such button";
    EXPECT_TRUE(tess_test::PressButton(hwnd, c.press)) << c.name;
    // result() joins the box's thread, so it returns only after the press closed the box.
    EXPECT_EQ(c.want_result, box.result()) << c.name;
    EXPECT_TRUE(tess_test::WaitForWindowGone(hwnd, kAppearMs)) << c.name;
  }
}

TEST(UiHelper, PressesByIdAndClosesThroughTheSystemMenu) {
  {
    BoxThread box("harness by id", "press by id", MB_YESNOCANCEL);
    HWND hwnd = tess_test::WaitForDialog(Caption("harness by id"), kAppearMs);
    ASSERT_TRUE(hwnd);
    // A Yes/No/Cancel box has no IDRETRY control, so GetDlgItem finds nothing and nothing is
    // posted.
    EXPECT_FALSE(tess_test::PressButtonId(hwnd, IDRETRY));
    EXPECT_TRUE(tess_test::PressButtonId(hwnd, IDYES));
    EXPECT_EQ(IDYES, box.result());
  }
  {
    // A user closing a box with a Cancel button from its system menu cancels it.
    BoxThread box("harness close", "close me", MB_OKCANCEL);
    HWND hwnd = tess_test::WaitForDialog(Caption("harness close"), kAppearMs);
    ASSERT_TRUE(hwnd);
    EXPECT_TRUE(tess_test::CloseBySystemMenu(hwnd));
    EXPECT_EQ(IDCANCEL, box.result());
    EXPECT_TRUE(tess_test::WaitForWindowGone(hwnd, kAppearMs));
    EXPECT_FALSE(tess_test::CloseBySystemMenu(hwnd)) << "the window is gone";
  }
}

TEST(UiHelper, FindsBoxesOfAChildProcessAndTellsProcessesApart) {
  const std::string caption = "harness shared caption";
  BoxThread local(caption, "mine", MB_OK);
  tess_test::ChildProcess child;
  ASSERT_TRUE(child.Start(ChildExe(), {"msgbox", caption, "from the child", "4"}))  // MB_YESNO
      << child.error();
  // The same caption is shown by both processes; the pid in each query tells the boxes apart, and
  // without one both match.
  HWND theirs = tess_test::WaitForDialog(Caption(caption, child.pid()), kAppearMs);
  HWND mine = tess_test::WaitForDialog(Caption(caption, GetCurrentProcessId()), kAppearMs);
  ASSERT_TRUE(theirs);
  ASSERT_TRUE(mine);
  EXPECT_NE(theirs, mine);
  EXPECT_EQ(2u, tess_test::FindDialogs(Caption(caption)).size());

  tess_test::DialogInfo info = tess_test::ReadDialog(theirs);
  EXPECT_EQ("from the child", info.text);
  EXPECT_EQ(child.pid(), info.process_id);
  ASSERT_EQ(2u, info.buttons.size());
  EXPECT_EQ("Yes", info.buttons[0].label);
  EXPECT_EQ(IDYES, info.buttons[0].id);
  EXPECT_EQ("No", info.buttons[1].label);

  EXPECT_TRUE(tess_test::PressButton(theirs, "No"));
  ASSERT_TRUE(child.Wait(kAppearMs));
  // The child exits with the id its box returned, here IDNO.
  EXPECT_EQ(static_cast<DWORD>(IDNO), child.exit_code());
  EXPECT_TRUE(tess_test::PressButton(mine, "OK"));
  EXPECT_EQ(IDOK, local.result());
}

TEST(UiHelper, WaitForDialogGivesUpAfterItsTimeout) {
  // With 100 ms the wait polls about ten times, 10 ms apart, before returning null.
  EXPECT_EQ(nullptr, tess_test::WaitForDialog(Caption("harness never shown"), 100));
  EXPECT_EQ(nullptr, tess_test::FindDialog(Caption("harness never shown")));
}

TEST(DialogWatcher, AnswersBoxesWhileTheTestThreadIsBlocked) {
  // Every box gets OK except those captioned "harness question", which get No; the rule is added
  // before any box can appear.
  DialogWatcher watcher(DialogAnswer::Press("OK"));
  watcher.AnswerCaption("harness question", DialogAnswer::Press("No"));
  // The test's own thread is blocked inside the boxes, as inside an engine call.
  EXPECT_EQ(IDOK, MessageBoxA(nullptr, "first", "harness warning", MB_OK | MB_ICONWARNING));
  EXPECT_EQ(IDNO, MessageBoxA(nullptr, "second", "harness question", MB_YESNO));
  // Waits until both were seen closed, so their closed ticks are set before Seen() returns its
  // copy.
  ASSERT_TRUE(watcher.WaitForClosed(2, kAppearMs));
  auto seen = watcher.Seen();
  ASSERT_EQ(2u, seen.size()) << tess_test::DescribeSeen(seen);
  EXPECT_EQ("harness warning", seen[0].caption);
  EXPECT_EQ("first", seen[0].text);
  EXPECT_EQ(std::vector<std::string>{"OK"}, seen[0].buttons);
  EXPECT_EQ("OK", seen[0].answered);
  EXPECT_EQ("harness question", seen[1].caption);
  EXPECT_EQ((std::vector<std::string>{"Yes", "No"}), seen[1].buttons);
  EXPECT_EQ("No", seen[1].answered);
  EXPECT_LE(seen[0].appeared_tick, seen[0].closed_tick);
}

TEST(DialogWatcher, AnswersAChildProcessBoxAfterADelay) {
  DialogQuery query;
  query.caption = "harness child delayed";
  // The query limits the watcher to this caption; IDCANCEL is pressed 300 ms after the box
  // appeared.
  DialogWatcher watcher(DialogAnswer::PressId(IDCANCEL, 300), query);
  tess_test::RunResult r = tess_test::RunProcess(
      ChildExe(), {"msgbox", "harness child delayed", "wait for it", "1"},  // MB_OKCANCEL
      tess_test::ProcessOptions(), 30000);
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(static_cast<DWORD>(IDCANCEL), r.exit_code);
  ASSERT_TRUE(watcher.WaitForClosed(1, kAppearMs));
  auto seen = watcher.Seen();
  ASSERT_EQ(1u, seen.size()) << tess_test::DescribeSeen(seen);
  // A press by id is recorded as "#" and the id; IDCANCEL is 2.
  EXPECT_EQ("#2", seen[0].answered);
  EXPECT_EQ("wait for it", seen[0].text);
  EXPECT_NE(GetCurrentProcessId(), seen[0].process_id);
  // Pressed after the delay, so the box was open at least that long.
  EXPECT_GE(seen[0].OpenMs(), 250u) << tess_test::DescribeSeen(seen);
}

TEST(DialogWatcher, TimesABoxThatClosesItself) {
  DialogWatcher watcher;  // leaves every box alone
  // In this process, on the test's thread, as the engine shows its completion box.
  EXPECT_EQ(0, TimedBox("harness timed", "closing by itself", 1000));
  // And in a child process.
  tess_test::RunResult r = tess_test::RunProcess(
      ChildExe(), {"timedbox", "harness timed child", "closing too", "1000"},
      tess_test::ProcessOptions(), 30000);
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(0u, r.exit_code) << "0 means the box timed out";
  ASSERT_TRUE(watcher.WaitForClosed(2, kAppearMs));
  auto seen = watcher.Seen();
  ASSERT_EQ(2u, seen.size()) << tess_test::DescribeSeen(seen);
  for (const auto& d : seen) {
    // Empty because the default answer leaves every box alone.
    EXPECT_EQ("", d.answered) << d.caption;
    // About 1000 ms; the bounds are wide so that a slow machine does not fail.
    EXPECT_GE(d.OpenMs(), 700u) << tess_test::DescribeSeen(seen);
    EXPECT_LE(d.OpenMs(), 10000u) << tess_test::DescribeSeen(seen);
  }
  // The in-process box comes first because TimedBox returns before the child is started.
  EXPECT_EQ("closing by itself", seen[0].text);
  EXPECT_EQ("harness timed child", seen[1].caption);
}

TEST(DialogWatcher, AnsweringBeforeTheTimeoutGivesTheButtonsResult) {
  DialogWatcher watcher(DialogAnswer::Press("OK"));
  // OK is pressed long before the 5000 ms timer fires, so no WM_QUIT is left and TimedBox returns
  // the button's id.
  EXPECT_EQ(IDOK, TimedBox("harness timed answered", "answer me", 5000));
  ASSERT_TRUE(watcher.WaitForClosed(1, kAppearMs));
  EXPECT_EQ("OK", watcher.Seen()[0].answered);
}

TEST(DialogWatcher, RecordsAMissingButtonInsteadOfPressingAnother) {
  DialogWatcher watcher(DialogAnswer::Press("Ignore"));
  BoxThread box("harness missing button", "no Ignore here", MB_OK);
  ASSERT_TRUE(watcher.WaitForSeen(1, kAppearMs));
  // The watcher answers on its next round; give it a moment, then close.
  HWND hwnd = tess_test::FindDialog(Caption("harness missing button"));
  ASSERT_TRUE(hwnd);
  // Polls up to 100 times, 10 ms apart, for the answer; each Seen() call returns a fresh copy.
  for (int i = 0; i < 100 && watcher.Seen()[0].answered.empty(); ++i) Sleep(10);
  EXPECT_EQ("no button \"Ignore\"", watcher.Seen()[0].answered);
  EXPECT_TRUE(IsWindow(hwnd));
  // The test closes the box itself; otherwise box.result() would wait on a box nobody closes.
  tess_test::PressButton(hwnd, "OK");
  EXPECT_EQ(IDOK, box.result());
}

// A modeless dialog like the engine's progress window: texts in static
// controls, no buttons, Cancel through the system menu, stays open after it.
class ProgressLikeWindow {
 public:
  // A window needs the message loop of the thread that created it, so Run builds it on thread_;
  // ready.get() blocks until Run hands the window back, which keeps the local promise alive while
  // Run uses it.
  ProgressLikeWindow() {
    std::promise<HWND> created;
    std::future<HWND> ready = created.get_future();
    thread_ = std::thread([this, &created] { Run(&created); });
    hwnd_ = ready.get();
  }
  // WM_APP lands in the window thread's queue and ends its loop; the join then waits for that
  // thread to destroy the window.
  ~ProgressLikeWindow() {
    PostMessageA(hwnd_, WM_APP, 0, 0);  // ends the window's thread
    thread_.join();
  }
  HWND hwnd() const { return hwnd_; }
  int cancels() const { return cancels_; }

 private:
  // self is null until Run stores it. Closing a "#32770" window from its system menu arrives as
  // WM_COMMAND with IDCANCEL; TRUE marks it handled and nothing destroys the window, so it stays
  // open. FALSE leaves other messages to the default dialog handling.
  static INT_PTR CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM) {
    auto* self = reinterpret_cast<ProgressLikeWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (msg == WM_COMMAND && LOWORD(wparam) == IDCANCEL && self) {
      ++self->cancels_;  // like OnCancel: note it, keep the window
      return TRUE;
    }
    return FALSE;
  }
  void Run(std::promise<HWND>* created) {
    // "#32770" is the system dialog class, so the window gets the default dialog window procedure
    // and passes the helper's default class filter.
    HWND dlg = CreateWindowExA(0, "#32770", "[ZOKRA] update service",
                               WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 0, 0, 300, 120,
                               nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtrA(dlg, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrA(dlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(&Proc));
    const struct {
      int id;
      const char* text;
    } statics[] = {{9004, "Install Update files."}, {20007, "filename :"},
                   {9003, "Finding Update files."}, {9005, "processing :"}, {20006, "0"}};
    // y += 15 puts the statics at 15, 30, 45, 60 and 75; the reading test expects their texts
    // joined in this order.
    int y = 0;
    for (const auto& s : statics)
      CreateWindowExA(0, "Static", s.text, WS_CHILD | WS_VISIBLE | SS_LEFT, 5, y += 15, 200, 14,
                      dlg, reinterpret_cast<HMENU>(static_cast<INT_PTR>(s.id)), nullptr, nullptr);
    created->set_value(dlg);
    MSG msg;
    // GetMessageA returns 0 on WM_QUIT and -1 on failure, both ending the loop; IsDialogMessageA
    // gives the modeless window dialog keyboard handling, and only what it does not take is
    // dispatched.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
      if (msg.message == WM_APP) break;
      if (!IsDialogMessageA(dlg, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    }
    // DestroyWindow must run on the window's own thread, so it comes after the loop.
    DestroyWindow(dlg);
  }

  std::atomic<int> cancels_{0};
  HWND hwnd_ = nullptr;
  std::thread thread_;
};

TEST(UiHelper, ReadsAndCancelsAProgressLikeDialog) {
  ProgressLikeWindow window;
  HWND found = tess_test::WaitForDialog(Caption("[ZOKRA] update service"), kAppearMs);
  ASSERT_EQ(window.hwnd(), found);
  tess_test::DialogInfo info = tess_test::ReadDialog(found);
  // No static has id 0xFFFF, so the text is the visible statics joined by "\n".
  EXPECT_EQ("Install Update files.\nfilename :\nFinding Update files.\nprocessing :\n0", info.text);
  EXPECT_TRUE(info.buttons.empty());
  EXPECT_EQ("Finding Update files.", tess_test::WindowText(GetDlgItem(found, 9003)));

  // The posted SC_CLOSE reaches Proc as IDCANCEL; the loop below waits up to 5 s for it to be
  // counted.
  EXPECT_TRUE(tess_test::CloseBySystemMenu(found));
  for (int i = 0; i < 500 && window.cancels() == 0; ++i) Sleep(10);
  EXPECT_EQ(1, window.cancels());
  EXPECT_FALSE(tess_test::WaitForWindowGone(found, 200)) << "the window stays after a cancel";
}

TEST(UiHelper, ReadsTheWindowOfABusyThreadWithoutWaitingForIt) {
  // The window's thread does not pump messages while the test reads it, like
  // the engine unpacking between two transfers with its progress window up.
  std::atomic<bool> woke{false};
  tess::ScopedHandle release(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  std::promise<HWND> created;
  std::thread busy([&] {
    HWND w = CreateWindowExA(0, "#32770", "harness busy", WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0,
                             200, 80, nullptr, nullptr, nullptr, nullptr);
    CreateWindowExA(0, "Static", "still working", WS_CHILD | WS_VISIBLE, 5, 5, 150, 14, w,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(9003)), nullptr, nullptr);
    created.set_value(w);
    // Blocks without pumping messages for up to 60 s, so any message sent to the window would
    // wait.
    WaitForSingleObject(release.get(), 60000);  // busy: no message pump
    woke = true;
    DestroyWindow(w);
  });
  HWND w = created.get_future().get();
  HWND found = tess_test::WaitForDialog(Caption("harness busy"), kAppearMs);
  // ReadDialog uses only calls that send no message, so it returns while this thread is still
  // blocked.
  tess_test::DialogInfo info = tess_test::ReadDialog(w);
  EXPECT_FALSE(woke) << "reading must not wait for the window's thread";
  // Released only after the read, so woke still being false shows the read did not wait.
  SetEvent(release.get());
  busy.join();
  EXPECT_EQ(w, found);
  EXPECT_EQ("harness busy", info.caption);
  EXPECT_EQ("still working", info.text);
}

}  // namespace
