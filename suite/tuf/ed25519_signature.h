// Ed25519 verification (RFC 8032, the pure variant: the message itself is
// signed, no separate digest) for builds whose system cryptography has none
// (Windows CNG). Monocypher does the curve and SHA-512 work; here are the
// metadata's forms around it. No Windows API: builds and runs natively too.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "signature_check.h"

namespace tess::tuf {

using Ed25519PublicKey = std::array<std::uint8_t, 32>;

// The key's 32 bytes from the metadata's form: exactly 64 hex digits, either
// case. Nothing for any other text.
std::optional<Ed25519PublicKey> Ed25519PublicKeyFromHex(std::string_view hex);

// kGood when `signature` (64 raw bytes) is the key's over exactly `message`;
// kBadKey when the key is not 64 hex digits; kBad otherwise: a signature of
// another length, R or the key not a point of the curve, S not below the
// group order, or an equation that does not hold.
SignatureVerdict VerifyEd25519(std::string_view public_key_hex, std::string_view message,
                               std::string_view signature);

}  // namespace tess::tuf
