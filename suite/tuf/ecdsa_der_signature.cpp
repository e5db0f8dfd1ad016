#include "ecdsa_der_signature.h"

namespace tess::tuf {
namespace {

constexpr std::uint8_t kSequenceTag = 0x30;
constexpr std::uint8_t kIntegerTag = 0x02;
// Lengths of 128 and more take the long form, which no signature of a curve up
// to P-384 needs; a long form here is therefore never the DER one.
constexpr std::size_t kLongestShortForm = 0x7f;

std::uint8_t At(std::string_view s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }

// The DER header at der[pos] with the given tag: its content length, pos moved
// past the header. False when the tag differs or the length is not short-form
// or runs past the end.
bool ReadHeader(std::string_view der, std::size_t& pos, std::uint8_t tag, std::size_t& length) {
  if (der.size() - pos < 2 || At(der, pos) != tag) return false;
  length = At(der, pos + 1);
  if (length > kLongestShortForm) return false;
  pos += 2;
  return der.size() - pos >= length;
}

// A positive INTEGER at der[pos], its magnitude without the sign byte.
bool ReadPositiveInteger(std::string_view der, std::size_t& pos, std::string_view& magnitude) {
  std::size_t length = 0;
  if (!ReadHeader(der, pos, kIntegerTag, length) || length == 0) return false;
  std::string_view value = der.substr(pos, length);
  pos += length;
  if (At(value, 0) & 0x80) return false;  // negative
  if (At(value, 0) == 0) {
    // A leading zero only where the next byte would read as a sign; a lone
    // zero is the value 0, which no signature has.
    if (value.size() == 1 || !(At(value, 1) & 0x80)) return false;
    value.remove_prefix(1);
  }
  magnitude = value;
  return true;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> EcdsaDerToRaw(std::string_view der,
                                                        std::size_t field_size) {
  std::size_t pos = 0;
  std::size_t length = 0;
  if (!ReadHeader(der, pos, kSequenceTag, length) || pos + length != der.size()) return std::nullopt;
  std::string_view r;
  std::string_view s;
  if (!ReadPositiveInteger(der, pos, r) || !ReadPositiveInteger(der, pos, s) || pos != der.size())
    return std::nullopt;
  if (r.size() > field_size || s.size() > field_size) return std::nullopt;
  std::vector<std::uint8_t> raw(2 * field_size, 0);
  auto place = [&](std::string_view v, std::size_t end) {
    for (std::size_t i = 0; i < v.size(); ++i) raw[end - v.size() + i] = static_cast<std::uint8_t>(v[i]);
  };
  place(r, field_size);
  place(s, 2 * field_size);
  return raw;
}

}  // namespace tess::tuf
