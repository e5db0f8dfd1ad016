// Whether a role's metadata carries enough good signatures: the threshold is
// met by distinct keys of the role, each counted once however many
// signatures name it. A key whose listed id is not its own, of a type or
// scheme this build does not verify, or that cannot be read, counts for
// nothing. No Windows API: builds and runs natively.
#pragma once
#include <map>
#include <string>

#include "metadata.h"
#include "signature_check.h"

namespace tess::tuf {

// True when at least role.threshold distinct keys among role.keyids (looked
// up in `keys`) signed envelope.signed_bytes. Otherwise false with `reason`
// ("has 1 good signature of the 2 needed", followed by "(this build cannot
// verify ed25519 signatures)" when keys of schemes it cannot verify signed).
bool ThresholdMet(const Envelope& envelope, const std::map<std::string, PublicKey>& keys, const RoleKeys& role,
                  const SignatureCheck& crypto, std::string& reason);

}  // namespace tess::tuf
