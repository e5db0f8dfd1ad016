// The one form each family of public key takes as its identity
// (SignatureCheck::KeyIdentity), from the numbers that make the key: every
// backend builds it here from what its own parser decoded, so the spelling
// in the metadata (hex case, PEM line breaks, a compressed EC point) never
// makes one key two. Families never share an identity: each form starts with
// its family's name. No Windows API.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tess::tuf {

// "ed25519:" and the key's 32 bytes.
inline std::string Ed25519KeyIdentity(const std::uint8_t* key32) {
  return "ed25519:" + std::string(reinterpret_cast<const char*>(key32), 32);
}

// "ecdsa-p256:" and the point's affine x and y, 32 big-endian bytes each
// (the uncompressed point without its 04 prefix).
inline std::string EcdsaP256KeyIdentity(std::string_view x32, std::string_view y32) {
  return "ecdsa-p256:" + std::string(x32) + std::string(y32);
}

// "rsa:", the modulus length in bytes as 4 big-endian bytes, the modulus and
// the public exponent, each big-endian with leading zero bytes dropped.
inline std::string RsaKeyIdentity(std::string_view modulus, std::string_view exponent) {
  auto trim = [](std::string_view v) {
    while (!v.empty() && v.front() == '\0') v.remove_prefix(1);
    return v;
  };
  modulus = trim(modulus);
  exponent = trim(exponent);
  std::string out = "rsa:";
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((modulus.size() >> shift) & 0xff));
  out.append(modulus);
  out.append(exponent);
  return out;
}

}  // namespace tess::tuf
