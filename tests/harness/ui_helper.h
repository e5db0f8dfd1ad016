// Finds, reads and answers the message boxes and dialogs that the system
// shows, the way UI automation would: top-level windows of class "#32770" of
// any process, found by caption, their texts read, their buttons pressed by
// label or id, closed through the system menu. DialogWatcher answers boxes in
// the background while the test's own thread is blocked inside a call.
//
// Usage:
//   HWND box = tess_test::WaitForDialog({"Tessarin Suite"}, 5000);
//   tess_test::DialogInfo info = tess_test::ReadDialog(box);   // info.text, info.buttons
//   tess_test::PressButton(box, "OK");
//   tess_test::CloseBySystemMenu(progress_window);             // a user's cancel
//
//   tess_test::DialogWatcher watcher(tess_test::DialogAnswer::Press("OK"));
//   ... call that shows boxes and blocks until they are closed ...
//   auto seen = watcher.Seen();   // caption, text, buttons, appeared/closed ticks
#pragma once
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tess_test {

// Which top-level windows to look at.
struct DialogQuery {
  std::string caption;                  // exact caption; "" matches any
  DWORD process_id = 0;                 // 0: any process
  std::string class_name = "#32770";    // the dialog class; "" matches any
  bool visible_only = true;
};

struct DialogButton {
  int id = 0;
  std::string label;  // as shown, with any "&" mnemonic marker removed
  HWND hwnd = nullptr;
};

struct DialogInfo {
  HWND hwnd = nullptr;
  DWORD process_id = 0;
  std::string caption;
  // The message: the text of a message box (its static control 0xFFFF); for
  // other dialogs the texts of their visible static controls, joined by "\n".
  std::string text;
  std::vector<DialogButton> buttons;  // visible push buttons, in window order
};

// Text of any window, also of another process or of a busy thread: the text
// the window holds (its caption, a control's label), read without sending it
// a message, so this never blocks. In the ANSI code page.
std::string WindowText(HWND hwnd);
std::string WindowClass(HWND hwnd);
// Window text without "&" mnemonic markers ("&&" stays one "&").
std::string StripMnemonic(const std::string& label);

// Every top-level window that matches, in Z order.
std::vector<HWND> FindDialogs(const DialogQuery& query);
// The first match, or null.
HWND FindDialog(const DialogQuery& query);
// Polls until a match appears; null after timeout_ms.
HWND WaitForDialog(const DialogQuery& query, DWORD timeout_ms);
// Polls until `hwnd` is gone (destroyed or hidden); false after timeout_ms.
bool WaitForWindowGone(HWND hwnd, DWORD timeout_ms);

DialogInfo ReadDialog(HWND dialog);

// Presses a button as a click would: the dialog gets WM_COMMAND (BN_CLICKED)
// from it. The label is compared without "&" markers and without regard to
// case. False when the dialog has no such visible button.
bool PressButton(HWND dialog, const std::string& label);
bool PressButtonId(HWND dialog, int id);
// Closes a window as a user does from its system menu or caption button
// (WM_SYSCOMMAND, SC_CLOSE). False when the window does not exist.
bool CloseBySystemMenu(HWND window);

// What DialogWatcher does with a box it sees.
struct DialogAnswer {
  enum Kind { kLeave, kPressLabel, kPressId, kSystemClose };
  Kind kind = kLeave;
  std::string label;
  int id = 0;
  DWORD delay_ms = 0;  // wait this long after the box appeared

  // Leaves the box alone (it closes itself, or someone else closes it).
  static DialogAnswer Leave() { return DialogAnswer(); }
  static DialogAnswer Press(const std::string& label, DWORD delay_ms = 0);
  static DialogAnswer PressId(int id, DWORD delay_ms = 0);
  static DialogAnswer SystemClose(DWORD delay_ms = 0);
};

// A box the watcher saw.
struct SeenDialog {
  HWND hwnd = nullptr;
  DWORD process_id = 0;
  std::string caption;
  std::string text;
  std::vector<std::string> buttons;  // labels, in window order
  DWORD appeared_tick = 0;  // GetTickCount when first seen
  DWORD closed_tick = 0;    // GetTickCount when first seen gone; 0 while open
  std::string answered;     // label or "#id" pressed, "SC_CLOSE", or "" when left

  bool closed() const { return closed_tick != 0; }
  // Milliseconds from first seen to first seen gone (open: so far).
  DWORD OpenMs() const;
};

// Watches, on a thread of its own, for top-level windows that match `query`
// and answers each new one: by its caption's rule (AnswerCaption) if there is
// one, else with `default_answer`. Records every box it saw, each window once.
// Polls every 10 ms, so the ticks are within about 20 ms of the real moments.
class DialogWatcher {
 public:
  explicit DialogWatcher(DialogAnswer default_answer = DialogAnswer::Leave(),
                         DialogQuery query = DialogQuery());
  ~DialogWatcher();  // stops watching; leaves open boxes alone
  DialogWatcher(const DialogWatcher&) = delete;
  DialogWatcher& operator=(const DialogWatcher&) = delete;

  // A rule for boxes with this exact caption. Add rules before the boxes can
  // appear.
  void AnswerCaption(const std::string& caption, DialogAnswer answer);

  // Every box seen so far, in the order they appeared.
  std::vector<SeenDialog> Seen() const;
  // Waits until at least `count` boxes were seen; false on timeout.
  bool WaitForSeen(size_t count, DWORD timeout_ms) const;
  // Waits until at least `count` boxes were seen and every one of them closed.
  bool WaitForClosed(size_t count, DWORD timeout_ms) const;
  // Stops watching (also done by the destructor).
  void Stop();

 private:
  void Run();
  DialogAnswer AnswerFor(const std::string& caption) const;

  DialogQuery query_;
  DialogAnswer default_answer_;
  std::vector<std::pair<std::string, DialogAnswer>> rules_;
  mutable std::mutex mutex_;
  std::vector<SeenDialog> seen_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// Joins the seen boxes into readable lines, for failure messages.
std::string DescribeSeen(const std::vector<SeenDialog>& seen);

}  // namespace tess_test
