// Thresholds of distinct good keys: duplicates, unknown keys, keys under a
// wrong id and unsupported keys count for nothing more.
#include "role_verification.h"

#include <gtest/gtest.h>

#include "test_repository.h"

namespace tess::tuf {
namespace {

using Json = nlohmann::json;
using testing::Crypto;
using testing::NewKey;
using testing::TestKey;

PublicKey Listed(const TestKey& key, bool id_matches = true) {
  return {key.object["keytype"], key.object["scheme"], key.object["keyval"]["public"], id_matches};
}

TEST(RoleVerificationTest, CountsDistinctGoodKeys) {
  const TestKey a = NewKey(), b = NewKey(), c = NewKey(KeyKind::kEcdsaP256), outsider = NewKey();
  const Json signed_part = {{"_type", "timestamp"}, {"version", 1}};
  std::string message, reason;
  ASSERT_TRUE(CanonicalJson(signed_part, message, reason));

  const std::map<std::string, PublicKey> keys = {
      {a.id, Listed(a)}, {b.id, Listed(b)}, {c.id, Listed(c)}, {outsider.id, Listed(outsider)}};
  // The same ECDSA key listed once more with its other key type name: a
  // second id that is truly its own, and still the same key.
  Json c_again = c.object;
  c_again["keytype"] = "ecdsa-sha2-nistp256";
  const std::string c_again_id = *ComputeKeyId(c_again, Crypto());
  auto with_c_again = keys;
  with_c_again[c_again_id] = {"ecdsa-sha2-nistp256", "ecdsa-sha2-nistp256", c.object["keyval"]["public"], true};
  // A key listed under an id that is not its own.
  auto with_wrong_id = keys;
  with_wrong_id[std::string(64, 'f')] = Listed(b, /*id_matches=*/false);
  // A key whose type this build does not verify.
  auto with_unsupported = keys;
  with_unsupported["u"] = {"dsa", "dsa-sha256", "x", true};
  // Two more whose scheme names are not shown as they stand.
  auto with_odd_schemes = with_unsupported;
  with_odd_schemes["v"] = {"dsa", "dsa\nsha256", "y", true};
  with_odd_schemes["w"] = {"dsa", std::string(41, 'd'), "z", true};

  auto sig = [&](const TestKey& k, const std::string& as_id = "") {
    return Signature{as_id.empty() ? k.id : as_id, k.signer->Sign(message)};
  };
  Signature flipped = sig(b);
  flipped.bytes[5] ^= 1;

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
      {"one key's signature twice", keys, {a.id, b.id}, 2, {sig(a), sig(a)}, "has 1 good signature of the 2 needed"},
      {"a bad then a good signature by one key", keys, {b.id}, 1, {flipped, sig(b)}, ""},
      {"a flipped bit", keys, {a.id, b.id}, 2, {sig(a), flipped}, "has 1 good signature of the 2 needed"},
      {"a key outside the role", keys, {a.id, b.id}, 2, {sig(a), sig(outsider)},
       "has 1 good signature of the 2 needed"},
      {"a signature under an unknown id", keys, {a.id, "nope"}, 2, {sig(a), sig(b, "nope")},
       "has 1 good signature of the 2 needed"},
      {"a key's signature filed under another key's id", keys, {a.id, b.id}, 2, {sig(a), sig(c, b.id)},
       "has 1 good signature of the 2 needed"},
      {"one key under two ids", with_c_again, {c.id, c_again_id}, 2, {sig(c), sig(c, c_again_id)},
       "has 1 good signature of the 2 needed"},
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
  for (const auto& c : cases) {
    Envelope envelope{c.signatures, message, "timestamp"};
    RoleKeys role{c.role_ids, c.threshold};
    reason.clear();
    const bool met = ThresholdMet(envelope, c.keys, role, Crypto(), reason);
    EXPECT_EQ(c.want.empty(), met) << c.row;
    EXPECT_EQ(c.want, reason) << c.row;
  }
}

}  // namespace
}  // namespace tess::tuf
