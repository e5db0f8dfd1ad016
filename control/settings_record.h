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

// Deletes the Info key (and with it "LocalURL" and the engine's "Update"),
// writes the parameter file into `install_dir`, then recreates the key with the
// 53 values from one snapshot of `set`. When the key cannot be created no value
// is written; the parameter file has been written all the same.
void WriteInfoRecord(const PropertySet& set, const std::string& install_dir);

// Deletes "tssetup.ini" and "tssetup.dll" in `install_dir`, creates an empty
// "tssetup.dll" and writes the 53 keys into its section "PARAM". The directory
// is never created: when it is missing nothing is written. Nothing is written
// either when `install_dir` is empty or relative (see IsAbsoluteWindowsPath).
// A value keeps its text up to its first line break (see ProfileLineValue).
void WriteParameterFile(const PropertyValues& values, const std::string& install_dir);

}  // namespace tess::control
