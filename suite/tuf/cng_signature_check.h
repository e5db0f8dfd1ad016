// The signed-metadata checks' cryptography from Windows itself (CNG): SHA-256,
// ECDSA P-256 and RSA of at least kMinimumRsaBits (PSS and PKCS#1 v1.5, both
// over SHA-256), with public keys read from PEM SubjectPublicKeyInfo by
// crypt32. CNG has no Ed25519: ed25519_signature.h verifies those.
#pragma once
#include <memory>

#include "signature_check.h"

namespace tess::tuf {

class CngSignatureCheck final : public SignatureCheck {
 public:
  CngSignatureCheck();
  ~CngSignatureCheck() override;
  CngSignatureCheck(const CngSignatureCheck&) = delete;
  CngSignatureCheck& operator=(const CngSignatureCheck&) = delete;

  // A stream whose provider failed to open or hash yields the all-zero
  // digest, which matches no real file's.
  std::unique_ptr<Sha256Stream> NewSha256() const override;
  SignatureVerdict Verify(std::string_view key_type, std::string_view scheme,
                          std::string_view public_key, std::string_view message,
                          std::string_view signature) const override;
  // ECDSA and RSA keys by the numbers CNG exports from the imported key.
  std::optional<std::string> KeyIdentity(std::string_view key_type, std::string_view scheme,
                                         std::string_view public_key) const override;

 // The SHA-256 provider, opened once and kept by every stream made from it.
  struct Provider;

 private:
  std::shared_ptr<Provider> sha256_;
};

}  // namespace tess::tuf
