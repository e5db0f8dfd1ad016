#include "ed25519_signature.h"

#include <monocypher-ed25519.h>

namespace tess::tuf {
namespace {

constexpr std::size_t kSignatureSize = 64;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<Ed25519PublicKey> Ed25519PublicKeyFromHex(std::string_view hex) {
  Ed25519PublicKey key{};
  if (hex.size() != 2 * key.size()) return std::nullopt;
  for (std::size_t i = 0; i < key.size(); ++i) {
    const int high = HexDigit(hex[2 * i]);
    const int low = HexDigit(hex[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    key[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return key;
}

SignatureVerdict VerifyEd25519(std::string_view public_key_hex, std::string_view message,
                               std::string_view signature) {
  const std::optional<Ed25519PublicKey> key = Ed25519PublicKeyFromHex(public_key_hex);
  if (!key) return SignatureVerdict::kBadKey;
  if (signature.size() != kSignatureSize) return SignatureVerdict::kBad;
  // Monocypher checks that R and the key decode to points and that S is
  // below the group order (no second spelling of one signature), then the
  // equation [S]B = R + [SHA-512(R || A || M)]A.
  // An empty message may come without storage; hand over a real address.
  static const std::uint8_t kNoBytes = 0;
  const auto* bytes = message.empty() ? &kNoBytes : reinterpret_cast<const std::uint8_t*>(message.data());
  const int result =
      crypto_ed25519_check(reinterpret_cast<const std::uint8_t*>(signature.data()), key->data(), bytes, message.size());
  return result == 0 ? SignatureVerdict::kGood : SignatureVerdict::kBad;
}

}  // namespace tess::tuf
