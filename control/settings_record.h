// The two stores of the property set that the suite's programs read:
//
// - the Info record: 53 REG_SZ values under HKEY_CURRENT_USER\<kInfoKey>, in
//   the order of PropertyTable(), each written with the byte count of its text
//   (no terminating zero; an empty text is a value of zero bytes);
// - the parameter file "<install dir>\tssetup.dll": a profile text file whose
//   section "PARAM" holds the same 53 keys in the same order.
//
// Neither writer reports an error: each step that fails is skipped and the
// next one runs, so what could be written is written.
#pragma once
#include <string>

#include "property_set.h"

namespace tess::control {

// Writes the parameter file into `install_dir`, then creates or opens the Info
// key and sets the 53 values from one snapshot of `set`. Only when all 53 were
// written are the key's other values removed (the old "LocalURL" and the
// engine's "Update" among them), so the end state is exactly the 53 values and
// a failure part-way never leaves the record without its settings. When the
// key cannot be created or opened nothing is written to it; the parameter file
// has been written all the same.
void WriteInfoRecord(const PropertySet& set, const std::string& install_dir);

// Writes the 53 keys into the section "PARAM" of a new file beside
// "tssetup.dll" in `install_dir`, then puts it in place of "tssetup.dll" in
// one step (MoveFileExA, replacing) and deletes "tssetup.ini". When a write or
// the replacement fails, or "tssetup.dll" is read-only, the new file is
// removed and "tssetup.dll" and "tssetup.ini" stay as they were. The directory
// is never created: when it is missing nothing is written. Nothing is written
// either when `install_dir` is empty or relative (see IsAbsoluteWindowsPath).
// A value keeps its text up to its first line break (see ProfileLineValue).
void WriteParameterFile(const PropertyValues& values, const std::string& install_dir);

}  // namespace tess::control
