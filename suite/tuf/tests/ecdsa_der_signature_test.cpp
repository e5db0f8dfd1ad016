/*
 * Tests EcdsaDerToRaw, which turns a DER-encoded ECDSA signature into fixed-width r || s bytes or
 * refuses it. A table with a 4-byte field covers each accepted form and each kind of refusal. A
 * mutation test with 32-byte fields changes, cuts and extends three valid signatures, and requires
 * that anything still accepted re-encodes through CanonicalDer to exactly the input bytes. FromHex
 * and ToHex convert between the hex in the rows and bytes.
 */
#include "ecdsa_der_signature.h"

#include <gtest/gtest.h>

#include <string>

namespace tess::tuf {
namespace {

// Reads two hex digits per byte; a trailing odd digit is dropped, and "" gives an empty string,
// which the "empty" row relies on.
std::string FromHex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// Two lowercase digits per byte, high nibble first, so results compare directly with the lowercase
// rows.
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
    // A field size of 4 means r and s each come back as 4 bytes, 8 in all.
    std::optional<std::vector<std::uint8_t>> raw = EcdsaDerToRaw(FromHex(c.der), 4);
    // An empty expected string marks a row that must be refused.
    if (*c.raw == '\0') {
      EXPECT_FALSE(raw) << c.name;
    } else {
      ASSERT_TRUE(raw) << c.name;
      EXPECT_EQ(ToHex(*raw), c.raw) << c.name;
    }
  }
}

// The DER that a signer writes for r || s: minimal integers, a sign byte only
// before a high bit.
std::string CanonicalDer(const std::vector<std::uint8_t>& raw) {
  // half is the width of each of r and s, e.g. 32 for a 64-byte raw signature.
  std::string body;
  const std::size_t half = raw.size() / 2;
  for (std::size_t start : {std::size_t{0}, half}) {
    // Leading zeros are skipped but the last byte of each half is kept, so zero still has one
    // byte; with half 4, 00 00 00 05 becomes 05.
    std::size_t first = start;
    while (first < start + half - 1 && raw[first] == 0) ++first;
    std::string value(raw.begin() + static_cast<std::ptrdiff_t>(first),
                      raw.begin() + static_cast<std::ptrdiff_t>(start + half));
    // A value whose first byte has the high bit set gets a 00 sign byte: 80 00 00 01 becomes 00 80
    // 00 00 01, length 5.
    if (static_cast<std::uint8_t>(value[0]) & 0x80) value.insert(value.begin(), '\0');
    // Tag 0x02 with a one-byte length, which holds for lengths below 128; with 32-byte halves an
    // integer is at most 33 bytes.
    body += std::string{'\x02', static_cast<char>(value.size())} + value;
  }
  // The sequence also takes a one-byte length; two 33-byte integers give a 70-byte body.
  return std::string{'\x30', static_cast<char>(body.size())} + body;
}

// Whatever is read is exactly the canonical DER of what it was read as: no
// second spelling of a signature gets through. Every single-byte change, cut
// and extension of P-256-sized signatures is tried.
TEST(EcdsaDerToRaw, AcceptsNothingButTheCanonicalSpelling) {
  const std::string wide = FromHex("3046022100" + std::string(64, '8') + "022100" + std::string(64, 'f'));
  const std::string narrow = FromHex("3042021f" + std::string(62, '1') + "021f" + std::string(62, '7'));
  const std::string mixed = FromHex("3044022100" + std::string(64, 'c') + "021f" + std::string(62, '2'));
  // Values on both sides of the high bit, around the integer lengths 31 to 33 used here, and the
  // integer and sequence tags 0x02 and 0x30.
  const std::uint8_t values[] = {0x00, 0x01, 0x02, 0x1f, 0x20, 0x21, 0x30, 0x7f, 0x80, 0x81, 0xff};
  int accepted = 0;
  // A refusal passes; an acceptance passes only if re-encoding the result gives back the exact
  // input.
  auto check = [&](const std::string& der, const std::string& what) {
    std::optional<std::vector<std::uint8_t>> raw = EcdsaDerToRaw(der, 32);
    if (!raw) return;
    ++accepted;
    EXPECT_EQ(CanonicalDer(*raw), der) << what;
  };
  for (const std::string& base : {wide, narrow, mixed}) {
    ASSERT_TRUE(EcdsaDerToRaw(base, 32)) << "base " << base.size();
    for (std::size_t at = 0; at < base.size(); ++at) {
      for (std::uint8_t v : values) {
        std::string changed = base;
        changed[at] = static_cast<char>(v);
        check(changed, "byte " + std::to_string(at) + " set to " + std::to_string(v));
      }
      for (int bit = 0; bit < 8; ++bit) {
        std::string changed = base;
        changed[at] = static_cast<char>(changed[at] ^ (1 << bit));
        check(changed, "byte " + std::to_string(at) + " bit " + std::to_string(bit));
      }
      // Every proper prefix, the empty one included.
      check(base.substr(0, at), "cut to " + std::to_string(at));
    }
    for (std::uint8_t v : values) check(base + static_cast<char>(v), "byte appended");
  }
  // Setting a byte to its own value gives back a base, so acceptances do occur; the bound shows
  // the canonical check really ran on accepted inputs.
  EXPECT_GT(accepted, 3);  // the bases and the changes inside r and s
}

}  // namespace
}  // namespace tess::tuf
