// Keys made and used through OpenSSL, for the native build (the publisher
// and the tests).
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "signer.h"

namespace tess::tuf {

enum class KeyKind { kEcdsaP256, kRsaPss, kRsaPkcs1, kEd25519 };

// A new key pair of the kind (RSA of `rsa_bits`); nothing if OpenSSL fails.
// With `private_pem`, it also receives the private key as unencrypted PKCS#8
// PEM, which LoadOpenSslSigner reads back.
std::unique_ptr<Signer> GenerateOpenSslSigner(KeyKind kind, int rsa_bits = 2048,
                                              std::string* private_pem = nullptr);

// The signer of an unencrypted private key in PEM: a P-256 key signs as
// "ecdsa-sha2-nistp256", an RSA key as "rsassa-pss-sha256" and an Ed25519 key
// as "ed25519". Nothing for anything else, with `reason` saying what is wrong
// in words of its own (it never quotes the text, which may be a secret).
std::unique_ptr<Signer> LoadOpenSslSigner(std::string_view private_pem, std::string& reason);

}  // namespace tess::tuf
