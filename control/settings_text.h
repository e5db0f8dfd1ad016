// Texts of the settings stores that need no Windows API: where the parameter
// file lives and how a setting's text fits on its profile line.
#pragma once
#include <string>

namespace tess::control {

constexpr char kParameterSection[] = "PARAM";

// "<dir>\tssetup.dll": the parameter file (a profile text file despite its name).
std::string ParameterFilePath(const std::string& install_dir);
// "<dir>\tssetup.ini": its predecessor, deleted whenever the file is written.
std::string ObsoleteParameterFilePath(const std::string& install_dir);

// A setting's text as it can stand on one profile line: cut at the first line
// break, so a value cannot add lines, keys or sections of its own to the file.
// A profile reader would see no more of it than this anyway.
std::string ProfileLineValue(const std::string& text);

// True when `name` is the name of one of the Info record's 53 values, compared
// as the registry compares names (ASCII letters in either case).
bool IsRecordValueName(const std::string& name);

}  // namespace tess::control
