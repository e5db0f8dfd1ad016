// The control's property table against the settings written out by hand
// (expected_settings.h). Builds and runs natively too.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "expected_settings.h"
#include "property_table.h"

namespace {

using tess::control::FindByDispid;
using tess::control::PropertyInfo;
using tess_test::ExpectedSetting;
using tess_test::kExpectedSettings;

TEST(PropertyTable, MatchesTheSettingsTable) {
  ASSERT_EQ(std::size(kExpectedSettings), tess::control::PropertyTable().size());
  for (size_t i = 0; i < std::size(kExpectedSettings); ++i) {
    const ExpectedSetting& want = kExpectedSettings[i];
    const PropertyInfo& got = tess::control::PropertyTable()[i];
    SCOPED_TRACE("row " + std::to_string(i + 1) + " " + want.value_name);
    EXPECT_STREQ(want.value_name, got.value_name);
    EXPECT_STREQ(want.property_name, got.property_name);
    EXPECT_STREQ(want.persisted_name, got.persisted_name);
    EXPECT_EQ(want.dispid, got.dispid);
    EXPECT_EQ(want.exchange_position, got.exchange_position);
    EXPECT_EQ(&got, FindByDispid(want.dispid));
  }
  EXPECT_EQ(nullptr, FindByDispid(0));
  EXPECT_EQ(nullptr, FindByDispid(54));
}

TEST(PropertyTable, EveryPropertyHasItsOwnRow) {
  for (std::size_t i = 0; i < tess::control::kPropertyCount; ++i) {
    const PropertyInfo& row = tess::control::PropertyTable()[i];
    SCOPED_TRACE(std::string("row ") + std::to_string(i + 1) + " " + row.value_name);
    EXPECT_EQ(i, tess::control::IndexOf(row.prop));
    EXPECT_EQ(&row, &tess::control::InfoOf(row.prop));
  }
}

}  // namespace
