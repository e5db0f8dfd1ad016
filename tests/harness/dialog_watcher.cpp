// DialogWatcher of ui_helper.h.
#include <algorithm>
#include <cstdio>
#include <set>

#include "ui_helper.h"

namespace tess_test {

namespace {

// This is the interval between passes of Run and between the checks of the Wait methods.
constexpr DWORD kPollMs = 10;

// The index stays valid because seen_ only ever grows by push_back.
struct Pending {
  size_t index;  // into seen_
  DialogAnswer answer;
};

}  // namespace

DialogAnswer DialogAnswer::Press(const std::string& label, DWORD delay_ms) {
  DialogAnswer a;
  a.kind = kPressLabel;
  a.label = label;
  a.delay_ms = delay_ms;
  return a;
}

DialogAnswer DialogAnswer::PressId(int id, DWORD delay_ms) {
  DialogAnswer a;
  a.kind = kPressId;
  a.id = id;
  a.delay_ms = delay_ms;
  return a;
}

DialogAnswer DialogAnswer::SystemClose(DWORD delay_ms) {
  DialogAnswer a;
  a.kind = kSystemClose;
  a.delay_ms = delay_ms;
  return a;
}

DWORD SeenDialog::OpenMs() const {
  // A closed_tick of 0 means the box is still open, and then the time is counted up to now. For
  // example, appeared 1000 and closed 1250 gives 250 ms.
  return (closed_tick ? closed_tick : GetTickCount()) - appeared_tick;
}

DialogWatcher::DialogWatcher(DialogAnswer default_answer, DialogQuery query)
    : query_(std::move(query)), default_answer_(std::move(default_answer)) {
  // The thread starts last, so query_ and default_answer_ are set before Run reads them.
  thread_ = std::thread([this] { Run(); });
}

DialogWatcher::~DialogWatcher() { Stop(); }

void DialogWatcher::Stop() {
  // Run checks the flag once per pass. Stop may therefore wait one poll, plus any button presses
  // that are due.
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
}

void DialogWatcher::AnswerCaption(const std::string& caption, DialogAnswer answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Rules are kept in order. AnswerFor takes the first exact caption match, so an earlier rule for
  // the same caption wins.
  rules_.emplace_back(caption, std::move(answer));
}

DialogAnswer DialogWatcher::AnswerFor(const std::string& caption) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& rule : rules_)
    if (rule.first == caption) return rule.second;
  // The default answer applies to any caption that no rule names exactly.
  return default_answer_;
}

std::vector<SeenDialog> DialogWatcher::Seen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return seen_;
}

bool DialogWatcher::WaitForSeen(size_t count, DWORD timeout_ms) const {
  const DWORD start = GetTickCount();
  for (;;) {
    // This counts boxes that appeared, whether closed or still open.
    if (Seen().size() >= count) return true;
    if (GetTickCount() - start >= timeout_ms) return false;
    Sleep(kPollMs);
  }
}

bool DialogWatcher::WaitForClosed(size_t count, DWORD timeout_ms) const {
  const DWORD start = GetTickCount();
  for (;;) {
    std::vector<SeenDialog> seen = Seen();
    // Every box recorded so far must be closed, not just the first `count`.
    if (seen.size() >= count &&
        std::all_of(seen.begin(), seen.end(), [](const SeenDialog& d) { return d.closed(); }))
      return true;
    if (GetTickCount() - start >= timeout_ms) return false;
    Sleep(kPollMs);
  }
}

void DialogWatcher::Run() {
  std::vector<Pending> pending;  // answers waiting for their delay
  // Every window recorded so far. A window is recorded once: while a box of
  // another process is torn down it can look gone for a moment and then
  // show up again with no text.
  std::set<HWND> recorded;
  while (!stopping_) {
    const DWORD now = GetTickCount();
    std::vector<HWND> present = FindDialogs(query_);
    {
      // Boxes that went away since the last look.
      std::lock_guard<std::mutex> lock(mutex_);
      for (SeenDialog& d : seen_) {
        if (d.closed()) continue;
        // A box counts as gone when its window is destroyed. With visible_only set, a hidden
        // window counts as gone too.
        bool gone = !IsWindow(d.hwnd) || (query_.visible_only && !IsWindowVisible(d.hwnd));
        // 1 stands in when the tick is 0, because a closed_tick of 0 would read as still open.
        if (gone) d.closed_tick = now ? now : 1;
      }
    }
    for (HWND hwnd : present) {
      // insert reports false for a window already recorded, so each window is read and answered
      // once.
      if (!recorded.insert(hwnd).second) continue;
      DialogInfo info = ReadDialog(hwnd);
      SeenDialog d;
      d.hwnd = hwnd;
      d.process_id = info.process_id;
      d.caption = info.caption;
      d.text = info.text;
      for (const DialogButton& b : info.buttons) d.buttons.push_back(b.label);
      d.appeared_tick = now;
      // AnswerFor takes mutex_ itself, so it is called before this pass locks; std::mutex cannot
      // be locked twice by one thread.
      DialogAnswer answer = AnswerFor(d.caption);
      std::lock_guard<std::mutex> lock(mutex_);
      seen_.push_back(d);
      // Boxes answered with kLeave are recorded but never pressed.
      if (answer.kind != DialogAnswer::kLeave) pending.push_back({seen_.size() - 1, answer});
    }
    // Answer the boxes whose delay has passed.
    for (auto it = pending.begin(); it != pending.end();) {
      SeenDialog d;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // The box is copied under the lock so the press below runs unlocked, and callers of Seen
        // are not held up while it runs.
        d = seen_[it->index];
      }
      // A box that closed before its delay ran out is dropped, and its answered text stays empty.
      if (d.closed()) {
        it = pending.erase(it);
        continue;
      }
      // The delay counts from appearance. For example, with delay_ms 500 and appearance at tick
      // 1000, the press happens on the first pass at or after tick 1500.
      if (GetTickCount() - d.appeared_tick < it->answer.delay_ms) {
        ++it;
        continue;
      }
      std::string answered;
      const DialogAnswer& a = it->answer;
      if (a.kind == DialogAnswer::kPressLabel) {
        answered = PressButton(d.hwnd, a.label) ? a.label : "no button \"" + a.label + "\"";
      } else if (a.kind == DialogAnswer::kPressId) {
        answered = PressButtonId(d.hwnd, a.id) ? "#" + std::to_string(a.id)
                                               : "no button #" + std::to_string(a.id);
      } else {
        // kSystemClose sends the box's system-menu close rather than pressing a button.
        answered = CloseBySystemMenu(d.hwnd) ? "SC_CLOSE" : "no window";
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        seen_[it->index].answered = answered;
      }
      it = pending.erase(it);
    }
    Sleep(kPollMs);
  }
}

std::string DescribeSeen(const std::vector<SeenDialog>& seen) {
  std::string all;
  for (const SeenDialog& d : seen) {
    char where[64];
    snprintf(where, sizeof(where), " (window %p, process %lu)", static_cast<void*>(d.hwnd),
             static_cast<unsigned long>(d.process_id));
    all += "  [" + d.caption + "] \"" + d.text + "\"" + where + " buttons:";
    for (const std::string& b : d.buttons) all += " [" + b + "]";
    // Open boxes say "still open", so a failure message shows which box never went away.
    all += d.closed() ? " closed after " + std::to_string(d.OpenMs()) + " ms" : " still open";
    if (!d.answered.empty()) all += ", answered " + d.answered;
    all += "\n";
  }
  return all.empty() ? "  (no boxes)\n" : all;
}

}  // namespace tess_test
