// The cryptography tuftool verifies with: OpenSSL natively
// (tool_signature_check_openssl.cpp), Windows CNG on Windows
// (tool_signature_check_cng.cpp, with Ed25519 beside CNG), as the engine
// does.
#pragma once
#include <memory>

#include "signature_check.h"

namespace tess::tuftool {

std::unique_ptr<tess::tuf::SignatureCheck> NewToolSignatureCheck();

}  // namespace tess::tuftool
