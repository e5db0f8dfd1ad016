#include "tuf/ecdsa_der_signature.h"

#include <gtest/gtest.h>

#include <string>

namespace tess::tuf {
namespace {

std::string FromHex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

std::string ToHex(const std::vector<std::uint8_t>& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

// Field size 4 keeps the rows readable; the rules do not depend on it.
TEST(EcdsaDerToRaw, ReadsOnlyCanonicalDerOfTwoPositiveIntegers) {
  const struct {
    const char* name;
    const char* der;
    const char* raw;  // "" when refused
  } cases[] = {
      {"short values are left-padded", "3006020101020102", "0000000100000002"},
      {"full width", "300c020411223344020455667788", "1122334455667788"},
      {"sign byte before a high bit", "300e02050080000001020500ffffffff", "80000001ffffffff"},
      {"empty", "", ""},
      {"not a sequence", "3106020101020102", ""},
      {"sequence longer than the input", "3007020101020102", ""},
      {"sequence shorter than the input", "3005020101020102", ""},
      {"byte after the sequence", "300602010102010200", ""},
      {"long-form length", "308106020101020102", ""},
      {"indefinite length", "3080020101020102", ""},
      {"only r", "3003020101", ""},
      {"three integers", "3009020101020102020103", ""},
      {"not an integer", "3006030101020102", ""},
      {"empty integer", "30050200020102", ""},
      {"zero r", "3006020100020102", ""},
      {"zero s", "3006020101020100", ""},
      {"negative r", "3006020181020102", ""},
      {"needless leading zero", "300702020001020102", ""},
      {"r wider than the field", "300a02050100000000020102", ""},
      {"s wider than the field after its sign byte", "300e0204112233440206008000000000", ""},
      {"integer runs past the sequence", "3006020101020502", ""},
  };
  for (const auto& c : cases) {
    std::optional<std::vector<std::uint8_t>> raw = EcdsaDerToRaw(FromHex(c.der), 4);
    if (*c.raw == '\0') {
      EXPECT_FALSE(raw) << c.name;
    } else {
      ASSERT_TRUE(raw) << c.name;
      EXPECT_EQ(ToHex(*raw), c.raw) << c.name;
    }
  }
}

}  // namespace
}  // namespace tess::tuf
