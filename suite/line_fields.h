// The "key=field,field,..." lines of the engine's INI lists: the manifest's
// [FILE] section (manifest_line.h) and the product configuration's [ENGINE]
// section (engine_line.h). No Windows API: builds and runs natively.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// Cuts `text` at its first "=" into *key and splits the rest at ",": a run of
// separators counts as one and leading separators are skipped, so an empty
// field does not exist and the fields after it move up. At most `maxFields`
// fields are taken; text after the last of them is ignored. false when the
// line has no "=" (*key empty, *fields empty).
bool SplitKeyedLine(const std::string& text, size_t maxFields, std::string* key, std::vector<std::string>* fields);

// A size field (bytes, decimal) as the download plan counts it: leading
// digits as atoi reads them, anything unreadable or negative 0, anything past
// the 32-bit range INT_MAX.
int SizeFieldBytes(const std::string& text);

// `text` as a plain decimal number (digits only, at most 18 of them, so that
// it fits a 64-bit count), or -1 when it is anything else.
long long PlainDecimal(const std::string& text);
