// Appending a record to the companions' call log (see call_record.h).
#pragma once
#include "call_record.h"

namespace tess_companion {

// The log file: TESS_COMPANION_LOG, or companion-calls.log beside the program.
std::string LogPath();

// Appends FormatRecord(record) and a line end, in one write, so that doubles
// running at the same time never mix their lines. Returns true on success.
bool AppendRecord(const CallRecord& record);

// This program's file name without its folder, e.g. "Tswarden.exe".
std::string OwnFileName();

}  // namespace tess_companion
