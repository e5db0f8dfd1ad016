/*
 * Holds an OpenSSL private key as a Signer: it writes the public key object that metadata lists
 * and signs messages with the padding its kind calls for. Keys come from GenerateOpenSslSigner,
 * which makes a fresh pair and can hand out its PEM, or from LoadOpenSslSigner, which reads an
 * unencrypted PEM and chooses the kind from the key. The signer owns its EVP_PKEY and frees it
 * when destroyed; copying is deleted so one key is never freed twice.
 */
#include "openssl_signer.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include "metadata.h"

namespace tess::tuf {
namespace {

class OpenSslSigner : public Signer {
 public:
  // Takes ownership of `key`: the destructor frees it.
  OpenSslSigner(KeyKind kind, EVP_PKEY* key) : kind_(kind), key_(key) {}
  ~OpenSslSigner() override { EVP_PKEY_free(key_); }
  OpenSslSigner(const OpenSslSigner&) = delete;
  OpenSslSigner& operator=(const OpenSslSigner&) = delete;

  nlohmann::json PublicKeyObject() const override {
    std::string keytype, scheme, value;
    switch (kind_) {
      case KeyKind::kEcdsaP256:
        // EC and RSA public values are PEM SubjectPublicKeyInfo, the form ReadPemPublicKey on the
        // verifying side reads.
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
        // An Ed25519 public value is the 32 raw bytes as 64 lower-case hex digits; if OpenSSL
        // cannot give them, the value stays empty.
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
    // Ed25519 signs the message whole, so it gets no digest; the other kinds sign over SHA-256.
    bool ok = ctx && EVP_DigestSignInit(ctx, &pctx, kind_ == KeyKind::kEd25519 ? nullptr : EVP_sha256(), nullptr,
                                        key_) == 1;
    if (ok && kind_ == KeyKind::kRsaPss) {
      ok = EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PSS_PADDING) == 1 &&
           EVP_PKEY_CTX_set_rsa_pss_saltlen(pctx, RSA_PSS_SALTLEN_DIGEST) == 1;
    } else if (ok && kind_ == KeyKind::kRsaPkcs1) {
      ok = EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) == 1;
    }
    const auto* data = reinterpret_cast<const unsigned char*>(message.data());
    // The first call, with no buffer, gives an upper bound on the size; the second signs, and
    // `size` then holds the real length, which for ECDSA may be shorter.
    ok = ok && EVP_DigestSign(ctx, nullptr, &size, data, message.size()) == 1;
    if (ok) {
      out.resize(size);
      ok = EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(out.data()), &size, data, message.size()) == 1;
      // On failure the output is cut to nothing, so an empty result means no signature.
      out.resize(ok ? size : 0);
    }
    EVP_MD_CTX_free(ctx);
    return out;
  }

 private:
  // BIO_get_mem_data points into the BIO's own memory, so the PEM is copied out before BIO_free.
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

std::string PrivatePem(EVP_PKEY* key) {
  BIO* bio = BIO_new(BIO_s_mem());
  std::string pem;
  // No cipher and no pass phrase: the key is written unencrypted, as LoadOpenSslSigner requires.
  if (bio && PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr) == 1) {
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    pem.assign(data, static_cast<std::size_t>(n));
  }
  BIO_free(bio);
  return pem;
}

// Refuses a pass phrase prompt: an encrypted key is not read.
int NoPassphrase(char*, int, int, void*) { return 0; }

}  // namespace

std::unique_ptr<Signer> GenerateOpenSslSigner(KeyKind kind, int rsa_bits, std::string* private_pem) {
  EVP_PKEY* key = nullptr;
  switch (kind) {
    case KeyKind::kEcdsaP256:
      key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
      break;
    case KeyKind::kRsaPss:
    case KeyKind::kRsaPkcs1:
      // Both RSA kinds make the same sort of key; the kind decides only the padding used when
      // signing.
      key = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<std::size_t>(rsa_bits));
      break;
    case KeyKind::kEd25519:
      key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
      break;
  }
  if (!key) return nullptr;
  // When the PEM was asked for but cannot be written, the key is freed and nothing returned, so a
  // caller never holds a signer whose private key it lacks.
  if (private_pem) {
    *private_pem = PrivatePem(key);
    if (private_pem->empty()) {
      EVP_PKEY_free(key);
      return nullptr;
    }
  }
  return std::make_unique<OpenSslSigner>(kind, key);
}

std::unique_ptr<Signer> LoadOpenSslSigner(std::string_view private_pem, std::string& reason) {
  BIO* bio = BIO_new_mem_buf(private_pem.data(), static_cast<int>(private_pem.size()));
  // NoPassphrase makes an encrypted key fail to read instead of prompting.
  EVP_PKEY* key = bio ? PEM_read_bio_PrivateKey(bio, nullptr, NoPassphrase, nullptr) : nullptr;
  BIO_free(bio);
  // OpenSSL's queued errors may describe the text; none of them is passed on.
  ERR_clear_error();
  if (!key) {
    reason = "not an unencrypted private key in PEM form";
    return nullptr;
  }
  KeyKind kind;
  if (EVP_PKEY_is_a(key, "ED25519")) {
    kind = KeyKind::kEd25519;
  } else if (EVP_PKEY_is_a(key, "RSA")) {
    // An RSA key always loads as RSA-PSS; the PKCS#1 v1.5 kind comes only from
    // GenerateOpenSslSigner.
    kind = KeyKind::kRsaPss;
  } else if (EVP_PKEY_is_a(key, "EC")) {
    char group[64] = {};
    std::size_t n = 0;
    if (EVP_PKEY_get_group_name(key, group, sizeof group, &n) != 1 ||
        (std::string_view(group) != "prime256v1" && std::string_view(group) != "P-256")) {
      EVP_PKEY_free(key);
      reason = "an elliptic-curve key that is not on P-256";
      return nullptr;
    }
    kind = KeyKind::kEcdsaP256;
  } else {
    EVP_PKEY_free(key);
    reason = "a private key of a kind that does not sign metadata (ECDSA P-256, RSA or Ed25519)";
    return nullptr;
  }
  // Ownership of `key` passes to the signer.
  return std::make_unique<OpenSslSigner>(kind, key);
}

}  // namespace tess::tuf
