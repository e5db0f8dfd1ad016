#include "cng_signature_check.h"

#include <windows.h>
// After windows.h: bcrypt.h and wincrypt.h take its types.
#include <bcrypt.h>
#include <wincrypt.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "ecdsa_der_signature.h"
#include "ed25519_signature.h"
#include "key_identity.h"
#include "scoped_handle.h"

namespace tess::tuf {
namespace {

struct AlgorithmTraits {
  using Handle = BCRYPT_ALG_HANDLE;
  static Handle Empty() { return nullptr; }
  static void Close(Handle h) { BCryptCloseAlgorithmProvider(h, 0); }
};
struct HashTraits {
  using Handle = BCRYPT_HASH_HANDLE;
  static Handle Empty() { return nullptr; }
  static void Close(Handle h) { BCryptDestroyHash(h); }
};
struct KeyTraits {
  using Handle = BCRYPT_KEY_HANDLE;
  static Handle Empty() { return nullptr; }
  static void Close(Handle h) { BCryptDestroyKey(h); }
};
// What CryptDecodeObjectEx allocates with CRYPT_DECODE_ALLOC_FLAG.
struct LocalMemoryTraits {
  using Handle = void*;
  static Handle Empty() { return nullptr; }
  static void Close(Handle h) { LocalFree(h); }
};
using ScopedAlgorithm = Scoped<AlgorithmTraits>;
using ScopedHash = Scoped<HashTraits>;
using ScopedKey = Scoped<KeyTraits>;
using ScopedLocalMemory = Scoped<LocalMemoryTraits>;

// STATUS_NOT_SUPPORTED (ntstatus.h would clash with winnt.h's definitions).
constexpr NTSTATUS kStatusNotSupported = static_cast<NTSTATUS>(0xC00000BBUL);

constexpr std::size_t kP256FieldSize = 32;
constexpr ULONG kSha256Size = 32;
// A PEM public key is a few hundred characters even for RSA-4096; far more is
// not a key.
constexpr std::size_t kLongestPem = 16 * 1024;
// An RSA signature is as long as the modulus: 2,048 bytes for RSA-16384.
constexpr std::size_t kLongestRsaSignature = 2048;

// Ed25519 is not CNG's: ed25519_signature.h verifies it.
enum class Algorithm { kEcdsaP256, kRsaPss, kRsaPkcs1, kEd25519 };

// The key type and scheme pairs the metadata may name, and what this backend
// does with each; any other pair is not verified here.
struct SchemeRow {
  std::string_view key_type;
  std::string_view scheme;
  Algorithm algorithm;
};
constexpr SchemeRow kSchemes[] = {
    {"ecdsa", "ecdsa-sha2-nistp256", Algorithm::kEcdsaP256},
    {"ecdsa-sha2-nistp256", "ecdsa-sha2-nistp256", Algorithm::kEcdsaP256},
    {"rsa", "rsassa-pss-sha256", Algorithm::kRsaPss},
    {"rsa", "rsa-pkcs1v15-sha256", Algorithm::kRsaPkcs1},
    {"ed25519", "ed25519", Algorithm::kEd25519},
};

std::optional<Algorithm> AlgorithmOf(std::string_view key_type, std::string_view scheme) {
  for (const SchemeRow& row : kSchemes) {
    if (row.key_type == key_type && row.scheme == scheme) return row.algorithm;
  }
  return std::nullopt;
}

// SHA-256 into a CNG hash object, fed in pieces a ULONG can count.
bool HashInto(BCRYPT_HASH_HANDLE hash, const void* data, std::size_t size) {
  auto* bytes = static_cast<const UCHAR*>(data);
  while (size > 0) {
    ULONG piece = static_cast<ULONG>(std::min<std::size_t>(size, ULONG_MAX));
    if (!BCRYPT_SUCCESS(BCryptHashData(hash, const_cast<UCHAR*>(bytes), piece, 0))) return false;
    bytes += piece;
    size -= piece;
  }
  return true;
}

// The body between "-----BEGIN PUBLIC KEY-----" and "-----END PUBLIC KEY-----"
// (whitespace around them allowed), decoded from base64.
std::optional<std::vector<BYTE>> PemPublicKeyDer(std::string_view pem) {
  constexpr std::string_view kBegin = "-----BEGIN PUBLIC KEY-----";
  constexpr std::string_view kEnd = "-----END PUBLIC KEY-----";
  constexpr std::string_view kSpace = " \t\r\n";
  if (pem.size() > kLongestPem) return std::nullopt;
  std::size_t first = pem.find_first_not_of(kSpace);
  std::size_t last = pem.find_last_not_of(kSpace);
  if (first == std::string_view::npos) return std::nullopt;
  pem = pem.substr(first, last - first + 1);
  if (pem.size() < kBegin.size() + kEnd.size() || pem.substr(0, kBegin.size()) != kBegin ||
      pem.substr(pem.size() - kEnd.size()) != kEnd)
    return std::nullopt;
  std::string_view body = pem.substr(kBegin.size(), pem.size() - kBegin.size() - kEnd.size());
  // Base64 and line breaks only: no headers, no second PEM block inside.
  constexpr std::string_view kBase64 =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/= \t\r\n";
  if (body.find_first_not_of(kSpace) == std::string_view::npos ||
      body.find_first_not_of(kBase64) != std::string_view::npos)
    return std::nullopt;
  DWORD size = 0;
  auto length = static_cast<DWORD>(body.size());
  if (!CryptStringToBinaryA(body.data(), length, CRYPT_STRING_BASE64, nullptr, &size, nullptr,
                            nullptr) ||
      size == 0)
    return std::nullopt;
  std::vector<BYTE> der(size);
  if (!CryptStringToBinaryA(body.data(), length, CRYPT_STRING_BASE64, der.data(), &size, nullptr,
                            nullptr))
    return std::nullopt;
  der.resize(size);
  return der;
}

// The SubjectPublicKeyInfo's algorithm is the one the metadata names: an EC
// key on P-256 for ECDSA, an RSA key for both RSA schemes.
bool AlgorithmMatches(const CERT_PUBLIC_KEY_INFO& info, Algorithm algorithm) {
  const char* oid = info.Algorithm.pszObjId;
  if (!oid) return false;
  if (algorithm != Algorithm::kEcdsaP256) return std::strcmp(oid, szOID_RSA_RSA) == 0;
  if (std::strcmp(oid, szOID_ECC_PUBLIC_KEY) != 0) return false;
  // The parameters are the curve's OID, 1.2.840.10045.3.1.7, in DER.
  static constexpr BYTE kP256[] = {0x06, 0x08, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x03, 0x01, 0x07};
  const CRYPT_OBJID_BLOB& params = info.Algorithm.Parameters;
  return params.cbData == sizeof(kP256) && std::memcmp(params.pbData, kP256, sizeof(kP256)) == 0;
}

// The public key as a CNG key of the algorithm's family, or an empty handle.
ScopedKey ImportPublicKey(std::string_view pem, Algorithm algorithm) {
  ScopedKey key;
  std::optional<std::vector<BYTE>> der = PemPublicKeyDer(pem);
  if (!der) return key;
  ScopedLocalMemory decoded;
  DWORD size = 0;
  if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, der->data(),
                           static_cast<DWORD>(der->size()), CRYPT_DECODE_ALLOC_FLAG, nullptr,
                           decoded.receive(), &size))
    return key;
  auto* info = static_cast<CERT_PUBLIC_KEY_INFO*>(decoded.get());
  if (!AlgorithmMatches(*info, algorithm)) return key;
  if (!CryptImportPublicKeyInfoEx2(X509_ASN_ENCODING, info, 0, nullptr, key.receive())) key.reset();
  return key;
}

// The number of significant bits of a big-endian unsigned number.
std::size_t BitLength(std::string_view big_endian) {
  while (!big_endian.empty() && big_endian.front() == '\0') big_endian.remove_prefix(1);
  if (big_endian.empty()) return 0;
  std::size_t bits = 8 * big_endian.size();
  for (auto top = static_cast<std::uint8_t>(big_endian.front()); !(top & 0x80);
       top = static_cast<std::uint8_t>(top << 1))
    --bits;
  return bits;
}

// The key's public numbers as CNG holds them (an ECC or RSA public blob).
std::optional<std::vector<BYTE>> ExportPublicBlob(BCRYPT_KEY_HANDLE key, const wchar_t* type) {
  ULONG size = 0;
  if (!BCRYPT_SUCCESS(BCryptExportKey(key, nullptr, type, nullptr, 0, &size, 0)) || size == 0)
    return std::nullopt;
  std::vector<BYTE> blob(size);
  if (!BCRYPT_SUCCESS(BCryptExportKey(key, nullptr, type, blob.data(), size, &size, 0))) return std::nullopt;
  blob.resize(size);
  return blob;
}

std::string_view Bytes(const std::vector<BYTE>& blob, std::size_t at, std::size_t size) {
  return {reinterpret_cast<const char*>(blob.data()) + at, size};
}

// A key this backend verifies with: the CNG key and what it decodes to.
struct ReadKey {
  ScopedKey handle;
  std::string identity;
};

// The PEM key as a CNG key with its identity, or nothing when it is not a
// key of the algorithm, or an RSA key under kMinimumRsaBits.
std::optional<ReadKey> ReadPemKey(std::string_view pem, Algorithm algorithm) {
  ReadKey key{ImportPublicKey(pem, algorithm), {}};
  if (!key.handle) return std::nullopt;
  if (algorithm == Algorithm::kEcdsaP256) {
    std::optional<std::vector<BYTE>> blob = ExportPublicBlob(key.handle.get(), BCRYPT_ECCPUBLIC_BLOB);
    constexpr std::size_t kHeader = sizeof(BCRYPT_ECCKEY_BLOB);
    if (!blob || blob->size() != kHeader + 2 * kP256FieldSize) return std::nullopt;
    BCRYPT_ECCKEY_BLOB header;
    std::memcpy(&header, blob->data(), kHeader);
    if (header.cbKey != kP256FieldSize) return std::nullopt;
    key.identity = EcdsaP256KeyIdentity(Bytes(*blob, kHeader, kP256FieldSize),
                                        Bytes(*blob, kHeader + kP256FieldSize, kP256FieldSize));
    return key;
  }
  // RSA: the header, then the public exponent and the modulus, big-endian.
  std::optional<std::vector<BYTE>> blob = ExportPublicBlob(key.handle.get(), BCRYPT_RSAPUBLIC_BLOB);
  constexpr std::size_t kHeader = sizeof(BCRYPT_RSAKEY_BLOB);
  if (!blob || blob->size() < kHeader) return std::nullopt;
  BCRYPT_RSAKEY_BLOB header;
  std::memcpy(&header, blob->data(), kHeader);
  if (blob->size() - kHeader < std::size_t{header.cbPublicExp} + header.cbModulus) return std::nullopt;
  std::string_view exponent = Bytes(*blob, kHeader, header.cbPublicExp);
  std::string_view modulus = Bytes(*blob, kHeader + header.cbPublicExp, header.cbModulus);
  // Counted from the modulus itself, as OpenSSL counts, not from the
  // header's rounded length.
  if (BitLength(modulus) < kMinimumRsaBits) return std::nullopt;
  key.identity = RsaKeyIdentity(modulus, exponent);
  return key;
}

std::optional<Sha256Digest> Sha256Of(BCRYPT_ALG_HANDLE provider, std::string_view message) {
  ScopedHash hash;
  Sha256Digest digest{};
  if (!provider || !BCRYPT_SUCCESS(BCryptCreateHash(provider, hash.receive(), nullptr, 0, nullptr, 0, 0)) ||
      !HashInto(hash.get(), message.data(), message.size()) ||
      !BCRYPT_SUCCESS(BCryptFinishHash(hash.get(), digest.data(), kSha256Size, 0)))
    return std::nullopt;
  return digest;
}

}  // namespace

struct CngSignatureCheck::Provider {
  ScopedAlgorithm handle;
};

namespace {

class CngSha256Stream final : public Sha256Stream {
 public:
  explicit CngSha256Stream(std::shared_ptr<CngSignatureCheck::Provider> provider)
      : provider_(std::move(provider)) {}
  void Add(const void* data, std::size_t size) override {
    if (failed_) return;
    if (!hash_.valid() && !Start()) return;
    if (!HashInto(hash_.get(), data, size)) failed_ = true;
  }
  Sha256Digest Finish() override {
    Sha256Digest digest{};
    if (!failed_ && (hash_.valid() || Start()) &&
        !BCRYPT_SUCCESS(BCryptFinishHash(hash_.get(), digest.data(), kSha256Size, 0)))
      digest.fill(0);
    failed_ = true;  // spent
    hash_.reset();
    return digest;
  }

 private:
  bool Start() {
    if (!provider_->handle.valid() ||
        !BCRYPT_SUCCESS(BCryptCreateHash(provider_->handle.get(), hash_.receive(), nullptr, 0,
                                         nullptr, 0, 0))) {
      failed_ = true;
      return false;
    }
    return true;
  }

  std::shared_ptr<CngSignatureCheck::Provider> provider_;
  ScopedHash hash_;
  bool failed_ = false;
};

}  // namespace

CngSignatureCheck::CngSignatureCheck() : sha256_(std::make_shared<Provider>()) {
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(sha256_->handle.receive(), BCRYPT_SHA256_ALGORITHM,
                                                  nullptr, 0)))
    sha256_->handle.reset();
}

CngSignatureCheck::~CngSignatureCheck() = default;

std::unique_ptr<Sha256Stream> CngSignatureCheck::NewSha256() const {
  return std::make_unique<CngSha256Stream>(sha256_);
}

std::optional<std::string> CngSignatureCheck::KeyIdentity(std::string_view key_type, std::string_view scheme,
                                                         std::string_view public_key) const {
  const std::optional<Algorithm> algorithm = AlgorithmOf(key_type, scheme);
  if (!algorithm) return std::nullopt;
  if (*algorithm == Algorithm::kEd25519) {
    const std::optional<Ed25519PublicKey> key = Ed25519PublicKeyFromHex(public_key);
    if (!key) return std::nullopt;
    return Ed25519KeyIdentity(key->data());
  }
  std::optional<ReadKey> key = ReadPemKey(public_key, *algorithm);
  if (!key) return std::nullopt;
  return std::move(key->identity);
}

SignatureVerdict CngSignatureCheck::Verify(std::string_view key_type, std::string_view scheme,
                                           std::string_view public_key, std::string_view message,
                                           std::string_view signature) const {
  const std::optional<Algorithm> found = AlgorithmOf(key_type, scheme);
  if (!found) return SignatureVerdict::kUnsupported;
  const Algorithm algorithm = *found;
  if (algorithm == Algorithm::kEd25519) return VerifyEd25519(public_key, message, signature);

  std::optional<ReadKey> key = ReadPemKey(public_key, algorithm);
  if (!key) return SignatureVerdict::kBadKey;

  std::vector<UCHAR> raw_signature;
  if (algorithm == Algorithm::kEcdsaP256) {
    std::optional<std::vector<std::uint8_t>> raw = EcdsaDerToRaw(signature, kP256FieldSize);
    if (!raw) return SignatureVerdict::kBad;
    raw_signature.assign(raw->begin(), raw->end());
  } else {
    if (signature.empty() || signature.size() > kLongestRsaSignature) return SignatureVerdict::kBad;
    raw_signature.assign(signature.begin(), signature.end());
  }

  std::optional<Sha256Digest> digest = Sha256Of(sha256_->handle.get(), message);
  if (!digest) return SignatureVerdict::kBad;

  BCRYPT_PKCS1_PADDING_INFO pkcs1{BCRYPT_SHA256_ALGORITHM};
  BCRYPT_PSS_PADDING_INFO pss{BCRYPT_SHA256_ALGORITHM, kSha256Size};  // salt as long as the hash
  void* padding = nullptr;
  ULONG flags = 0;
  if (algorithm == Algorithm::kRsaPss) {
    padding = &pss;
    flags = BCRYPT_PAD_PSS;
  } else if (algorithm == Algorithm::kRsaPkcs1) {
    padding = &pkcs1;
    flags = BCRYPT_PAD_PKCS1;
  }
  NTSTATUS status = BCryptVerifySignature(key->handle.get(), padding, digest->data(), kSha256Size,
                                          raw_signature.data(),
                                          static_cast<ULONG>(raw_signature.size()), flags);
  if (BCRYPT_SUCCESS(status)) return SignatureVerdict::kGood;
  if (status == kStatusNotSupported) return SignatureVerdict::kUnsupported;
  return SignatureVerdict::kBad;
}

}  // namespace tess::tuf
