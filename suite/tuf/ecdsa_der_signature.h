// An ECDSA signature as X.509 and the signed metadata write it (a DER SEQUENCE
// of the integers r and s), turned into the fixed-width r || s that raw
// interfaces such as CNG take. Only the one canonical DER encoding of a pair of
// positive integers is read; anything else is no signature. No Windows API.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tess::tuf {

// r and s, each big-endian and left-padded to field_size bytes (32 for P-256).
// Nothing when der is not exactly SEQUENCE { INTEGER r, INTEGER s } in DER
// (definite short-form lengths, minimal integers, nothing after it), or when r
// or s is zero, negative or wider than field_size.
std::optional<std::vector<std::uint8_t>> EcdsaDerToRaw(std::string_view der,
                                                        std::size_t field_size);

}  // namespace tess::tuf
