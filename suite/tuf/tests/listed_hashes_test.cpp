// The hashes a target or metadata file is checked against: SHA-512 against
// the FIPS 180-4 examples, and a target's length and listed hashes as both
// builds check them (every SHA-256 and SHA-512 listed must match, other
// algorithms are passed over, and one of the two must be listed).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "listed_hashes.h"
#include "metadata.h"
#include "platform_crypto.h"
#include "sha512.h"
#include "target_check.h"

namespace tess::tuf {
namespace {

using testing::PlatformCrypto;

// Feeds the input in pieces of `piece` bytes, the last one shorter: 300 bytes in pieces of 128 go
// in as 128, 128 and 44. The digest comes back as hex.
std::string Sha512Hex(const std::string& bytes, std::size_t piece) {
  Sha512 hash;
  for (std::size_t at = 0; at < bytes.size(); at += piece) hash.Add(bytes.data() + at, std::min(piece, bytes.size() - at));
  const Sha512Digest digest = hash.Finish();
  return ToHex(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

TEST(Sha512Test, FipsExamplesAndEveryPaddingEdgeInAnyPieces) {
  const struct {
    const char* row;
    std::string bytes;
    const char* want;
  } cases[] = {
      {"empty", "",
       "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a8"
       "1a538327af927da3e"},
      {"abc", "abc",
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80"
       "e2a9ac94fa54ca49f"},
      {"896 bits",
       "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd265"
       "45e96e55b874be909"},
      // 111 bytes leave room for the marker and the length in one block,
      // 112 do not; 128 fill a block exactly.
      {"111 bytes", std::string(111, 'x'),
       "9a2a120825c2319867758ec277924f6faa254968bf752046dacdd948d8ad299b10359fd04bfd7d3810b5fa1b16a294236138baff981cbb8"
       "5248478053ac4d3dd"},
      {"112 bytes", std::string(112, 'x'),
       "a3722b515ef40c910f2419f6e0da8ca51d410114ce6272faae64045f9e9f630e7fa8dd5a3243c9860b899d148c3da4bc0f9e07454542604"
       "d030bb55531fe0d5b"},
      {"128 bytes", std::string(128, 'x'),
       "e2e22f8422b54b06e35c3ea30a383d1de7a8fbc27992923074103117020d8dd7024c3ecf7d6d1a15a6de5a75ff32fb486b9e8ced4c02ffe"
       "05822bf2cb734d0e0"},
      {"a million a", std::string(1000000, 'a'),
       "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2"
       "e4eadb217ad8cc09b"},
  };
  for (const auto& c : cases) {
    // Piece sizes on both sides of the 128-byte block and one far larger, so the digest must not
    // depend on how the input is split.
    for (std::size_t piece : {std::size_t{1}, std::size_t{127}, std::size_t{128}, std::size_t{129}, std::size_t{65536}}) {
      // One-byte pieces are used only up to 1000 bytes, which leaves the million-byte row to the
      // larger pieces.
      if (piece == 1 && c.bytes.size() > 1000) continue;
      EXPECT_EQ(c.want, Sha512Hex(c.bytes, piece)) << c.row << " in pieces of " << piece;
    }
  }
}

TEST(TargetCheckTest, LengthAndEveryListedHashThisClientComputes) {
  const std::string content = "engine descriptor";
  const std::string sha256 = "733944696741a4c11a2d0d4b5c0e133a4e4eb772b1a572f2d0937cc283deca28";
  const std::string sha512 =
      "e1aa821d5c7693f8fbf2c4cb9873fb7469338f430f38ca1170b39734ebda561f300754c21aac4e93bac4fdef09b8211860ba9973652294"
      "013796e05a4ad8fd09";
  const std::string wrong256(64, '0');
  const std::string wrong512(128, '0');
  using Hashes = std::map<std::string, std::string>;
  const struct {
    const char* row;
    Hashes hashes;
    std::string bytes;
    // Whether both Add calls took their bytes.
    bool all_taken;
    std::optional<std::string> want;
  } cases[] = {
      {"SHA-256 as listed", {{"sha256", sha256}}, content, true, std::nullopt},
      {"SHA-512 as listed", {{"sha512", sha512}}, content, true, std::nullopt},
      {"both as listed", {{"sha256", sha256}, {"sha512", sha512}}, content, true, std::nullopt},
      {"changed, same length", {{"sha256", sha256}}, "engine descriptoR", true, "has another SHA-256 than listed"},
      {"changed, SHA-512 only", {{"sha512", sha512}}, "engine descriptoR", true, "has another SHA-512 than listed"},
      {"SHA-256 right, SHA-512 wrong", {{"sha256", sha256}, {"sha512", wrong512}}, content, true,
       "has another SHA-512 than listed"},
      {"SHA-256 wrong, SHA-512 right", {{"sha256", wrong256}, {"sha512", sha512}}, content, true,
       "has another SHA-256 than listed"},
      {"an unknown algorithm beside SHA-512", {{"blake2b-256", wrong256}, {"sha512", sha512}}, content, true,
       std::nullopt},
      {"unknown algorithms only", {{"blake2b-256", sha256}, {"md5", "00"}}, content, true,
       "lists no hash this client computes (sha256, sha512)"},
      {"shorter", {{"sha256", sha256}}, "engine", true, "is 6 bytes, not the 17 listed"},
      {"longer", {{"sha512", sha512}}, "engine descriptor!", false, "is longer than the 17 bytes listed"},
  };
  for (const auto& c : cases) {
    // The listed length is always that of content, 17 bytes, so rows whose bytes differ in length
    // fail on length.
    TargetCheck check(TargetFile{content.size(), c.hashes}, PlatformCrypto());
    // In two pieces, as a transfer hands them over.
    const bool first = check.Add(c.bytes.data(), 3);
    const bool rest = check.Add(c.bytes.data() + 3, c.bytes.size() - 3);
    // Add refuses bytes past the listed length: for "longer", 3 are taken, then 15 more would make
    // 18 of 17, so the second call returns false; a short input is caught only by Finish.
    EXPECT_EQ(c.all_taken, first && rest) << c.row;
    // Length is judged before hashes, since "shorter" reports 6 of 17 though its hash differs too;
    // a wrong SHA-256 is reported even with SHA-512 right, and unknown algorithms matter only when
    // neither SHA-256 nor SHA-512 is listed.
    EXPECT_EQ(c.want, check.Finish()) << c.row;
    // ListsKnownHash is true exactly when sha256 or sha512 is among the keys, whatever their
    // values.
    EXPECT_EQ(c.hashes.count("sha256") || c.hashes.count("sha512"), ListsKnownHash(c.hashes)) << c.row;
  }
}

}  // namespace
}  // namespace tess::tuf
