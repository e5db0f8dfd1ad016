/*
 * Implements SignatureCheck with OpenSSL: streamed SHA-256, the identity of a public key, and
 * signature verification. KindOf maps a keytype and scheme pair to one of four kinds, and ReadKey
 * parses and checks the key for that kind; KeyIdentity and Verify both take these two steps first,
 * so an unknown pair or unreadable key fails before any other OpenSSL work. Small deleters wrap
 * OpenSSL objects in unique_ptr so every exit path frees them.
 */
#include "openssl_signature_check.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <optional>
#include <string>

#include "key_identity.h"
#include "metadata.h"

namespace tess::tuf {
namespace {

struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

// One digest context per stream: Add may be called any number of times, then Finish writes the
// 32-byte SHA-256.
class OpenSslSha256 : public Sha256Stream {
 public:
  OpenSslSha256() : ctx_(EVP_MD_CTX_new()) { EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr); }
  void Add(const void* data, std::size_t size) override { EVP_DigestUpdate(ctx_.get(), data, size); }
  Sha256Digest Finish() override {
    Sha256Digest digest{};
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx_.get(), digest.data(), &n);
    return digest;
  }

 private:
  MdCtx ctx_;
};

Pkey ReadPemPublicKey(std::string_view pem) {
  // Text over 64 KiB is refused before OpenSSL sees it, which also keeps the size within the int
  // that BIO_new_mem_buf takes.
  if (pem.size() > 64 * 1024) return nullptr;
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  if (!bio) return nullptr;
  // The read-only BIO reads the caller's memory in place; the key it yields stands on its own, so
  // the BIO is freed at once.
  Pkey key(PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr));
  BIO_free(bio);
  return key;
}

enum class Kind { kEcdsaP256, kRsaPss, kRsaPkcs1, kEd25519, kNone };

Kind KindOf(std::string_view key_type, std::string_view scheme) {
  // Both "ecdsa" and "ecdsa-sha2-nistp256" key types are accepted, but only with scheme
  // "ecdsa-sha2-nistp256"; a mismatched pair such as "rsa" with "ed25519" is kNone.
  if ((key_type == "ecdsa" || key_type == "ecdsa-sha2-nistp256") && scheme == "ecdsa-sha2-nistp256") {
    return Kind::kEcdsaP256;
  }
  if (key_type == "rsa" && scheme == "rsassa-pss-sha256") return Kind::kRsaPss;
  if (key_type == "rsa" && scheme == "rsa-pkcs1v15-sha256") return Kind::kRsaPkcs1;
  if (key_type == "ed25519" && scheme == "ed25519") return Kind::kEd25519;
  return Kind::kNone;
}

struct BnFree {
  void operator()(BIGNUM* p) const { BN_free(p); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

// The key as OpenSSL reads it for the kind: Ed25519 from 64 hex digits, the
// others from PEM SubjectPublicKeyInfo, a P-256 point or an RSA key of at
// least kMinimumRsaBits. Empty for anything else.
Pkey ReadKey(Kind kind, std::string_view public_key) {
  if (kind == Kind::kEd25519) {
    // An Ed25519 key must be exactly 64 hex digits, that is 32 raw bytes; other lengths are
    // refused before decoding.
    auto raw = public_key.size() == 64 ? FromHex(public_key) : std::nullopt;
    if (!raw) return nullptr;
    return Pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                            reinterpret_cast<const unsigned char*>(raw->data()), raw->size()));
  }
  Pkey key = ReadPemPublicKey(public_key);
  if (!key) return nullptr;
  if (kind == Kind::kEcdsaP256) {
    char group[64] = {};
    std::size_t n = 0;
    // OpenSSL names the P-256 group "prime256v1"; an EC key on any other curve is refused.
    if (!EVP_PKEY_is_a(key.get(), "EC") ||
        !EVP_PKEY_get_utf8_string_param(key.get(), OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group, &n) ||
        std::string(group) != "prime256v1") {
      return nullptr;
    }
    return key;
  }
  // Every kind left here is one of the RSA kinds, so the key must be RSA and at least
  // kMinimumRsaBits long.
  if (!EVP_PKEY_is_a(key.get(), "RSA") || EVP_PKEY_get_bits(key.get()) < static_cast<int>(kMinimumRsaBits)) {
    return nullptr;
  }
  return key;
}

// A number of the key (OSSL_PKEY_PARAM_*), big-endian, left-padded to
// `width` bytes when width is not 0; nothing when the key has no such number
// or it is wider.
std::optional<std::string> KeyNumber(const EVP_PKEY* key, const char* name, int width = 0) {
  BIGNUM* raw = nullptr;
  if (!EVP_PKEY_get_bn_param(key, name, &raw)) return std::nullopt;
  Bn number(raw);
  // With width 32, an EC coordinate whose top byte is zero (31 significant bytes) is padded to 32;
  // BN_bn2binpad fails when the number needs more than `width` bytes.
  const int size = width ? width : BN_num_bytes(number.get());
  std::string out(static_cast<std::size_t>(size), '\0');
  if (BN_bn2binpad(number.get(), reinterpret_cast<unsigned char*>(out.data()), size) != size) return std::nullopt;
  return out;
}

class OpenSslSignatureCheck : public SignatureCheck {
 public:
  std::unique_ptr<Sha256Stream> NewSha256() const override { return std::make_unique<OpenSslSha256>(); }

  std::optional<std::string> KeyIdentity(std::string_view key_type, std::string_view scheme,
                                         std::string_view public_key) const override {
    const Kind kind = KindOf(key_type, scheme);
    if (kind == Kind::kNone) return std::nullopt;
    const Pkey key = ReadKey(kind, public_key);
    if (!key) return std::nullopt;
    if (kind == Kind::kEd25519) {
      unsigned char raw[32];
      std::size_t size = sizeof raw;
      // The raw key must fill exactly 32 bytes before Ed25519KeyIdentity takes it.
      if (!EVP_PKEY_get_raw_public_key(key.get(), raw, &size) || size != sizeof raw) return std::nullopt;
      return Ed25519KeyIdentity(raw);
    }
    if (kind == Kind::kEcdsaP256) {
      // The affine coordinates, whichever point form the PEM carried.
      auto x = KeyNumber(key.get(), OSSL_PKEY_PARAM_EC_PUB_X, 32);
      auto y = KeyNumber(key.get(), OSSL_PKEY_PARAM_EC_PUB_Y, 32);
      if (!x || !y) return std::nullopt;
      return EcdsaP256KeyIdentity(*x, *y);
    }
    // RSA modulus and exponent go to RsaKeyIdentity at their minimal big-endian width, with no
    // padding.
    auto n = KeyNumber(key.get(), OSSL_PKEY_PARAM_RSA_N);
    auto e = KeyNumber(key.get(), OSSL_PKEY_PARAM_RSA_E);
    if (!n || !e) return std::nullopt;
    return RsaKeyIdentity(*n, *e);
  }

  SignatureVerdict Verify(std::string_view key_type, std::string_view scheme, std::string_view public_key,
                          std::string_view message, std::string_view signature) const override {
    const Kind kind = KindOf(key_type, scheme);
    // The verdicts keep causes apart: kUnsupported for an unknown pair, kBadKey for an unreadable
    // key or a context that cannot be set up, kBad for a signature that does not verify.
    if (kind == Kind::kNone) return SignatureVerdict::kUnsupported;
    const Pkey key = ReadKey(kind, public_key);
    if (!key) return SignatureVerdict::kBadKey;

    MdCtx ctx(EVP_MD_CTX_new());
    EVP_PKEY_CTX* pctx = nullptr;
    // Ed25519 hashes the message itself, so it takes no digest; every other kind verifies over
    // SHA-256.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), &pctx, kind == Kind::kEd25519 ? nullptr : EVP_sha256(), nullptr,
                                     key.get()) != 1) {
      return SignatureVerdict::kBadKey;
    }
    if (kind == Kind::kRsaPss) {
      // PSS with the salt length equal to the digest length (32 bytes for SHA-256), the same
      // settings OpenSslSigner signs with.
      if (EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PSS_PADDING) != 1 ||
          EVP_PKEY_CTX_set_rsa_pss_saltlen(pctx, RSA_PSS_SALTLEN_DIGEST) != 1) {
        return SignatureVerdict::kBadKey;
      }
    } else if (kind == Kind::kRsaPkcs1) {
      if (EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) != 1) return SignatureVerdict::kBadKey;
    }
    // The one-shot call is needed for Ed25519, which cannot be fed in parts; any result other than
    // 1, including an error, counts as a bad signature.
    const int result = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                                        signature.size(), reinterpret_cast<const unsigned char*>(message.data()),
                                        message.size());
    return result == 1 ? SignatureVerdict::kGood : SignatureVerdict::kBad;
  }
};

}  // namespace

std::unique_ptr<SignatureCheck> NewOpenSslSignatureCheck() { return std::make_unique<OpenSslSignatureCheck>(); }

}  // namespace tess::tuf
