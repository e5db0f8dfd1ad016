// Role names where they meet URLs and file systems: the quoting of a role's
// metadata file name in a URL, and the top-level names that no delegated
// role may take in any case.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "metadata.h"
#include "platform_crypto.h"
#include "tuf_client.h"

namespace tess::tuf {
namespace {

using testing::PlatformCrypto;

// Each row pairs a role name with the exact text UrlQuotedName must return. Letters, digits and
// -_.~ stay as they are. Slash, ?, #, space, %, backslash and colon become %XX in upper-case hex.
// A multi-byte UTF-8 name is quoted byte by byte. So ".." stays "..", but every slash in the name
// comes out as %2F.
TEST(UrlQuotedNameTest, QuotedAsRepositoriesNameTheirFiles) {
  const struct {
    const char* role;
    const char* want;
  } cases[] = {
      {"targets", "targets"},
      {"a-b_c.d~e", "a-b_c.d~e"},
      {"../delegatedrole", "..%2Fdelegatedrole"},
      {"/delegatedrole", "%2Fdelegatedrole"},
      {".hidden", ".hidden"},
      {"..", ".."},
      {"?", "%3F"},
      {"#", "%23"},
      {"a b%", "a%20b%25"},
      {"\\x:y", "%5Cx%3Ay"},
      {"\xc3\xa9", "%C3%A9"},
      {"Team", "Team"},
  };
  // The role is streamed after a failed expectation so the failing row can be identified.
  for (const auto& c : cases) EXPECT_EQ(c.want, UrlQuotedName(c.role)) << c.role;
}

// Only the four names match, in any mix of case. Longer or shorter names, a file name, the empty
// string and a name with a two-byte sequence in place of one letter do not.
TEST(TopLevelRoleNameTest, AnyCaseOfTheFourNames) {
  const struct {
    const char* name;
    bool want;
  } cases[] = {
      {"root", true},      {"Root", true},       {"ROOT", true},       {"timestamp", true}, {"TimeStamp", true},
      {"snapshot", true},  {"SNAPSHOT", true},   {"targets", true},    {"tarGets", true},   {"rooted", false},
      {"roo", false},      {"target", false},    {"root.json", false}, {"", false},         {"r\xc3\xb6ot", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, IsTopLevelRoleName(c.name)) << c.name;
}

// A targets file (unsigned: reading checks the form, not the signatures)
// that delegates to `name`.
std::string DelegatingTo(const std::string& name) {
  // One delegated role with no keys, threshold 1, not terminating, and covering every path through
  // the single pattern "*". Only its name changes between rows.
  nlohmann::json role = {{"name", name}, {"keyids", nlohmann::json::array()}, {"threshold", 1},
                         {"terminating", false}, {"paths", {"*"}}};
  nlohmann::json file = {
      {"signatures", nlohmann::json::array()},
      {"signed",
       {{"_type", "targets"},
        {"spec_version", "1.0.31"},
        {"version", 1},
        {"expires", "2100-01-01T00:00:00Z"},
        {"targets", nlohmann::json::object()},
        {"delegations", {{"keys", nlohmann::json::object()}, {"roles", {role}}}}}}};
  return file.dump();
}

// A delegation named like a top-level role, in any case, must make ReadTargets fail with a reason
// that names the role's JSON path. Names that only resemble one must read.
TEST(TopLevelRoleNameTest, ADelegationToATopLevelNameInAnyCaseIsRefused) {
  const struct {
    const char* name;
    const char* want;  // "" when read
  } cases[] = {
      {"Root", "signed.delegations.roles.Root takes the name of a top-level role"},
      {"TIMESTAMP", "signed.delegations.roles.TIMESTAMP takes the name of a top-level role"},
      {"Snapshot", "signed.delegations.roles.Snapshot takes the name of a top-level role"},
      {"targets", "signed.delegations.roles.targets takes the name of a top-level role"},
      {"Team", ""},
      {"rooted", ""},
  };
  for (const auto& c : cases) {
    Envelope envelope;
    Targets targets;
    std::string reason;
    // PlatformCrypto() supplies the build's own verifier, so this test runs unchanged in both the
    // OpenSSL and the CNG build.
    const bool read = ReadTargets(DelegatingTo(c.name), PlatformCrypto(), envelope, targets, reason);
    // Mapping success to the empty string lets one comparison check both whether the file read and
    // why it did not.
    EXPECT_EQ(c.want, read ? "" : reason) << c.name;
  }
}

}  // namespace
}  // namespace tess::tuf
