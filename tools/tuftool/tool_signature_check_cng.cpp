/*
 * Builds the tool's signature checker on Windows CNG, handing ownership to the caller.
 */
#include "cng_signature_check.h"
#include "tool_signature_check.h"

namespace tess::tuftool {

std::unique_ptr<tess::tuf::SignatureCheck> NewToolSignatureCheck() {
  return std::make_unique<tess::tuf::CngSignatureCheck>();
}

}  // namespace tess::tuftool
