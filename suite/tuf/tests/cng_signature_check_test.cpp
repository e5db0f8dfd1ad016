#include "cng_signature_check.h"
#include "rfc8032_vectors.h"
#include "role_verification.h"
#include "wine_check.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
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

const char* Name(SignatureVerdict v) { return testing::VerdictName(v); }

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
  const std::string rsa_1024_key_ = Fixture("test-rsa-1024.pub.pem");
  const std::string ed25519_key_ = Fixture("test-ed25519.pub.hex");
  const std::string ed25519_sig_ = Fixture("message.ed25519.sig");
  // Other spellings of two of the keys: the P-256 PEM with CRLF line ends,
  // the Ed25519 key in upper-case hex.
  const std::string ecdsa_crlf_ = [this] {
    std::string out;
    for (char ch : ecdsa_key_) out += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    return out;
  }();
  const std::string ed25519_upper_ = [this] {
    std::string out = ed25519_key_;
    for (char& ch : out) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return out;
  }();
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

      {"ed25519 good (signed by openssl)", "ed25519", "ed25519", ed25519_key_, message_, ed25519_sig_,
       SignatureVerdict::kGood},
      {"ed25519, message bit flipped", "ed25519", "ed25519", ed25519_key_, FlipBit(message_, 10), ed25519_sig_,
       SignatureVerdict::kBad},
      {"ed25519, signature bit flipped", "ed25519", "ed25519", ed25519_key_, message_, FlipBit(ed25519_sig_, 50),
       SignatureVerdict::kBad},
      {"ed25519 key given as PEM", "ed25519", "ed25519", Fixture("test-ed25519.pub.pem"), message_, ed25519_sig_,
       SignatureVerdict::kBadKey},
      {"rsa-1024 with a good pss signature", "rsa", "rsassa-pss-sha256", rsa_1024_key_, message_,
       Fixture("message.rsa-1024-pss.sig"), SignatureVerdict::kBadKey},
      {"rsa-1024 with a good pkcs1 signature", "rsa", "rsa-pkcs1v15-sha256", rsa_1024_key_, message_,
       Fixture("message.rsa-1024-pkcs1.sig"), SignatureVerdict::kBadKey},
      {"ed25519 key type with another scheme", "ed25519", "ecdsa-sha2-nistp256", ed25519_key_, message_,
       ed25519_sig_, SignatureVerdict::kUnsupported},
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

// Ed25519, which CNG lacks, verifies beside it: RFC 8032's vectors, and
// copies broken in every part, get the verdicts OpenSSL gives them natively.
TEST_F(CngSignatureCheckTest, Ed25519VectorsOfRfc8032) {
  for (const auto& c : testing::Rfc8032Cases()) {
    SignatureVerdict got = check_.Verify("ed25519", "ed25519", c.public_key, c.message, c.signature);
    EXPECT_EQ(got, c.want) << c.name << ": got " << Name(got) << ", want " << Name(c.want);
  }
}

// A key is known by what it decodes to: the P-256 fixture by its x and y as
// openssl reads them, whatever its PEM line ends; the Ed25519 key by its
// bytes in either case of hex; the RSA key by its numbers under either
// scheme. What cannot verify (the 1024-bit RSA key) has no identity.
TEST_F(CngSignatureCheckTest, KeyIdentityIsTheDecodedKey) {
  const std::string p256 = "ecdsa-p256:" + testing::BytesOfHex(Fixture("test-ecdsa-p256.pub.xy.hex"));
  const std::string ed25519 = "ed25519:" + testing::BytesOfHex(ed25519_key_);
  const std::optional<std::string> rsa = check_.KeyIdentity("rsa", "rsassa-pss-sha256", rsa_key_);
  ASSERT_TRUE(rsa);
  EXPECT_EQ(0u, rsa->rfind("rsa:", 0));
  const struct {
    const char* name;
    const char* key_type;
    const char* scheme;
    std::string key;
    std::optional<std::string> want;
  } cases[] = {
      {"P-256", "ecdsa", "ecdsa-sha2-nistp256", ecdsa_key_, p256},
      {"P-256 with CRLF line ends", "ecdsa", "ecdsa-sha2-nistp256", ecdsa_crlf_, p256},
      {"P-256 with the scheme as key type", "ecdsa-sha2-nistp256", "ecdsa-sha2-nistp256", ecdsa_key_, p256},
      {"ed25519", "ed25519", "ed25519", ed25519_key_, ed25519},
      {"ed25519 in upper-case hex", "ed25519", "ed25519", ed25519_upper_, ed25519},
      {"rsa named for pkcs1", "rsa", "rsa-pkcs1v15-sha256", rsa_key_, rsa},
      {"rsa-1024", "rsa", "rsassa-pss-sha256", rsa_1024_key_, std::nullopt},
      {"P-384", "ecdsa", "ecdsa-sha2-nistp256", ecdsa_p384_key_, std::nullopt},
      {"ed25519 key not hex", "ed25519", "ed25519", std::string(64, 'z'), std::nullopt},
      {"unknown scheme", "rsa", "rsassa-pss-sha512", rsa_key_, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check_.KeyIdentity(c.key_type, c.scheme, c.key), c.want) << c.name;
  }
}

// A P-256 key with its point compressed (02 or 03 and x) is either read as
// the very key of its uncompressed spelling, or not read at all; it never
// becomes a second key. crypt32 under Wine 8 imports no compressed point, so
// there the key verifies nothing (OpenSSL natively reads it as the same key).
TEST_F(CngSignatureCheckTest, CompressedP256PointIsTheSameKeyOrNone) {
  const std::string compressed = Fixture("test-ecdsa-p256-compressed.pub.pem");
  const std::optional<std::string> id = check_.KeyIdentity("ecdsa", "ecdsa-sha2-nistp256", compressed);
  const SignatureVerdict got = check_.Verify("ecdsa", "ecdsa-sha2-nistp256", compressed, message_, ecdsa_sig_);
  if (id) {
    EXPECT_EQ(*id, check_.KeyIdentity("ecdsa", "ecdsa-sha2-nistp256", ecdsa_key_));
    EXPECT_EQ(got, SignatureVerdict::kGood) << "got " << Name(got);
  } else {
    EXPECT_EQ(got, SignatureVerdict::kBadKey) << "got " << Name(got);
  }
  if (tess_test::RunningOnWine()) {
    EXPECT_FALSE(id);
  }
}

// One key listed twice in two spellings counts once towards a threshold, and
// a key id that signs twice spoils the file, with this build's cryptography.
TEST_F(CngSignatureCheckTest, ThresholdsCountKeysNotSpellings) {
  const std::map<std::string, PublicKey> keys = {
      {"ed", {"ed25519", "ed25519", ed25519_key_, true}},
      {"ed-upper", {"ed25519", "ed25519", ed25519_upper_, true}},
      {"ec", {"ecdsa", "ecdsa-sha2-nistp256", ecdsa_key_, true}},
      {"ec-crlf", {"ecdsa", "ecdsa-sha2-nistp256", ecdsa_crlf_, true}},
      {"rsa", {"rsa", "rsassa-pss-sha256", rsa_key_, true}},
      {"rsa-1024", {"rsa", "rsassa-pss-sha256", rsa_1024_key_, true}},
  };
  const Signature ed{"ed", ed25519_sig_}, ed_upper{"ed-upper", ed25519_sig_}, ec{"ec", ecdsa_sig_},
      ec_crlf{"ec-crlf", ecdsa_sig_}, rsa{"rsa", pss_sig_},
      rsa_1024{"rsa-1024", Fixture("message.rsa-1024-pss.sig")};
  const struct {
    const char* name;
    std::vector<std::string> role;
    std::uint64_t threshold;
    std::vector<Signature> signatures;
    std::string want;  // "" when met
  } cases[] = {
      {"three keys", {"ed", "ec", "rsa"}, 3, {ed, ec, rsa}, ""},
      {"ed25519 alone", {"ed"}, 1, {ed}, ""},
      {"ed25519 twice, in either case of hex", {"ed", "ed-upper"}, 2, {ed, ed_upper},
       "has 1 good signature of the 2 needed"},
      {"P-256 twice, with other line ends", {"ec", "ec-crlf"}, 2, {ec, ec_crlf},
       "has 1 good signature of the 2 needed"},
      {"a 1024-bit RSA key", {"ed", "rsa-1024"}, 2, {ed, rsa_1024}, "has 1 good signature of the 2 needed"},
      {"one key id signing twice", {"ed", "ec"}, 1, {ed, ec, ed}, "has more than one signature under the key id ed"},
  };
  for (const auto& c : cases) {
    const Envelope envelope{c.signatures, message_, "timestamp"};
    std::string reason;
    const bool met = ThresholdMet(envelope, keys, RoleKeys{c.role, c.threshold}, check_, reason);
    EXPECT_EQ(c.want.empty(), met) << c.name;
    EXPECT_EQ(c.want, reason) << c.name;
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
