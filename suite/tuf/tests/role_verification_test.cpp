// Thresholds of distinct good keys: duplicates, unknown keys, keys under a
// wrong id and unsupported keys count for nothing more; one key written two
// ways is one key; a key id that signs twice spoils the file.
#include "role_verification.h"

#include <openssl/bio.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <gtest/gtest.h>

#include <cctype>

#include "test_repository.h"

namespace tess::tuf {
namespace {

using Json = nlohmann::json;
using testing::Crypto;
using testing::NewKey;
using testing::TestKey;

// Builds the PublicKey entry a role's key map would hold for the test key, from its keytype,
// scheme and public value. Passing id_matches false models a key filed under an id that is not its
// own.
PublicKey Listed(const TestKey& key, bool id_matches = true) {
  return {key.object["keytype"], key.object["scheme"], key.object["keyval"]["public"], id_matches};
}

// The PEM's base64 wrapped at `width` columns with CRLF line ends.
std::string Rewrapped(const std::string& pem, std::size_t width) {
  // Splits the PEM after the BEGIN line and before the END line. The body is stripped of every
  // line break before it is cut again, so the result encodes the same key in different bytes.
  const std::size_t begin = pem.find('\n') + 1;
  const std::size_t end = pem.find("-----END");
  std::string body;
  for (char c : pem.substr(begin, end - begin)) {
    if (c != '\n' && c != '\r') body += c;
  }
  // begin - 1 drops the header's newline, so the header ends in CRLF like every body line.
  std::string out = pem.substr(0, begin - 1) + "\r\n";
  // For example, width 40 on a 91-character body gives lines of 40, 40 and 11 characters.
  for (std::size_t at = 0; at < body.size(); at += width) out += body.substr(at, width) + "\r\n";
  return out + pem.substr(end);
}

// The P-256 key's PEM with its point written compressed (02 or 03 and x).
std::string Compressed(const std::string& pem) {
  // Parses the PEM with OpenSSL. An unreadable PEM gives an empty string, which the test asserts
  // against before use.
  BIO* in = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  EVP_PKEY* key = PEM_read_bio_PUBKEY(in, nullptr, nullptr, nullptr);
  BIO_free(in);
  if (!key) return "";
  std::string out;
  BIO* mem = BIO_new(BIO_s_mem());
  // Setting the point conversion format on the key makes the following PEM write emit the
  // compressed point. If either step fails, the result stays empty.
  if (EVP_PKEY_set_utf8_string_param(key, OSSL_PKEY_PARAM_EC_POINT_CONVERSION_FORMAT, "compressed") &&
      PEM_write_bio_PUBKEY(mem, key)) {
    char* data = nullptr;
    // BIO_get_mem_data points data into the BIO's own buffer, so assign copies the bytes before
    // the BIO is freed.
    const long size = BIO_get_mem_data(mem, &data);
    out.assign(data, static_cast<std::size_t>(size));
  }
  BIO_free(mem);
  EVP_PKEY_free(key);
  return out;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Checks how ThresholdMet counts signatures toward a role's threshold. Only distinct keys whose
// signatures verify count. A key id that appears twice among the signatures fails the file
// outright, whether or not that id belongs to the role.
TEST(RoleVerificationTest, CountsDistinctGoodKeys) {
  const TestKey a = NewKey(), b = NewKey(), c = NewKey(KeyKind::kEcdsaP256), outsider = NewKey();
  const Json signed_part = {{"_type", "timestamp"}, {"version", 1}};
  std::string message, reason;
  // Every signature covers this canonical JSON, which the envelope carries as its message.
  ASSERT_TRUE(CanonicalJson(signed_part, message, reason));

  const std::map<std::string, PublicKey> keys = {
      {a.id, Listed(a)}, {b.id, Listed(b)}, {c.id, Listed(c)}, {outsider.id, Listed(outsider)}};
  // The same ECDSA key listed once more with its other key type name: a
  // second id that is truly its own, and still the same key.
  Json c_again = c.object;
  // Renaming the keytype changes the key object and so its computed id, while the decoded key
  // stays the same.
  c_again["keytype"] = "ecdsa-sha2-nistp256";
  const std::string c_again_id = *ComputeKeyId(c_again, Crypto());
  auto with_c_again = keys;
  with_c_again[c_again_id] = {"ecdsa-sha2-nistp256", "ecdsa-sha2-nistp256", c.object["keyval"]["public"], true};
  // A key listed under an id that is not its own.
  auto with_wrong_id = keys;
  with_wrong_id[std::string(64, 'f')] = Listed(b, /*id_matches=*/false);
  // A key whose type this build does not verify.
  auto with_unsupported = keys;
  // This key is expected to yield an unsupported note naming dsa-sha256 in the reason, not a key
  // error.
  with_unsupported["u"] = {"dsa", "dsa-sha256", "x", true};
  // Two more whose scheme names are not shown as they stand.
  auto with_odd_schemes = with_unsupported;
  // A scheme containing a newline and a 41-character scheme are expected to appear in the reason
  // only as "other", after dsa-sha256.
  with_odd_schemes["v"] = {"dsa", "dsa\nsha256", "y", true};
  with_odd_schemes["w"] = {"dsa", std::string(41, 'd'), "z", true};

  // One key listed a second time under another spelling, under the id of
  // that spelling (truly its own): with `public_value`, `keytype`, `scheme`.
  auto respelt = [&](const TestKey& k, const std::string& public_value, const std::string& keytype = "",
                     const std::string& scheme = "") {
    Json object = k.object;
    object["keyval"]["public"] = public_value;
    if (!keytype.empty()) object["keytype"] = keytype;
    if (!scheme.empty()) object["scheme"] = scheme;
    // The id is recomputed from the changed object, so the respelt entry has an id that truly is
    // its own. Only matching the decoded key can then merge the two entries.
    const std::string id = *ComputeKeyId(object, Crypto());
    // The original key is also listed under its own id in the same map, so both spellings are
    // present.
    auto listed = keys;
    listed[k.id] = Listed(k);
    listed[id] = {object["keytype"], object["scheme"], public_value, true};
    return std::make_pair(id, listed);
  };
  const TestKey ec = NewKey(KeyKind::kEcdsaP256), pss = NewKey(KeyKind::kRsaPss);
  const std::string ec_pem = ec.object["keyval"]["public"], pss_pem = pss.object["keyval"]["public"];
  // Guards the compressed rows: an empty result would otherwise be listed as an empty public
  // value.
  ASSERT_NE("", Compressed(ec_pem));
  const auto [a_upper_id, a_upper] = respelt(a, Upper(a.object["keyval"]["public"]));
  const auto [ec_compressed_id, ec_compressed] = respelt(ec, Compressed(ec_pem));
  const auto [ec_wrapped_id, ec_wrapped] = respelt(ec, Rewrapped(ec_pem, 40));
  const auto [pss_wrapped_id, pss_wrapped] = respelt(pss, Rewrapped(pss_pem, 76));

  auto sig = [&](const TestKey& k, const std::string& as_id = "") {
    // as_id files a key's real signature under another id, which models a signature under a wrong
    // id or under a second id.
    return Signature{as_id.empty() ? k.id : as_id, k.signer->Sign(message)};
  };
  Signature flipped = sig(b);
  // Flipping one bit keeps the signature's length but must make it fail verification.
  flipped.bytes[5] ^= 1;

  // Worked examples: in "two keys, one of them spelt again", ec's two spellings count once and a
  // counts once, giving 2 of the 2 needed. In "one key under two ids", c's two ids count once,
  // giving 1 of 2.
  const struct {
    const char* row;
    std::map<std::string, PublicKey> keys;
    std::vector<std::string> role_ids;
    std::uint64_t threshold;
    std::vector<Signature> signatures;
    std::string want;  // "" when met
  } cases[] = {
      {"one of one", keys, {a.id}, 1, {sig(a)}, ""},
      {"two of three", keys, {a.id, b.id, c.id}, 2, {sig(a), sig(c)}, ""},
      {"no signature", keys, {a.id}, 1, {}, "has 0 good signatures of the 1 needed"},
      {"below the threshold", keys, {a.id, b.id, c.id}, 3, {sig(a), sig(b)},
       "has 2 good signatures of the 3 needed"},
      {"one key's signature twice", keys, {a.id, b.id}, 2, {sig(a), sig(b), sig(a)},
       "has more than one signature under the key id " + a.id},
      {"a bad then a good signature under one key id", keys, {b.id}, 1, {flipped, sig(b)},
       "has more than one signature under the key id " + b.id},
      {"a key id outside the role signs twice", keys, {a.id}, 1, {sig(a), sig(outsider), sig(outsider)},
       "has more than one signature under the key id " + outsider.id},
      {"an odd key id signs twice", keys, {a.id}, 1, {sig(a), {"id\n", "x"}, {"id\n", "y"}},
       "has more than one signature under the key id other"},
      {"a flipped bit", keys, {a.id, b.id}, 2, {sig(a), flipped}, "has 1 good signature of the 2 needed"},
      {"a key outside the role", keys, {a.id, b.id}, 2, {sig(a), sig(outsider)},
       "has 1 good signature of the 2 needed"},
      {"a signature under an unknown id", keys, {a.id, "nope"}, 2, {sig(a), sig(b, "nope")},
       "has 1 good signature of the 2 needed"},
      {"a key's signature filed under another key's id", keys, {a.id, b.id}, 2, {sig(a), sig(c, b.id)},
       "has 1 good signature of the 2 needed"},
      {"one key under two ids", with_c_again, {c.id, c_again_id}, 2, {sig(c), sig(c, c_again_id)},
       "has 1 good signature of the 2 needed"},
      {"an ed25519 key again in upper-case hex", a_upper, {a.id, a_upper_id}, 2, {sig(a), sig(a, a_upper_id)},
       "has 1 good signature of the 2 needed"},
      {"a P-256 key again with its point compressed", ec_compressed, {ec.id, ec_compressed_id}, 2,
       {sig(ec), sig(ec, ec_compressed_id)}, "has 1 good signature of the 2 needed"},
      {"a P-256 key again with other PEM line breaks", ec_wrapped, {ec.id, ec_wrapped_id}, 2,
       {sig(ec), sig(ec, ec_wrapped_id)}, "has 1 good signature of the 2 needed"},
      {"an RSA key again with other PEM line breaks", pss_wrapped, {pss.id, pss_wrapped_id}, 2,
       {sig(pss), sig(pss, pss_wrapped_id)}, "has 1 good signature of the 2 needed"},
      {"the compressed spelling alone is the key", ec_compressed, {ec_compressed_id}, 1,
       {sig(ec, ec_compressed_id)}, ""},
      {"two keys, one of them spelt again", ec_compressed, {ec.id, ec_compressed_id, a.id}, 2,
       {sig(ec), sig(ec, ec_compressed_id), sig(a)}, ""},
      {"a key under an id not its own", with_wrong_id, {a.id, std::string(64, 'f')}, 2,
       {sig(a), sig(b, std::string(64, 'f'))}, "has 1 good signature of the 2 needed"},
      {"an unsupported key", with_unsupported, {a.id, "u"}, 2, {sig(a), {"u", "sig"}},
       "has 1 good signature of the 2 needed (this build cannot verify dsa-sha256 signatures)"},
      {"an unsupported key that did not sign", with_unsupported, {a.id, "u"}, 2, {sig(a)},
       "has 1 good signature of the 2 needed"},
      {"unsupported keys with odd scheme names", with_odd_schemes, {"u", "v", "w"}, 1,
       {{"u", "sig"}, {"v", "sig"}, {"w", "sig"}},
       "has 0 good signatures of the 1 needed (this build cannot verify dsa-sha256, other signatures)"},
  };
  // Every row uses the timestamp role and the same message. reason is cleared each time so no text
  // carries over into the next row.
  for (const auto& c : cases) {
    Envelope envelope{c.signatures, message, "timestamp"};
    RoleKeys role{c.role_ids, c.threshold};
    reason.clear();
    const bool met = ThresholdMet(envelope, c.keys, role, Crypto(), reason);
    // A row passes only when both the verdict and the exact reason text match. An empty want means
    // the threshold must be met with no reason given.
    EXPECT_EQ(c.want.empty(), met) << c.row;
    EXPECT_EQ(c.want, reason) << c.row;
  }
}

}  // namespace
}  // namespace tess::tuf
