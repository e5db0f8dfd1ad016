// On a Korean system (code page 949) the stores keep double-byte characters
// whole: "Show" is upper-cased character by character, never byte by byte.
// Runs under a Korean Unix locale, from which Wine takes the code page.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "control_state.h"
#include "expected_settings.h"
#include "fixtures.h"
#include "host_param_bag.h"
#include "property_bag_exchange.h"
#include "property_exchange.h"
#include "property_set.h"
#include "settings_record.h"

namespace {

using tess_test::kInfoKeyPath;
using tess_test::kMakerKey;

TEST(StoredTextOnAKoreanSystem, DoubleByteCharactersStayWhole) {
  ASSERT_EQ(949u, GetACP()) << "needs the Korean locale of the test fixture";
  ASSERT_TRUE(tess_test::DeleteKeyTree(HKEY_CURRENT_USER, kMakerKey));
  tess_test::TempDir dir("tess-kor");
  // U+AC35 is 0x81 0x61 in code page 949: its second byte is a small "a" in
  // ASCII, which byte-wise upper-casing would turn into U+AC02.
  const struct {
    const char* param;
    std::wstring given;
    const char* value;
    std::string stored;
  } cases[] = {
      {"sShow", L"\uAC35true", "Show", "\x81\x61TRUE"},
      {"sCompany", L"\uD14C\uC0AC\uB9B0 Suite", "Company", "\xC5\xD7\xBB\xE7\xB8\xB0 Suite"},
  };
  tess::control::ControlState control;
  tess_test::HostParamBag bag;
  for (const auto& c : cases) bag.AddWide(c.param, c.given);
  tess::control::PropertyBagExchange px(&bag, nullptr, tess::control::PropertyBagExchange::Mode::kLoad);
  ASSERT_TRUE(tess::control::ExchangePersistedState(px, tess::control::Properties()));
  tess::control::WriteInfoRecord(tess::control::Properties(), dir.path());

  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    std::string bytes;
    DWORD type = 0;
    ASSERT_TRUE(tess_test::ReadRawValue(HKEY_CURRENT_USER, kInfoKeyPath, c.value, &bytes, &type));
    EXPECT_EQ(c.stored + std::string(1, '\0'), bytes);
    char text[256] = {};
    GetPrivateProfileStringA("PARAM", c.value, "", text, sizeof text, dir.Join("tssetup.dll").c_str());
    EXPECT_EQ(c.stored, text);
  }
  tess_test::DeleteKeyTree(HKEY_CURRENT_USER, kMakerKey);
}

}  // namespace
