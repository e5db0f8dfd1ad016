#include "openssl_signature_check.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <string>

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
  if (pem.size() > 64 * 1024) return nullptr;
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  if (!bio) return nullptr;
  Pkey key(PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr));
  BIO_free(bio);
  return key;
}

enum class Kind { kEcdsaP256, kRsaPss, kRsaPkcs1, kEd25519, kNone };

Kind KindOf(std::string_view key_type, std::string_view scheme) {
  if ((key_type == "ecdsa" || key_type == "ecdsa-sha2-nistp256") && scheme == "ecdsa-sha2-nistp256") {
    return Kind::kEcdsaP256;
  }
  if (key_type == "rsa" && scheme == "rsassa-pss-sha256") return Kind::kRsaPss;
  if (key_type == "rsa" && scheme == "rsa-pkcs1v15-sha256") return Kind::kRsaPkcs1;
  if (key_type == "ed25519" && scheme == "ed25519") return Kind::kEd25519;
  return Kind::kNone;
}

class OpenSslSignatureCheck : public SignatureCheck {
 public:
  std::unique_ptr<Sha256Stream> NewSha256() const override { return std::make_unique<OpenSslSha256>(); }

  SignatureVerdict Verify(std::string_view key_type, std::string_view scheme, std::string_view public_key,
                          std::string_view message, std::string_view signature) const override {
    const Kind kind = KindOf(key_type, scheme);
    if (kind == Kind::kNone) return SignatureVerdict::kUnsupported;
    Pkey key;
    if (kind == Kind::kEd25519) {
      auto raw = public_key.size() == 64 ? FromHex(public_key) : std::nullopt;
      if (!raw) return SignatureVerdict::kBadKey;
      key.reset(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                            reinterpret_cast<const unsigned char*>(raw->data()), raw->size()));
    } else {
      key = ReadPemPublicKey(public_key);
      if (key && kind == Kind::kEcdsaP256) {
        char group[64] = {};
        std::size_t n = 0;
        if (!EVP_PKEY_is_a(key.get(), "EC") ||
            !EVP_PKEY_get_utf8_string_param(key.get(), "group", group, sizeof group, &n) ||
            std::string(group) != "prime256v1") {
          key.reset();
        }
      } else if (key && !(EVP_PKEY_is_a(key.get(), "RSA") && EVP_PKEY_get_bits(key.get()) >= 2048)) {
        key.reset();
      }
    }
    if (!key) return SignatureVerdict::kBadKey;

    MdCtx ctx(EVP_MD_CTX_new());
    EVP_PKEY_CTX* pctx = nullptr;
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), &pctx, kind == Kind::kEd25519 ? nullptr : EVP_sha256(), nullptr,
                                     key.get()) != 1) {
      return SignatureVerdict::kBadKey;
    }
    if (kind == Kind::kRsaPss) {
      if (EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PSS_PADDING) != 1 ||
          EVP_PKEY_CTX_set_rsa_pss_saltlen(pctx, RSA_PSS_SALTLEN_DIGEST) != 1) {
        return SignatureVerdict::kBadKey;
      }
    } else if (kind == Kind::kRsaPkcs1) {
      if (EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) != 1) return SignatureVerdict::kBadKey;
    }
    const int result = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                                        signature.size(), reinterpret_cast<const unsigned char*>(message.data()),
                                        message.size());
    return result == 1 ? SignatureVerdict::kGood : SignatureVerdict::kBad;
  }
};

}  // namespace

std::unique_ptr<SignatureCheck> NewOpenSslSignatureCheck() { return std::make_unique<OpenSslSignatureCheck>(); }

}  // namespace tess::tuf
