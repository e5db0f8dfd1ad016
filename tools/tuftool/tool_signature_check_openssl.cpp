/*
 * Supplies the tool's signature checker by forwarding to the OpenSSL checker the tuf library
 * builds.
 */
#include "openssl_signature_check.h"
#include "tool_signature_check.h"

namespace tess::tuftool {

std::unique_ptr<tess::tuf::SignatureCheck> NewToolSignatureCheck() { return tess::tuf::NewOpenSslSignatureCheck(); }

}  // namespace tess::tuftool
