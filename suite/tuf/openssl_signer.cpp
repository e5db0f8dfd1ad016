#include "openssl_signer.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include "metadata.h"

namespace tess::tuf {
namespace {

class OpenSslSigner : public Signer {
 public:
  OpenSslSigner(KeyKind kind, EVP_PKEY* key) : kind_(kind), key_(key) {}
  ~OpenSslSigner() override { EVP_PKEY_free(key_); }
  OpenSslSigner(const OpenSslSigner&) = delete;
  OpenSslSigner& operator=(const OpenSslSigner&) = delete;

  nlohmann::json PublicKeyObject() const override {
    std::string keytype, scheme, value;
    switch (kind_) {
      case KeyKind::kEcdsaP256:
        keytype = "ecdsa", scheme = "ecdsa-sha2-nistp256", value = PublicPem();
        break;
      case KeyKind::kRsaPss:
        keytype = "rsa", scheme = "rsassa-pss-sha256", value = PublicPem();
        break;
      case KeyKind::kRsaPkcs1:
        keytype = "rsa", scheme = "rsa-pkcs1v15-sha256", value = PublicPem();
        break;
      case KeyKind::kEd25519: {
        unsigned char raw[32];
        std::size_t n = sizeof raw;
        if (EVP_PKEY_get_raw_public_key(key_, raw, &n) == 1) {
          value = ToHex(std::string_view(reinterpret_cast<const char*>(raw), n));
        }
        keytype = "ed25519", scheme = "ed25519";
        break;
      }
    }
    return {{"keytype", keytype}, {"scheme", scheme}, {"keyval", {{"public", value}}}};
  }

  std::string Sign(std::string_view message) const override {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_PKEY_CTX* pctx = nullptr;
    std::string out;
    std::size_t size = 0;
    bool ok = ctx && EVP_DigestSignInit(ctx, &pctx, kind_ == KeyKind::kEd25519 ? nullptr : EVP_sha256(), nullptr,
                                        key_) == 1;
    if (ok && kind_ == KeyKind::kRsaPss) {
      ok = EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PSS_PADDING) == 1 &&
           EVP_PKEY_CTX_set_rsa_pss_saltlen(pctx, RSA_PSS_SALTLEN_DIGEST) == 1;
    } else if (ok && kind_ == KeyKind::kRsaPkcs1) {
      ok = EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) == 1;
    }
    const auto* data = reinterpret_cast<const unsigned char*>(message.data());
    ok = ok && EVP_DigestSign(ctx, nullptr, &size, data, message.size()) == 1;
    if (ok) {
      out.resize(size);
      ok = EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(out.data()), &size, data, message.size()) == 1;
      out.resize(ok ? size : 0);
    }
    EVP_MD_CTX_free(ctx);
    return out;
  }

 private:
  std::string PublicPem() const {
    BIO* bio = BIO_new(BIO_s_mem());
    std::string pem;
    if (bio && PEM_write_bio_PUBKEY(bio, key_) == 1) {
      char* data = nullptr;
      const long n = BIO_get_mem_data(bio, &data);
      pem.assign(data, static_cast<std::size_t>(n));
    }
    BIO_free(bio);
    return pem;
  }

  KeyKind kind_;
  EVP_PKEY* key_;
};

}  // namespace

std::unique_ptr<Signer> GenerateOpenSslSigner(KeyKind kind) {
  EVP_PKEY* key = nullptr;
  switch (kind) {
    case KeyKind::kEcdsaP256:
      key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
      break;
    case KeyKind::kRsaPss:
    case KeyKind::kRsaPkcs1:
      key = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<std::size_t>(2048));
      break;
    case KeyKind::kEd25519:
      key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
      break;
  }
  if (!key) return nullptr;
  return std::make_unique<OpenSslSigner>(kind, key);
}

}  // namespace tess::tuf
