#include "cng_signature_check.h"
#include "wine_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace tess::tuf {
namespace {

// Made by signature_fixtures/make-fixtures with openssl, which verified each.
std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(TESS_SIGNATURE_FIXTURES) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string FlipBit(std::string s, std::size_t at) {
  s[at] = static_cast<char>(s[at] ^ 0x01);
  return s;
}

std::string Hex(const Sha256Digest& d) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : d) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

const char* Name(SignatureVerdict v) {
  switch (v) {
    case SignatureVerdict::kGood: return "good";
    case SignatureVerdict::kBad: return "bad";
    case SignatureVerdict::kBadKey: return "bad key";
    case SignatureVerdict::kUnsupported: return "unsupported";
  }
  return "?";
}

// The good P-256 signature's r and s, and DER re-encodings of them: the
// canonical one verifies, any other spelling of the same numbers must not.
struct EcdsaParts {
  std::string r, s;  // integer contents as signed (with any sign byte)
};
EcdsaParts SplitEcdsa(const std::string& der) {
  // SEQUENCE(short) { INTEGER r, INTEGER s } as openssl writes it for P-256.
  std::size_t r_len = static_cast<std::uint8_t>(der[3]);
  std::size_t s_at = 4 + r_len;
  std::size_t s_len = static_cast<std::uint8_t>(der[s_at + 1]);
  return {der.substr(4, r_len), der.substr(s_at + 2, s_len)};
}
std::string Integer(const std::string& v) { return std::string{'\x02', static_cast<char>(v.size())} + v; }
std::string Sequence(const std::string& body) {
  return std::string{'\x30', static_cast<char>(body.size())} + body;
}

class CngSignatureCheckTest : public ::testing::Test {
 protected:
  CngSignatureCheck check_;
  const std::string message_ = Fixture("message.json");
  const std::string ecdsa_key_ = Fixture("test-ecdsa-p256.pub.pem");
  const std::string ecdsa_p384_key_ = Fixture("test-ecdsa-p384.pub.pem");
  const std::string rsa_key_ = Fixture("test-rsa-2048.pub.pem");
  const std::string ecdsa_sig_ = Fixture("message.ecdsa-p256.sig");
  const std::string ecdsa_p384_sig_ = Fixture("message.ecdsa-p384.sig");
  const std::string pss_sig_ = Fixture("message.rsa-pss.sig");
  const std::string pkcs1_sig_ = Fixture("message.rsa-pkcs1.sig");
};

TEST_F(CngSignatureCheckTest, VerdictsForSignaturesKeysAndSchemes) {
  const std::string ecdsa_flipped_s = FlipBit(ecdsa_sig_, ecdsa_sig_.size() - 1);
  const std::string pem_without_end = rsa_key_.substr(0, rsa_key_.find("-----END"));
  const std::string pem_half_body =
      rsa_key_.substr(0, rsa_key_.size() / 2) + "\n" + rsa_key_.substr(rsa_key_.find("-----END"));
  const std::string ed25519_key(64, 'a');
  const struct {
    const char* name;
    const char* key_type;
    const char* scheme;
    std::string key;
    std::string message;
    std::string signature;
    SignatureVerdict want;
  } cases[] = {
      {"ecdsa good", "ecdsa", "ecdsa-sha2-nistp256", ecdsa_key_, message_, ecdsa_sig_,
       SignatureVerdict::kGood},
      {"ecdsa good, key type named as its scheme", "ecdsa-sha2-nistp256", "ecdsa-sha2-nistp256",
       ecdsa_key_, message_, ecdsa_sig_, SignatureVerdict::kGood},
      {"ecdsa good, r and s with sign bytes", "ecdsa", "ecdsa-sha2-nistp256", ecdsa_key_, message_,
       Fixture("message.ecdsa-p256-wide.sig"), SignatureVerdict::kGood},
      {"ecdsa good, an integer narrower than the field", "ecdsa", "ecdsa-sha2-nistp256", ecdsa_key_,
       message_, Fixture("message.ecdsa-p256-narrow.sig"), SignatureVerdict::kGood},
      {"rsa-pss good", "rsa", "rsassa-pss-sha256", rsa_key_, message_, pss_sig_, SignatureVerdict::kGood},
      {"rsa-pkcs1 good", "rsa", "rsa-pkcs1v15-sha256", rsa_key_, message_, pkcs1_sig_,
       SignatureVerdict::kGood},

      {"ecdsa, message bit flipped", "ecdsa", "ecdsa-sha2-nistp256", ecdsa_key_, FlipBit(message_, 10),
       ecdsa_sig_, SignatureVerdict::kBad},
      {"rsa-pss, message bit flipped", "rsa", "rsassa-pss-sha256", rsa_key_, FlipBit(message_, 10),
       pss_sig_, SignatureVerdict::kBad},
      {"rsa-pkcs1, message bit flipped", "rsa", "rsa-pkcs1v15-sha256", rsa_key_, FlipBit(message_, 10),
       pkcs1_sig_, SignatureVerdict::kBad},
      {"ecdsa, message one byte longer", "ecdsa", "ecdsa-sha2-nistp256", ecdsa_key_, message_ + " ",
       ecdsa_sig_, SignatureVerdict::kBad},

      {"ecdsa, signature bit flipped in s", "ecdsa", "ecdsa-sha2-nistp256", ecdsa_key_, message_,
       ecdsa_flipped_s, SignatureVerdict::kBad},
      {"rsa-pss, signature bit flipped", "rsa", "rsassa-pss-sha256", rsa_key_, message_,
       FlipBit(pss_sig_, 100), SignatureVerdict::kBad},
      {"rsa-pkcs1, signature bit flipped", "rsa", "rsa-pkcs1v15-sha256", rsa_key_, message_,
       FlipBit(pkcs1_sig_, 100), SignatureVerdict::kBad},
      {"rsa-pss signature checked as pkcs1", "rsa", "rsa-pkcs1v15-sha256", rsa_key_, message_, pss_sig_,
       SignatureVerdict::kBad},
      {"rsa-pkcs1 signature checked as pss", "rsa", "rsassa-pss-sha256", rsa_key_, message_, pkcs1_sig_,
       SignatureVerdict::kBad},
      {"rsa, signature one byte short", "rsa", "rsa-pkcs1v15-sha256", rsa_key_, message_,
       pkcs1_sig_.substr(1), SignatureVerdict::kBad},
      {"rsa, empty signature", "rsa", "rsassa-pss-sha256", rsa_key_, message_, "",
       SignatureVerdict::kBad},
      {"ecdsa, empty signature", "ecdsa", "ecdsa-sha2-nistp256", ecdsa_key_, message_, "",
       SignatureVerdict::kBad},
      {"ecdsa, DER cut short", "ecdsa", "ecdsa-sha2-nistp256", ecdsa_key_, message_,
       ecdsa_sig_.substr(0, ecdsa_sig_.size() - 1), SignatureVerdict::kBad},
      {"ecdsa, byte after the DER", "ecdsa", "ecdsa-sha2-nistp256", ecdsa_key_, message_,
       ecdsa_sig_ + '\0', SignatureVerdict::kBad},
      {"ecdsa, raw r||s instead of DER", "ecdsa", "ecdsa-sha2-nistp256", ecdsa_key_, message_,
       std::string(64, '\x11'), SignatureVerdict::kBad},

      {"rsa key named ecdsa", "ecdsa", "ecdsa-sha2-nistp256", rsa_key_, message_, ecdsa_sig_,
       SignatureVerdict::kBadKey},
      {"ecdsa key named rsa", "rsa", "rsassa-pss-sha256", ecdsa_key_, message_, pss_sig_,
       SignatureVerdict::kBadKey},
      {"P-384 key for the P-256 scheme", "ecdsa", "ecdsa-sha2-nistp256", ecdsa_p384_key_, message_,
       ecdsa_p384_sig_, SignatureVerdict::kBadKey},
      {"PEM without its end line", "rsa", "rsassa-pss-sha256", pem_without_end, message_, pss_sig_,
       SignatureVerdict::kBadKey},
      {"PEM with half its body", "rsa", "rsassa-pss-sha256", pem_half_body, message_, pss_sig_,
       SignatureVerdict::kBadKey},
      {"PEM body not base64", "ecdsa", "ecdsa-sha2-nistp256",
       "-----BEGIN PUBLIC KEY-----\n!!!!\n-----END PUBLIC KEY-----\n", message_, ecdsa_sig_,
       SignatureVerdict::kBadKey},
      {"two PEM keys in one", "ecdsa", "ecdsa-sha2-nistp256", ecdsa_key_ + rsa_key_, message_, ecdsa_sig_,
       SignatureVerdict::kBadKey},
      {"text before the PEM", "ecdsa", "ecdsa-sha2-nistp256", "key:\n" + ecdsa_key_, message_,
       ecdsa_sig_, SignatureVerdict::kBadKey},
      {"empty key", "ecdsa", "ecdsa-sha2-nistp256", "", message_, ecdsa_sig_, SignatureVerdict::kBadKey},
      {"hex key for ecdsa", "ecdsa", "ecdsa-sha2-nistp256", ed25519_key, message_, ecdsa_sig_,
       SignatureVerdict::kBadKey},

      {"ed25519, good", "ed25519", "ed25519", Fixture("test-ed25519.pub.hex"), message_,
       Fixture("message.ed25519.sig"), SignatureVerdict::kUnsupported},
      {"rsa key type with the ecdsa scheme", "rsa", "ecdsa-sha2-nistp256", rsa_key_, message_,
       ecdsa_sig_, SignatureVerdict::kUnsupported},
      {"P-384 scheme", "ecdsa", "ecdsa-sha2-nistp384", ecdsa_p384_key_, message_, ecdsa_p384_sig_,
       SignatureVerdict::kUnsupported},
      {"scheme in other case", "rsa", "RSASSA-PSS-SHA256", rsa_key_, message_, pss_sig_,
       SignatureVerdict::kUnsupported},
  };
  for (const auto& c : cases) {
    SignatureVerdict got = check_.Verify(c.key_type, c.scheme, c.key, c.message, c.signature);
    EXPECT_EQ(got, c.want) << c.name << ": got " << Name(got) << ", want " << Name(c.want);
  }
}

// Another spelling of the same r and s is not the signature that was signed:
// only the canonical DER verifies.
TEST_F(CngSignatureCheckTest, OnlyTheCanonicalDerOfTheGoodSignatureVerifies) {
  EcdsaParts p = SplitEcdsa(ecdsa_sig_);
  const std::string long_form_body = Integer(p.r) + Integer(p.s);
  const struct {
    const char* name;
    std::string der;
    SignatureVerdict want;
  } cases[] = {
      {"re-encoded", Sequence(Integer(p.r) + Integer(p.s)), SignatureVerdict::kGood},
      {"needless leading zero in r", Sequence(Integer(std::string(1, '\0') + p.r) + Integer(p.s)),
       SignatureVerdict::kBad},
      {"long-form sequence length",
       std::string{'\x30', '\x81', static_cast<char>(long_form_body.size())} + long_form_body,
       SignatureVerdict::kBad},
      {"r and s swapped", Sequence(Integer(p.s) + Integer(p.r)), SignatureVerdict::kBad},
  };
  for (const auto& c : cases) {
    SignatureVerdict got = check_.Verify("ecdsa", "ecdsa-sha2-nistp256", ecdsa_key_, message_, c.der);
    EXPECT_EQ(got, c.want) << c.name << ": got " << Name(got) << ", want " << Name(c.want);
  }
}

// A P-256 key whose point is not on the curve (the good key with one bit of y
// changed) never verifies. Wine 8 imports such a point unchecked, so the
// verification itself refuses it (bad); a CNG that checks the point on import
// refuses the key (bad key).
TEST_F(CngSignatureCheckTest, KeyOffTheCurveNeverVerifies) {
  SignatureVerdict got = check_.Verify("ecdsa", "ecdsa-sha2-nistp256",
                                       Fixture("test-ecdsa-p256-off-curve.pub.pem"), message_, ecdsa_sig_);
  if (tess_test::RunningOnWine())
    EXPECT_EQ(got, SignatureVerdict::kBad) << "got " << Name(got);
  else
    EXPECT_TRUE(got == SignatureVerdict::kBadKey || got == SignatureVerdict::kBad) << "got " << Name(got);
}

// The scheme names a salt as long as the hash; a signature made with another
// salt length is not one of that scheme.
TEST_F(CngSignatureCheckTest, PssSignatureWithAnotherSaltLengthIsBad) {
  EXPECT_EQ(check_.Verify("rsa", "rsassa-pss-sha256", rsa_key_, message_,
                          Fixture("message.rsa-pss-salt20.sig")),
            SignatureVerdict::kBad);
}

TEST_F(CngSignatureCheckTest, Sha256OfKnownVectors) {
  const std::string million_a(1000000, 'a');
  const struct {
    const char* name;
    const std::string& input;
    std::size_t piece;  // fed in pieces of this size (the last one shorter)
    const char* want;
  } cases[] = {
      {"empty", "", 1, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "abc", 3, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abc byte by byte", "abc", 1, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"a million a in one piece", million_a, million_a.size(),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {"a million a in pieces of 4093", million_a, 4093,
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {"a million a in pieces of 63", million_a, 63,
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    std::unique_ptr<Sha256Stream> stream = check_.NewSha256();
    for (std::size_t at = 0; at < c.input.size(); at += c.piece)
      stream->Add(c.input.data() + at, std::min(c.piece, c.input.size() - at));
    EXPECT_EQ(Hex(stream->Finish()), c.want) << c.name;
  }
}

TEST(CngSignatureCheck, StreamsOutliveTheCheckThatMadeThem) {
  std::unique_ptr<Sha256Stream> stream;
  {
    CngSignatureCheck check;
    stream = check.NewSha256();
  }
  stream->Add("abc", 3);
  EXPECT_EQ(Hex(stream->Finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace tess::tuf
