// Keys made and used through OpenSSL, for the native build (the publisher
// and the tests).
#pragma once
#include <memory>
#include <string>

#include "signer.h"

namespace tess::tuf {

enum class KeyKind { kEcdsaP256, kRsaPss, kRsaPkcs1, kEd25519 };

// A new key pair of the kind; nothing if OpenSSL fails.
std::unique_ptr<Signer> GenerateOpenSslSigner(KeyKind kind);

}  // namespace tess::tuf
