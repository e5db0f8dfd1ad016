/*
 * Sends the text to OutputDebugStringA, or an empty line when it is null.
 */
#include "debug_output.h"

#include <windows.h>

namespace tess {

void DebugLine(const char* text) { OutputDebugStringA(text ? text : ""); }

}  // namespace tess
