/*
 * Fails the running gtest test when the reader cannot start or a flush line never arrives.
 */
#include "debug_capture.h"

#include <gtest/gtest.h>

namespace tess_test {

DebugCapture::DebugCapture() { EXPECT_TRUE(ready()) << "cannot create the DBWIN objects"; }

void DebugCapture::OnFlushLost() { ADD_FAILURE() << "debug capture: flush line never arrived"; }

}  // namespace tess_test
