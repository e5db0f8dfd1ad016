// The pending-move list of copy-down mode, "<install directory>\tspend.cfg":
// one section per move, named by its move number (1, 2, ... within a run),
// with the keys FROM (the file as staged now, under its "$" name) and TO (the
// path it must finally have). The pending-move program (Tspend.exe) carries
// the moves out later; older sections with higher numbers stay in the file.
#pragma once
#include <string>

class CDownEngineApp;

// Appends the next section (creating an empty list first when there is none)
// and writes FROM, then TO. false when the list could not be created or
// written; the move number is used up either way.
bool RecordPendingMove(CDownEngineApp& app, const std::string& finalPath, const std::string& stagedPath);

// The staged name of `path`: "$" in front of its file name, in the same folder.
std::string StagedPath(const std::string& path);
