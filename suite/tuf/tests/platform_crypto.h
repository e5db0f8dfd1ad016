// The cryptography each build verifies with (OpenSSL natively, CNG on
// Windows), for the tests that run in both builds.
#pragma once
#include "signature_check.h"

namespace tess::tuf::testing {

const SignatureCheck& PlatformCrypto();

}  // namespace tess::tuf::testing
