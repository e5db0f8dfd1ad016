// Captures debug lines (OutputDebugStringA) from every process of the desktop
// for a test: a DebugLineReader that fails the test (gtest) when it cannot
// read the lines. One capture may exist at a time.
#pragma once
#include "debug_line_reader.h"

namespace tess_test {

class DebugCapture : public DebugLineReader {
 public:
  DebugCapture();  // starts capturing; asserts (gtest) when the buffer is taken

 protected:
  void OnFlushLost() override;
};

}  // namespace tess_test
