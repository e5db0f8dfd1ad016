// Monocypher's Ed25519 as the Windows build uses it, run natively under the
// sanitizers: RFC 8032's vectors and their broken copies get the same verdict
// from it and from OpenSSL, and signatures made by OpenSSL verify.
#include "ed25519_signature.h"

#include <gtest/gtest.h>

#include "openssl_signature_check.h"
#include "openssl_signer.h"
#include "rfc8032_vectors.h"

namespace tess::tuf {
namespace {

using testing::Rfc8032Cases;
using testing::VerdictName;

// Every RFC 8032 case, intact or broken, must get the table's verdict from VerifyEd25519 and the
// same verdict from OpenSSL, so the two agree with each other.
TEST(Ed25519SignatureTest, Rfc8032VectorsAndBrokenCopiesAgreeWithOpenSsl) {
  const auto openssl = NewOpenSslSignatureCheck();
  for (const auto& c : Rfc8032Cases()) {
    const SignatureVerdict got = VerifyEd25519(c.public_key, c.message, c.signature);
    EXPECT_EQ(got, c.want) << c.name << ": got " << VerdictName(got) << ", want " << VerdictName(c.want);
    const SignatureVerdict by_openssl = openssl->Verify("ed25519", "ed25519", c.public_key, c.message, c.signature);
    EXPECT_EQ(by_openssl, c.want) << c.name << " (OpenSSL): got " << VerdictName(by_openssl);
  }
}

// Eight fresh keys, each signing an empty message, a short JSON text and 100000 bytes.
TEST(Ed25519SignatureTest, SignaturesMadeByOpenSslVerify) {
  const std::string long_message(100000, 'm');
  for (int round = 0; round < 8; ++round) {
    const auto signer = GenerateOpenSslSigner(KeyKind::kEd25519);
    ASSERT_TRUE(signer);
    // The public key is taken as the hex text under keyval.public in the signer's key object.
    const std::string key = signer->PublicKeyObject()["keyval"]["public"];
    for (const std::string& message : {std::string(), std::string("{\"_type\":\"root\"}"), long_message}) {
      const std::string signature = signer->Sign(message);
      const std::string row = "key " + key + ", message of " + std::to_string(message.size()) + " bytes";
      EXPECT_EQ(VerifyEd25519(key, message, signature), SignatureVerdict::kGood) << row;
      std::string flipped = signature;
      // Round r flips the top bit of byte 8*r, so rounds 0 to 7 reach bytes 0 to 56 of the 64-byte
      // signature, in both of its halves.
      flipped[round * 8] = static_cast<char>(flipped[round * 8] ^ 0x80);
      EXPECT_EQ(VerifyEd25519(key, message, flipped), SignatureVerdict::kBad) << row << ", signature changed";
    }
  }
}

// Only exactly 64 hex digits in either case are read; both accepted rows start with d7, so the
// first decoded byte must be 0xd7 either way.
TEST(Ed25519SignatureTest, PublicKeyIsExactly64HexDigits) {
  const std::string key = testing::kRfc8032Vectors[0].public_key;
  const struct {
    const char* row;
    std::string hex;
    bool read;
  } cases[] = {
      {"lower case", key, true},
      {"upper case", "D75A980182B10AB7D54BFED3C964073A0EE172F3DAA62325AF021A68F707511A", true},
      {"62 digits", key.substr(2), false},
      {"66 digits", key + "00", false},
      {"a space inside", key.substr(0, 10) + " " + key.substr(11), false},
      {"0x prefix", "0x" + key.substr(2), false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    const auto got = Ed25519PublicKeyFromHex(c.hex);
    EXPECT_EQ(got.has_value(), c.read) << c.row;
    // Checked only where a key was both expected and read.
    if (got && c.read) EXPECT_EQ((*got)[0], 0xd7) << c.row;
  }
}

}  // namespace
}  // namespace tess::tuf
