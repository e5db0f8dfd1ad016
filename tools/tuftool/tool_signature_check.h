// The cryptography tuftool verifies with: OpenSSL natively
// (tool_signature_check_openssl.cpp), Windows CNG on Windows
// (tool_signature_check_cng.cpp), as the engine does. CNG verifies no
// Ed25519; its checks answer kUnsupported for such keys.
#pragma once
#include <memory>

#include "signature_check.h"

namespace tess::tuftool {

std::unique_ptr<tess::tuf::SignatureCheck> NewToolSignatureCheck();

}  // namespace tess::tuftool
