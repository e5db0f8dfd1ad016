// The sequence's decisions as data: the browser version table, the warning
// texts, the bypass and the path choice.
#include <gtest/gtest.h>
#include <windows.h>

#include "browser_version.h"
#include "launch_path.h"

namespace {

using namespace tess::control;

// The index is chosen from the first four characters: "4.71.1712.6" and "4.71" give 0, "4.72x"
// gives 1, "6.0." gives 5, while "5.0", "4.7" or "" are too short to match and fall to 6. Indexes
// 2 and above pass, so 4.71 and 4.72 are refused and an unrecognised version such as "11.0.9600"
// passes.
TEST(BrowserVersion, IndexFromTheFirstFourCharacters) {
  const struct {
    const char* version;
    int index;
  } cases[] = {
      {"4.71", 0},        {"4.71.1712.6", 0}, {"4.72", 1},      {"4.72.3110.0", 1},  {"5.00.2920.0000", 2},
      {"5.0", 6},         {"5.01", 3},        {"5.50.4807", 4}, {"5.5", 6},          {"6.0.2900.2180", 5},
      {"6.00", 5},        {"6.0", 6},         {"7.0", 6},       {"11.0.9600", 6},    {"4.7.", 6},
      {"4.70", 6},        {"", 6},            {"4.72x", 1},     {"4.7", 6},          {"6.0.", 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.index, BrowserVersionIndex(c.version)) << "version \"" << c.version << "\"";
    EXPECT_EQ(c.index >= 2, BrowserVersionPasses(c.index)) << "version \"" << c.version << "\"";
  }
  // A version that could not be read at all never passes, unlike the catch-all index 6.
  EXPECT_FALSE(BrowserVersionPasses(kBrowserVersionMissing));
}

// Turns a NUL-terminated byte string into wide text so that texts held in two encodings can be
// compared. Bytes that are invalid in the code page, or a result longer than the 512-character
// buffer, make the conversion fail and give "<invalid>".
std::wstring Decode(const std::string& text, UINT code_page) {
  wchar_t wide[512] = {};
  const int n = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.c_str(), -1, wide, 512);
  return n > 0 ? std::wstring(wide) : L"<invalid>";
}

// The English text is compared byte for byte. The Korean one is compared after decoding, the
// expected side as UTF-8 and the control's side as code page 949, so text in any other encoding
// either fails to decode or decodes to different characters.
TEST(BrowserVersion, WarningTexts) {
  EXPECT_EQ(
      "Tessarin Suite only can be installed above Internet Explorer 5.0\n"
      "Please try again after installing above Internet Explorer 5.0",
      BrowserWarningText(false));
  // The Korean lines, held here in UTF-8, must arrive as code page 949.
  const char* korean_utf8 =
      "\xED\x85\x8C\xEC\x82\xAC\xEB\xA6\xB0 Suite\xEB\x8A\x94 Internet Explorer 5.0 "
      "\xEC\x9D\xB4\xEC\x83\x81\xEC\x97\x90\xEC\x84\x9C\xEB\xA7\x8C \xEC\x84\xA4\xEC\xB9\x98\xEA\xB0\x80 "
      "\xEA\xB0\x80\xEB\x8A\xA5\xED\x95\xA9\xEB\x8B\x88\xEB\x8B\xA4.\n"
      "Internet Explorer 5.0 \xEC\x9D\xB4\xEC\x83\x81\xEC\x9D\x98 \xEB\xB2\x84\xEC\xA0\x84\xEC\x9D\x84 "
      "\xEC\x84\xA4\xEC\xB9\x98 \xED\x9B\x84 \xEB\x8B\xA4\xEC\x8B\x9C \xEC\x8B\x9C\xEB\x8F\x84\xED\x95\xB4 "
      "\xEC\xA3\xBC\xEC\x8B\xAD\xEC\x8B\x9C\xEC\x98\xA4.";
  EXPECT_TRUE(Decode(korean_utf8, CP_UTF8) == Decode(BrowserWarningText(true), 949))
      << "the Korean text is not the expected code page 949 text";
}

// Only the primary language, the low ten bits, decides: 0x0412, 0x0812 and 0x0012 all have primary
// 0x12 and count as Korean, while 0x0411 and 0x0413 differ there and do not.
TEST(BrowserVersion, KoreanPrimaryLanguage) {
  const struct {
    unsigned short id;
    bool korean;
  } cases[] = {{0x0412, true}, {0x0812, true}, {0x0012, true}, {0x0409, false}, {0x0411, false}, {0x0413, false}};
  for (const auto& c : cases) EXPECT_EQ(c.korean, IsKoreanLanguage(c.id)) << std::hex << "language 0x" << c.id;
}

// "TRUE" with "1" is the only row that applies; a lower-case word, a trailing blank, a value of
// "0" or an empty side each refuse it.
TEST(LaunchPath, BypassNeedsTheExactWordAndValue) {
  const struct {
    const char* property;
    const char* value;
    bool applies;
  } cases[] = {{"TRUE", "1", true},   {"true", "1", false}, {"TRUE", "1 ", false},
               {"TRUE", "0", false},  {"TRUE", "", false},  {"", "1", false}};
  for (const auto& c : cases)
    EXPECT_EQ(c.applies, BypassApplies(c.property, c.value)) << c.property << " / " << c.value;
}

// A trailing blank on the brand word, or a blank on either side of the down type, sends the row to
// the engine, as does any other word or number.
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
  for (const auto& c : cases)
    EXPECT_EQ(c.want, ChooseLaunchPath(c.default_allow, c.down_type))
        << "sDefaultAllow \"" << c.default_allow << "\", sDownType \"" << c.down_type << "\"";
}

}  // namespace
