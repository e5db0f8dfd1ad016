/*
 * Returns one verifier for the whole process, a CNG checker on Windows and an OpenSSL one
 * elsewhere, built on the first call.
 */
#include "platform_crypto.h"

#include <memory>

#ifdef _WIN32
#include "cng_signature_check.h"
#else
#include "openssl_signature_check.h"
#endif

namespace tess::tuf::testing {

const SignatureCheck& PlatformCrypto() {
#ifdef _WIN32
  static const CngSignatureCheck crypto;
  return crypto;
#else
  static const std::unique_ptr<SignatureCheck> crypto = NewOpenSslSignatureCheck();
  return *crypto;
#endif
}

}  // namespace tess::tuf::testing
