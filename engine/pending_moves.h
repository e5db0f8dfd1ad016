// The pending-move list of copy-down mode, "<install directory>\tspend.cfg":
// one section per move, named by its move number (1, 2, ... within a run),
// with the keys FROM (the file as staged now, under its "$" name) and TO (the
// path it must finally have). The pending-move program (Tspend.exe) carries
// the moves out later; older sections with higher numbers stay in the file.
#pragma once
#include <string>

namespace tess::engine {

class PendingMoveList {
 public:
  // A copy-down run starts numbering again at 1.
  void StartRun() { count_ = 0; }
  // Appends the next section to "<installDir>\tspend.cfg" (creating an empty
  // list first when there is none) and writes FROM, then TO. false when the
  // list could not be created or written; the move number is used up either
  // way.
  bool Record(const std::string& installDir, const std::string& finalPath, const std::string& stagedPath);

  const std::string& path() const { return path_; }  // the list last written
  int count() const { return count_; }               // moves recorded in this run

 private:
  std::string path_;
  int count_ = 0;
};

}  // namespace tess::engine
