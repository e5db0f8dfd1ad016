// Searching the delegations for a target: the patterns a delegation covers,
// the order of the search, terminating delegations, cycles and the bound on
// the roles searched.
#include <gtest/gtest.h>

#include "path_pattern.h"
#include "test_repository.h"
#include "tuf_client.h"

namespace tess::tuf {
namespace {

using testing::Crypto;
using testing::DelegationSetup;
using testing::FixedClock;
using testing::MemoryFetcher;
using testing::MemoryStore;
using testing::NewKey;
using testing::TestRepository;

using Paths = std::vector<std::string>;

TEST(PathPatternTest, MatchesOneSegmentAtATime) {
  const struct {
    const char* pattern;
    const char* path;
    bool want;
  } cases[] = {
      {"pkg/*", "pkg/a.nq", true},          {"pkg/*", "pkg/sub/a.nq", false},
      {"pkg/*", "pkg", false},              {"*", "engine.ui", true},
      {"*", "pkg/a", false},                {"*/*", "pkg/a", true},
      {"pkg/*.nq", "pkg/Tsrenew.nq", true}, {"pkg/*.nq", "pkg/Tsrenew.nqx", false},
      {"pkg/*.nq", "pkg/.nq", true},        {"a-?.nq", "a-2.nq", true},
      {"a-?.nq", "a-12.nq", false},         {"a-[0-9].nq", "a-7.nq", true},
      {"a-[0-9].nq", "a-x.nq", false},      {"a-[!0-9].nq", "a-x.nq", true},
      {"a-[!0-9].nq", "a-7.nq", false},     {"a-[xy].nq", "a-y.nq", true},
      {"a[b", "a[b", true},                 {"*a*b*", "xxaxxbxx", true},
      {"*a*b*", "xxbxxaxx", false},         {"exact/name", "exact/name", true},
      {"exact/name", "exact/Name", false},  {"", "", true},
      {"pkg/", "pkg/", true},               {"pkg/", "pkg/a", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.want, PathPatternMatches(c.pattern, c.path)) << c.pattern << " ~ " << c.path;
  }
}

class DelegationTest : public ::testing::Test {
 protected:
  void Delegate(const std::string& from, DelegationSetup d, std::map<std::string, std::string> contents = {}) {
    if (!repo.roles[d.name].keys.size()) repo.roles[d.name].keys = {NewKey()};
    if (!contents.empty()) repo.target_contents[d.name] = contents;
    repo.delegations[from].push_back(std::move(d));
  }

  // Publishes, refreshes, and looks `paths` up: for each "role" that vouches
  // for it, or the lookup's line.
  std::vector<std::string> Lookup(const Paths& paths) {
    repo.PublishAll();
    MemoryStore store;
    EXPECT_FALSE(TufClient::InstallTrustedRoot(store, Crypto(), repo.RootFile(1)));
    MemoryFetcher fetcher(repo.files);
    TufClient client(fetcher, store, clock, Crypto());
    auto failure = client.Refresh();
    EXPECT_FALSE(failure) << failure->Line();
    std::vector<std::string> out;
    for (const auto& path : paths) {
      const TargetLookup found = client.Lookup(path);
      out.push_back(found.outcome == TargetLookup::Outcome::kFound ? found.role : found.Line());
    }
    return out;
  }

  TestRepository repo;
  FixedClock clock;
};

TEST_F(DelegationTest, DepthFirstInListedOrderAndTerminatingStops) {
  Delegate("targets", {"a", true, Paths{"pkg/*"}, std::nullopt}, {{"pkg/a", "from a"}});
  Delegate("targets", {"b", false, Paths{"pkg/*", "*"}, std::nullopt},
           {{"pkg/y", "from b"}, {"other", "from b"}, {"pkg/x1", "from b"}});
  Delegate("a", {"a1", false, Paths{"pkg/x*"}, std::nullopt}, {{"pkg/x1", "from a1"}});
  // A terminating delegation further down ends the whole search, the
  // delegator's later siblings included.
  Delegate("targets", {"c", false, Paths{"deep/*"}, std::nullopt});
  Delegate("c", {"c1", true, Paths{"deep/*"}, std::nullopt});
  Delegate("targets", {"d", false, Paths{"deep/*"}, std::nullopt}, {{"deep/z", "from d"}, {"deep/c", "from d"}});
  Delegate("c1", {"c2", false, Paths{"deep/c"}, std::nullopt}, {{"deep/c", "from c2"}});
  EXPECT_EQ((std::vector<std::string>{"targets", "a", "a1", "pkg/y: not vouched for (no role lists it)", "b",
                                      "pkg/sub/z: not vouched for (no role lists it)",
                                      "deep/z: not vouched for (no role lists it)", "c2"}),
            Lookup({"engine.ui", "pkg/a", "pkg/x1", "pkg/y", "other", "pkg/sub/z", "deep/z", "deep/c"}));
}

TEST_F(DelegationTest, PathHashPrefixes) {
  const std::string digest = Sha256Hex("hashed/file", Crypto());
  const std::string other_prefix = digest[0] == '0' ? "1" : "0";
  Delegate("targets", {"bin-1", false, std::nullopt, Paths{other_prefix}}, {{"hashed/file", "wrong bin"}});
  Delegate("targets", {"bin-2", false, std::nullopt, Paths{digest.substr(0, 2)}}, {{"hashed/file", "x"}});
  EXPECT_EQ((std::vector<std::string>{"bin-2"}), Lookup({"hashed/file"}));
}

TEST_F(DelegationTest, CyclesEndAndTheNumberOfRolesIsBounded) {
  Delegate("targets", {"a", false, Paths{"*"}, std::nullopt});
  Delegate("a", {"b", false, Paths{"*"}, std::nullopt});
  Delegate("b", {"a", false, Paths{"*"}, std::nullopt});
  EXPECT_EQ((std::vector<std::string>{"x: not vouched for (no role lists it)"}), Lookup({"x"}));

  TestRepository chain;
  repo = chain;
  repo.delegations.clear();
  // targets -> d1 -> ... -> d33: d32 is the 32nd delegated role searched.
  for (int i = 1; i <= 33; ++i) {
    Delegate(i == 1 ? "targets" : "d" + std::to_string(i - 1), {"d" + std::to_string(i), false, Paths{"*"}, std::nullopt},
             {{"in" + std::to_string(i), "x"}});
  }
  EXPECT_EQ((std::vector<std::string>{"d32", "in33: not vouched for (more than 32 delegated roles searched)"}),
            Lookup({"in32", "in33"}));
}

TEST(EncodedNameTest, OneFileNameForAnyRoleOrPath) {
  const struct {
    const char* name;
    const char* want;
  } cases[] = {
      {"targets", "targets"},       {"a-b_c.d", "a-b_c.d"},    {"pkg/x", "pkg%2Fx"},
      {"..", "%2E."},               {".hidden", "%2Ehidden"},  {"a b%", "a%20b%25"},
      {"\\x:y", "%5Cx%3Ay"},   {"\xc3\xa9", "%C3%A9"},    {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, EncodedName(c.name)) << c.name;
}

TEST_F(DelegationTest, ADelegatedRoleIsFetchedUnderItsEncodedName) {
  Delegate("targets", {"team/a b", false, Paths{"*"}, std::nullopt}, {{"x", "x"}});
  repo.PublishAll();
  MemoryStore store;
  ASSERT_FALSE(TufClient::InstallTrustedRoot(store, Crypto(), repo.RootFile(1)));
  repo.files["team%2Fa%20b.json"] = repo.files["team/a b.json"];
  MemoryFetcher fetcher(repo.files);
  TufClient client(fetcher, store, clock, Crypto());
  ASSERT_FALSE(client.Refresh());
  EXPECT_EQ("team/a b", client.Lookup("x").role);
  EXPECT_EQ("team%2Fa%20b.json", fetcher.requests.back().first);
  EXPECT_TRUE(store.files.count("team/a b"));
}

TEST_F(DelegationTest, ADelegatedRoleIsVerifiedWithTheDelegatorsKeys) {
  Delegate("targets", {"a", false, Paths{"*"}, std::nullopt}, {{"x", "x"}});
  repo.roles["a"].signers = repo.roles["targets"].keys;
  EXPECT_EQ((std::vector<std::string>{"metadata: a has 0 good signatures of the 1 needed"}), Lookup({"x"}));
  repo.roles["a"].signers.clear();
  repo.roles["a"].expires = clock.now;
  EXPECT_EQ((std::vector<std::string>{"metadata: a expired at " + FormatUtcTime(clock.now)}), Lookup({"x"}));
}

}  // namespace
}  // namespace tess::tuf
