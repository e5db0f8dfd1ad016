#include <gtest/gtest.h>
#include <windows.h>
int harness_placeholder();
TEST(Harness, RunsUnderWindowsApi) { EXPECT_EQ(1, harness_placeholder()); }
