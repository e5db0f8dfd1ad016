// The download plan: four parallel lists and the planned total size.
#include <gtest/gtest.h>

#include <climits>

#include "download_plan.h"

namespace {

// AddToTotalSize counts toward the total but adds no row, so 1000 + 20 + 300 gives 1320 with two
// entries in each list.
TEST(DownloadPlan, AddKeepsTheFourListsParallelInOrder) {
  DownloadPlan plan;
  EXPECT_TRUE(plan.empty());
  plan.Add("1", "tsagent.ui", "Tswarden.exe", "0", 1000);
  plan.Add("4", "tsmsg.ui", "tsmsg.kor", "Language", 20);
  plan.AddToTotalSize(300);  // an engine file
  ASSERT_EQ(2u, plan.size());
  EXPECT_EQ((std::vector<std::string>{"1", "4"}), plan.destTypes());
  EXPECT_EQ((std::vector<std::string>{"tsagent.ui", "tsmsg.ui"}), plan.packageNames());
  EXPECT_EQ((std::vector<std::string>{"Tswarden.exe", "tsmsg.kor"}), plan.targetNames());
  EXPECT_EQ((std::vector<std::string>{"0", "Language"}), plan.categories());
  EXPECT_EQ(1320, plan.totalSize());
}

// The total saturates instead of wrapping: INT_MAX, INT_MAX and 10 give INT_MAX, and INT_MIN plus
// -1 stays INT_MIN, while in-range negative sizes are simply summed.
TEST(DownloadPlan, TotalStaysWithinThirtyTwoBits) {
  const struct {
    const char* row;
    std::vector<int> sizes;
    int want;
  } cases[] = {
      {"plain sum", {5, 7}, 12},
      {"up to the end", {INT_MAX - 1, 1}, INT_MAX},
      {"past the end", {INT_MAX, INT_MAX, 10}, INT_MAX},
      {"negative sizes as the server wrote them", {10, -4}, 6},
      {"below the start", {INT_MIN, -1}, INT_MIN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    DownloadPlan plan;
    for (int size : c.sizes) plan.Add("1", "p", "t", "0", size);
    EXPECT_EQ(c.want, plan.totalSize());
    // Every Add adds a row, whatever its size does to the total.
    EXPECT_EQ(c.sizes.size(), plan.size());
  }
}

}  // namespace
