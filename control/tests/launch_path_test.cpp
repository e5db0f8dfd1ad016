// The install-and-launch sequence's choices as data: the bypass and the path.
// Builds and runs natively too.
#include <gtest/gtest.h>

#include <string>

#include "launch_path.h"

namespace {

using namespace tess::control;

// The bypass applies only when the page's property is exactly "TRUE" and the base key's value is
// exactly "1". There is no case folding and no trimming, and an empty string on either side
// refuses it.
TEST(LaunchPath, BypassNeedsTheExactWordAndValue) {
  const struct {
    const char* property;
    const char* value;
    bool applies;
  } cases[] = {{"TRUE", "1", true},   {"true", "1", false}, {"TRUE", "1 ", false},
               {"TRUE", "0", false},  {"TRUE", "", false},  {"", "1", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("sByPass \"") + c.property + "\", ByPass \"" + c.value + "\"");
    EXPECT_EQ(c.applies, BypassApplies(c.property, c.value));
  }
}

// The brand word is compared without regard to case but is not trimmed, and the down type must be
// exactly "1". Either test alone picks the updater, so "Brelant" with "0" still does; a blank
// before or after either text drops the row to the engine.
TEST(LaunchPath, UpdaterForTheBrandWordOrDownTypeOne) {
  const struct {
    const char* default_allow;
    const char* down_type;
    LaunchPath want;
  } cases[] = {
      {"BRELANT", "", LaunchPath::kUpdater}, {"brelant", "", LaunchPath::kUpdater},
      {"Brelant", "0", LaunchPath::kUpdater}, {"BRELANT ", "", LaunchPath::kEngine},
      {"", "1", LaunchPath::kUpdater},       {"", "1 ", LaunchPath::kEngine},
      {"", " 1", LaunchPath::kEngine},       {"OTHER", "2", LaunchPath::kEngine},
      {"", "", LaunchPath::kEngine},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("sDefaultAllow \"") + c.default_allow + "\", sDownType \"" + c.down_type + "\"");
    EXPECT_EQ(c.want, ChooseLaunchPath(c.default_allow, c.down_type));
  }
}

}  // namespace
