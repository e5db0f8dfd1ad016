// SHA-256 and signature verification through OpenSSL, for the native build
// (the publisher and the tests): ECDSA P-256, RSA-PSS and PKCS#1 v1.5 with
// SHA-256 (keys of at least kMinimumRsaBits), Ed25519.
#pragma once
#include <memory>

#include "signature_check.h"

namespace tess::tuf {

std::unique_ptr<SignatureCheck> NewOpenSslSignatureCheck();

}  // namespace tess::tuf
