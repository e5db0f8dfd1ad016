// The one path by which every debug line of the system reaches the debugger
// output channel (OutputDebugStringA). A line is sent as given: callers pass the
// exact text, without a trailing newline.
#pragma once
#include <string>

namespace tess {

void DebugLine(const char* text);
inline void DebugLine(const std::string& text) { DebugLine(text.c_str()); }

}  // namespace tess
