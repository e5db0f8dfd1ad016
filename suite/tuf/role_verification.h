// Whether a role's metadata carries enough good signatures: the threshold is
// met by distinct keys of the role, each counted once however many ids list
// it (keys are told apart by what they decode to, not by how they are
// written). Metadata with two signatures under one key id meets no
// threshold. A key whose listed id is not its own, of a type or scheme this
// build does not verify, or that cannot be read, counts for nothing. No
// Windows API: builds and runs natively.
#pragma once
#include <map>
#include <string>

#include "metadata.h"
#include "signature_check.h"

namespace tess::tuf {

// True when at least role.threshold distinct keys among role.keyids (looked
// up in `keys`) signed envelope.signed_bytes. Otherwise false with `reason`:
// "has more than one signature under the key id ID" (ID shown when it is
// plain letters and digits, else "other"), or "has 1 good signature of the 2
// needed", followed by "(this build cannot verify dsa-sha256 signatures)"
// when keys of schemes it cannot verify signed.
bool ThresholdMet(const Envelope& envelope, const std::map<std::string, PublicKey>& keys, const RoleKeys& role,
                  const SignatureCheck& crypto, std::string& reason);

}  // namespace tess::tuf
