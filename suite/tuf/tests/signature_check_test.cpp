// SHA-256 and each key type through the OpenSSL backend: good signatures
// verify, a flipped bit anywhere does not.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>

#include "metadata.h"
#include "openssl_signature_check.h"
#include "openssl_signer.h"

namespace tess::tuf {
namespace {

// Expects the known digests for the empty string and for "abc". The streaming hasher, fed "a" and
// then "bc", must reach the same digest as "abc" fed in one piece.
TEST(Sha256Test, KnownDigestsInOneOrManyPieces) {
  auto crypto = NewOpenSslSignatureCheck();
  EXPECT_EQ("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", Sha256Hex("", *crypto));
  EXPECT_EQ("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", Sha256Hex("abc", *crypto));
  // NewSha256 gives an incremental hasher. Add takes a pointer and a byte count, and Finish
  // returns the raw 32-byte digest, which is hex-encoded here for comparison.
  auto stream = crypto->NewSha256();
  stream->Add("a", 1);
  stream->Add("bc", 2);
  const Sha256Digest d = stream->Finish();
  EXPECT_EQ("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
            ToHex(std::string_view(reinterpret_cast<const char*>(d.data()), d.size())));
}

// For each of the four key kinds, a freshly generated signer's own signature must verify. A single
// flipped bit, a changed message byte, an empty signature or one extra byte must each give kBad.
TEST(SignatureCheckTest, EachKeyTypeVerifiesItsOwnSignatureOnly) {
  auto crypto = NewOpenSslSignatureCheck();
  const std::string message = R"({"_type":"timestamp","version":1})";
  for (KeyKind kind : {KeyKind::kEcdsaP256, KeyKind::kRsaPss, KeyKind::kRsaPkcs1, KeyKind::kEd25519}) {
    auto signer = GenerateOpenSslSigner(kind);
    ASSERT_TRUE(signer);
    const auto key = signer->PublicKeyObject();
    // The keytype, scheme and public value go to Verify exactly as the key object carries them.
    const std::string type = key["keytype"], scheme = key["scheme"], pub = key["keyval"]["public"];
    const std::string signature = signer->Sign(message);
    ASSERT_FALSE(signature.empty()) << scheme;
    EXPECT_EQ(SignatureVerdict::kGood, crypto->Verify(type, scheme, pub, message, signature)) << scheme;

    // Tests the first, middle and last bit. For a 64-byte signature these are bits 0, 256 and 511,
    // in bytes 0, 32 and 63.
    for (std::size_t bit : {std::size_t{0}, signature.size() * 4, signature.size() * 8 - 1}) {
      std::string flipped = signature;
      // bit / 8 selects the byte and 1 << (bit % 8) the bit within it. For example, bit 511 is
      // byte 63 with mask 0x80.
      flipped[bit / 8] = static_cast<char>(flipped[bit / 8] ^ (1 << (bit % 8)));
      EXPECT_EQ(SignatureVerdict::kBad, crypto->Verify(type, scheme, pub, message, flipped))
          << scheme << " signature bit " << bit;
    }
    std::string changed = message;
    // Byte 12 is the m of timestamp, so the XOR turns it into l and changes what was signed
    // without changing the length.
    changed[12] ^= 1;
    EXPECT_EQ(SignatureVerdict::kBad, crypto->Verify(type, scheme, pub, changed, signature)) << scheme;
    // A wrong-length signature must be judged bad, not a bad key, because the key itself is sound.
    EXPECT_EQ(SignatureVerdict::kBad, crypto->Verify(type, scheme, pub, message, "")) << scheme;
    EXPECT_EQ(SignatureVerdict::kBad, crypto->Verify(type, scheme, pub, message, signature + "x")) << scheme;
  }
}

// Each row gives Verify a type, scheme and key that disagree in one way. kBad is expected when the
// key decodes but the signature fails under the named scheme. kBadKey is expected when the public
// value does not decode as the named family. kUnsupported is expected when the type and scheme are
// not a pair this build verifies.
TEST(SignatureCheckTest, SchemesAndKeysAreNotMixed) {
  auto crypto = NewOpenSslSignatureCheck();
  const std::string message = "m";
  auto pss = GenerateOpenSslSigner(KeyKind::kRsaPss);
  auto ecdsa = GenerateOpenSslSigner(KeyKind::kEcdsaP256);
  auto ed = GenerateOpenSslSigner(KeyKind::kEd25519);
  const std::string pss_pub = pss->PublicKeyObject()["keyval"]["public"];
  const std::string ec_pub = ecdsa->PublicKeyObject()["keyval"]["public"];
  const std::string ed_pub = ed->PublicKeyObject()["keyval"]["public"];
  // One PSS signature is reused in the rows whose expected verdict follows from the key or scheme
  // alone.
  const std::string pss_sig = pss->Sign(message);
  const struct {
    const char* row;
    std::string type, scheme, key, signature;
    SignatureVerdict want;
  } cases[] = {
      {"PSS signature checked as PKCS#1", "rsa", "rsa-pkcs1v15-sha256", pss_pub, pss_sig, SignatureVerdict::kBad},
      {"ecdsa-sha2-nistp256 as the key type", "ecdsa-sha2-nistp256", "ecdsa-sha2-nistp256", ec_pub,
       ecdsa->Sign(message), SignatureVerdict::kGood},
      {"RSA key given as ECDSA", "ecdsa", "ecdsa-sha2-nistp256", pss_pub, pss_sig, SignatureVerdict::kBadKey},
      {"ECDSA key given as RSA", "rsa", "rsassa-pss-sha256", ec_pub, pss_sig, SignatureVerdict::kBadKey},
      {"ed25519 key not hex", "ed25519", "ed25519", std::string(64, 'z'), ed->Sign(message),
       SignatureVerdict::kBadKey},
      {"ed25519 key too short", "ed25519", "ed25519", ed_pub.substr(2), ed->Sign(message),
       SignatureVerdict::kBadKey},
      {"PEM garbage", "rsa", "rsassa-pss-sha256", "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n",
       pss_sig, SignatureVerdict::kBadKey},
      {"unknown key type", "dsa", "dsa-sha256", pss_pub, pss_sig, SignatureVerdict::kUnsupported},
      {"unknown scheme", "rsa", "rsassa-pss-sha512", pss_pub, pss_sig, SignatureVerdict::kUnsupported},
      {"ed25519 with another scheme", "ed25519", "ecdsa-sha2-nistp256", ed_pub, ed->Sign(message),
       SignatureVerdict::kUnsupported},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.want, crypto->Verify(c.type, c.scheme, c.key, message, c.signature)) << c.row;
  }
}

// RSA keys under 2048 bits are no keys: a good signature of a 1024-bit (or
// 2047-bit) key is refused, and the key has no identity. (2048-bit keys
// verify in EachKeyTypeVerifiesItsOwnSignatureOnly.)
TEST(SignatureCheckTest, RsaKeysUnder2048BitsAreRefused) {
  // The 2047-bit row shows that the bound is exclusive: one bit short of 2048 is already refused.
  auto crypto = NewOpenSslSignatureCheck();
  const std::string message = R"({"_type":"root","version":1})";
  const struct {
    KeyKind kind;
    int bits;
  } cases[] = {{KeyKind::kRsaPss, 1024}, {KeyKind::kRsaPkcs1, 1024}, {KeyKind::kRsaPss, 2047}};
  for (const auto& c : cases) {
    // The signer must still be created at these sizes, so the refusal comes from the verifier
    // alone.
    auto signer = GenerateOpenSslSigner(c.kind, c.bits);
    ASSERT_TRUE(signer) << c.bits;
    const auto key = signer->PublicKeyObject();
    const std::string scheme = key["scheme"], pub = key["keyval"]["public"];
    // The type is fixed to "rsa" while the scheme comes from the key object, so both RSA schemes
    // are covered.
    EXPECT_EQ(SignatureVerdict::kBadKey, crypto->Verify("rsa", scheme, pub, message, signer->Sign(message)))
        << c.bits << " " << scheme;
    EXPECT_FALSE(crypto->KeyIdentity("rsa", scheme, pub)) << c.bits << " " << scheme;
  }
}

// A key's identity is what it decodes to: the spellings the metadata may use
// for one key share it, other keys and other families never do, and what
// cannot be verified has none.
TEST(SignatureCheckTest, KeyIdentityIsTheDecodedKey) {
  auto crypto = NewOpenSslSignatureCheck();
  auto ed = GenerateOpenSslSigner(KeyKind::kEd25519);
  auto ed2 = GenerateOpenSslSigner(KeyKind::kEd25519);
  auto ec = GenerateOpenSslSigner(KeyKind::kEcdsaP256);
  auto rsa = GenerateOpenSslSigner(KeyKind::kRsaPss);
  const std::string ed_pub = ed->PublicKeyObject()["keyval"]["public"];
  const std::string ec_pub = ec->PublicKeyObject()["keyval"]["public"];
  const std::string rsa_pub = rsa->PublicKeyObject()["keyval"]["public"];
  std::string ed_upper = ed_pub;
  // Upper-casing the hex spells the Ed25519 key differently, but it must decode to the same 32
  // bytes.
  for (char& ch : ed_upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  std::string ec_crlf;
  // Every LF becomes CRLF, which gives different PEM bytes for the same P-256 key.
  for (char ch : ec_pub) ec_crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);

  auto id = [&](const std::string& type, const std::string& scheme, const std::string& pub) {
    return crypto->KeyIdentity(type, scheme, pub);
  };
  const auto ed_id = id("ed25519", "ed25519", ed_pub);
  const auto ec_id = id("ecdsa", "ecdsa-sha2-nistp256", ec_pub);
  const auto rsa_id = id("rsa", "rsassa-pss-sha256", rsa_pub);
  ASSERT_TRUE(ed_id && ec_id && rsa_id);
  // An Ed25519 identity is "ed25519:" followed by the raw decoded key bytes, so hex case cannot
  // change it.
  EXPECT_EQ("ed25519:" + *FromHex(ed_pub), *ed_id);
  EXPECT_EQ(0u, ec_id->rfind("ecdsa-p256:", 0));
  // Only the "ecdsa-p256:" prefix and a length of 64 bytes after it are checked, not the content.
  EXPECT_EQ(std::string("ecdsa-p256:").size() + 64, ec_id->size());
  // For RSA, the test fixes only the "rsa:" prefix.
  EXPECT_EQ(0u, rsa_id->rfind("rsa:", 0));

  const struct {
    const char* row;
    std::optional<std::string> got, want;
  } cases[] = {
      {"ed25519 in upper-case hex", id("ed25519", "ed25519", ed_upper), ed_id},
      {"P-256 with the scheme as key type", id("ecdsa-sha2-nistp256", "ecdsa-sha2-nistp256", ec_pub), ec_id},
      {"P-256 with CRLF line ends", id("ecdsa", "ecdsa-sha2-nistp256", ec_crlf), ec_id},
      {"RSA named for PKCS#1", id("rsa", "rsa-pkcs1v15-sha256", rsa_pub), rsa_id},
      {"ed25519 key not hex", id("ed25519", "ed25519", std::string(64, 'z')), std::nullopt},
      {"RSA key named ecdsa", id("ecdsa", "ecdsa-sha2-nistp256", rsa_pub), std::nullopt},
      {"unknown scheme", id("rsa", "rsassa-pss-sha512", rsa_pub), std::nullopt},
  };
  // Two std::optional values compare equal when both are empty or both hold equal strings, so the
  // nullopt rows demand that no identity is returned.
  for (const auto& c : cases) EXPECT_EQ(c.want, c.got) << c.row;
  // A second Ed25519 key must get a different identity, so identity separates keys and not just
  // key families.
  EXPECT_NE(ed_id, id("ed25519", "ed25519", ed2->PublicKeyObject()["keyval"]["public"]));
}

}  // namespace
}  // namespace tess::tuf
