#include "pending_run.h"

#include <windows.h>

#include <cstdio>
#include <vector>

#include "command_line.h"
#include "file_moves.h"
#include "move_rules.h"
#include "pending_list.h"
#include "run_report.h"
#include "scoped_handle.h"
#include "staged_file.h"

namespace tspend {
namespace {

// Each line is flushed, so a run that dies later has still said what it did.
void PrintLine(FILE* stream, const std::string& line) {
  std::fputs((line + "\n").c_str(), stream);
  std::fflush(stream);
}

// The test-only hold (--hold-before-move): signals NAME.held and waits for
// NAME.go, so a test can act on the folder between the checks and the move.
void HoldForTest(const std::string& name) {
  tess::ScopedHandle held(CreateEventA(nullptr, TRUE, FALSE, (name + ".held").c_str()));
  tess::ScopedHandle go(CreateEventA(nullptr, TRUE, FALSE, (name + ".go").c_str()));
  if (!held || !go) return;
  SetEvent(held.get());
  WaitForSingleObject(go.get(), INFINITE);
}

Outcome FromOpen(StagedOpen open, const std::string& detail, std::string* out) {
  switch (open) {
    case StagedOpen::kMissing:
      return Outcome::kDropped;
    case StagedOpen::kInUse:
      return Outcome::kKeptInUse;
    case StagedOpen::kRefused:
      *out = detail;
      return Outcome::kRefused;
    case StagedOpen::kFailed:
      *out = detail;
      return Outcome::kKeptFailed;
    case StagedOpen::kReady:
      break;
  }
  return Outcome::kMoved;
}

Outcome CarryOut(const PendingRecord& record, const AllowedFolders& folders, std::string* hold_name,
                 std::string* detail) {
  const RecordCheck check = CheckRecord(record, folders);
  if (check.verdict == Verdict::kRefuse) {
    *detail = check.reason;
    return Outcome::kRefused;
  }
  StagedFile staged;
  std::string why;
  StagedOpen open = staged.Open(record.from, check.verdict == Verdict::kMove, &why);
  if (open != StagedOpen::kReady) return FromOpen(open, why, detail);
  // The engine stages such files under their final "$" name; moving a file
  // onto itself would only risk an error for nothing.
  if (check.verdict == Verdict::kSelfMove) return Outcome::kAlreadyInPlace;
  open = staged.CheckTarget(record.to, &why);
  if (open != StagedOpen::kReady) return FromOpen(open, why, detail);
  if (!hold_name->empty()) {
    HoldForTest(*hold_name);
    hold_name->clear();
  }
  unsigned long error = 0;
  switch (staged.Move(&error)) {
    case MoveResult::kMoved:
      return Outcome::kMoved;
    case MoveResult::kInUse:
      return Outcome::kKeptInUse;
    case MoveResult::kMissing:
      return Outcome::kDropped;
    case MoveResult::kFailed:
      break;
  }
  *detail = "move failed (error " + std::to_string(error) + ")";
  return Outcome::kKeptFailed;
}

bool SaveList(const PendingList& list, const std::string& path) {
  std::string error;
  const bool saved = list.empty() ? DeleteListFile(path, &error) : ReplaceListFile(path, list.Text(), &error);
  if (!saved) PrintLine(stderr, "Tspend: " + error);
  return saved;
}

}  // namespace

int RunPendingMoves(const std::string& install_dir, unsigned long stop_after, std::string hold_name) {
  const std::string folder = FullFolderPath(install_dir);
  if (folder.empty()) {
    PrintLine(stderr, "Tspend: cannot make a full path of " + install_dir);
    return kExitListUnusable;
  }
  const std::string list_path = folder + "\\tspend.cfg";
  std::string text;
  std::string error;
  switch (ReadListFile(list_path, &text, &error)) {
    case ListRead::kMissing:
      PrintLine(stdout, "no pending moves");
      return kExitDone;
    case ListRead::kFailed:
      PrintLine(stderr, "Tspend: " + error);
      return kExitListUnusable;
    case ListRead::kRead:
      break;
  }

  PendingList list(text);
  const AllowedFolders folders = ReadAllowedFolders(folder);
  std::vector<Outcome> outcomes;
  // Every save writes the whole list as it now stands, so only the last
  // one decides whether the file on disk is right.
  bool list_saved = true;
  unsigned long moves = 0;
  for (const PendingRecord& record : list.RecordsInMoveOrder()) {
    std::string detail;
    const Outcome outcome = CarryOut(record, folders, &hold_name, &detail);
    if (outcome == Outcome::kMoved && stop_after != 0 && ++moves == stop_after) {
      std::fflush(nullptr);
      TerminateProcess(GetCurrentProcess(), kExitStoppedForTest);
    }
    outcomes.push_back(outcome);
    if (RemovesRecord(outcome)) {
      list.Remove(record.id);
      list_saved = SaveList(list, list_path);
    }
    PrintLine(stdout, ReportLine(record, outcome, detail));
  }
  // A list without a single section (empty, or only lines above the first
  // section) is done with as well.
  if (outcomes.empty()) list_saved = SaveList(list, list_path);
  return ExitCodeFor(outcomes, !list_saved);
}

}  // namespace tspend
