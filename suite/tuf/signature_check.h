// What the signed-metadata checks need from a cryptography library: SHA-256
// over a stream, and the verification of one signature over a message with a
// public key as the metadata writes it. One implementation per platform
// (the system's own on Windows, a library natively); no Windows API here.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tess::tuf {

using Sha256Digest = std::array<std::uint8_t, 32>;

// SHA-256 fed in pieces, so a large file is hashed as it is read.
class Sha256Stream {
 public:
  virtual ~Sha256Stream() = default;
  virtual void Add(const void* data, std::size_t size) = 0;
  // The digest of everything added; the stream is spent afterwards.
  virtual Sha256Digest Finish() = 0;
};

// RSA keys with a shorter modulus are refused by every backend: they verify
// nothing and count for no threshold.
constexpr unsigned kMinimumRsaBits = 2048;

enum class SignatureVerdict {
  kGood,         // the signature is the key's over exactly this message
  kBad,          // a well-formed key whose signature does not match
  kBadKey,       // the public key cannot be read for its type
  kUnsupported,  // a key type or scheme this build does not verify
};

class SignatureCheck {
 public:
  virtual ~SignatureCheck() = default;

  virtual std::unique_ptr<Sha256Stream> NewSha256() const = 0;

  // key_type and scheme as the metadata names them: "ecdsa" (or
  // "ecdsa-sha2-nistp256") with "ecdsa-sha2-nistp256" (signature: DER
  // SEQUENCE of r and s), "rsa" with "rsassa-pss-sha256" (salt as long as the
  // hash) or "rsa-pkcs1v15-sha256", "ed25519" with "ed25519".
  // public_key is the key value's "public" member as it stands: PEM
  // SubjectPublicKeyInfo for ecdsa and rsa, 64 hex digits for ed25519.
  // signature is the raw bytes (already decoded from the metadata's hex).
  // An RSA key under kMinimumRsaBits is kBadKey.
  virtual SignatureVerdict Verify(std::string_view key_type, std::string_view scheme,
                                  std::string_view public_key, std::string_view message,
                                  std::string_view signature) const = 0;

  // Which key public_key is, by what it decodes to rather than how it is
  // written (key_identity.h gives the forms): the same key spelt two ways
  // (hex digits in other case, PEM with other line breaks, an EC point
  // compressed or not) has one identity, two keys never share one. Nothing
  // where Verify would answer kBadKey or kUnsupported.
  virtual std::optional<std::string> KeyIdentity(std::string_view key_type, std::string_view scheme,
                                                 std::string_view public_key) const = 0;
};

}  // namespace tess::tuf
