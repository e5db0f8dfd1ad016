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

// Each row pairs a pattern with a path and the expected verdict: `*` and `?` never cross a `/`,
// `[...]` takes a range or a `!` negation while an unclosed `[` is matched as itself, matching is
// case-sensitive, and an empty pattern matches the empty path.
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
    // One loop checks every row, so the streamed pattern and path name the one that failed.
    EXPECT_EQ(c.want, PathPatternMatches(c.pattern, c.path)) << c.pattern << " ~ " << c.path;
  }
}

// Each test fills `repo` through Delegate and then reads results through Lookup, which builds a
// fresh store, fetcher and client over the published files with the fixture's fixed clock.
class DelegationTest : public ::testing::Test {
 protected:
  // Appends `d` to the delegator's list, so the order of calls is the listed order the search
  // follows. A role gets a new key only while it has none, so a second delegation of the same name
  // keeps the first key. Target contents are recorded only when some are given.
  void Delegate(const std::string& from, DelegationSetup d, std::map<std::string, std::string> contents = {}) {
    // operator[] creates the role's entry when it is absent, so this check also registers the
    // role.
    if (!repo.roles[d.name].keys.size()) repo.roles[d.name].keys = {NewKey()};
    if (!contents.empty()) repo.target_contents[d.name] = contents;
    repo.delegations[from].push_back(std::move(d));
  }

  // Publishes, refreshes, and looks `paths` up: for each "role" that vouches
  // for it, or the lookup's line.
  std::vector<std::string> Lookup(const Paths& paths) {
    // Publishing here, after every Delegate call, makes the files reflect all the delegations the
    // test added.
    repo.PublishAll();
    MemoryStore store;
    // The client starts from version 1 of root; a present value would be a failure.
    EXPECT_FALSE(TufClient::InstallTrustedRoot(store, Crypto(), repo.RootFile(1)));
    MemoryFetcher fetcher(repo.files);
    TufClient client(fetcher, store, clock, Crypto());
    auto failure = client.Refresh();
    // gtest builds the streamed message only when the expectation fails, so Line() is called only
    // on a failure that is present.
    EXPECT_FALSE(failure) << failure->Line();
    std::vector<std::string> out;
    for (const auto& path : paths) {
      const TargetLookup found = client.Lookup(path);
      // A found path yields the vouching role's name and anything else yields the lookup's own
      // line, so one vector holds both kinds of result.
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
  // a1 sits below a, so the depth-first search reaches it before b, which also lists pkg/x1.
  Delegate("a", {"a1", false, Paths{"pkg/x*"}, std::nullopt}, {{"pkg/x1", "from a1"}});
  // A terminating delegation further down ends the whole search, the
  // delegator's later siblings included.
  Delegate("targets", {"c", false, Paths{"deep/*"}, std::nullopt});
  Delegate("c", {"c1", true, Paths{"deep/*"}, std::nullopt});
  // d lists deep/z but comes after c in targets' list, so deep/ paths never reach it.
  Delegate("targets", {"d", false, Paths{"deep/*"}, std::nullopt}, {{"deep/z", "from d"}, {"deep/c", "from d"}});
  Delegate("c1", {"c2", false, Paths{"deep/c"}, std::nullopt}, {{"deep/c", "from c2"}});
  EXPECT_EQ((std::vector<std::string>{"targets", "a", "a1", "pkg/y: not vouched for (no role lists it)", "b",
                                      "pkg/sub/z: not vouched for (no role lists it)",
                                      "deep/z: not vouched for (no role lists it)", "c2"}),
            Lookup({"engine.ui", "pkg/a", "pkg/x1", "pkg/y", "other", "pkg/sub/z", "deep/z", "deep/c"}));
}

TEST_F(DelegationTest, PathHashPrefixes) {
  // The delegations below pick this path by a prefix of this hex digest rather than by a pattern.
  const std::string digest = Sha256Hex("hashed/file", Crypto());
  // A one-digit prefix the digest does not start with: "1" when it starts with '0', else "0".
  const std::string other_prefix = digest[0] == '0' ? "1" : "0";
  // bin-1 lists the file, but its prefix does not cover the path's digest, so its listing must be
  // passed over.
  Delegate("targets", {"bin-1", false, std::nullopt, Paths{other_prefix}}, {{"hashed/file", "wrong bin"}});
  // bin-2's two-digit prefix is cut from the digest itself, so it covers the path.
  Delegate("targets", {"bin-2", false, std::nullopt, Paths{digest.substr(0, 2)}}, {{"hashed/file", "x"}});
  EXPECT_EQ((std::vector<std::string>{"bin-2"}), Lookup({"hashed/file"}));
}

TEST_F(DelegationTest, CyclesEndAndTheNumberOfRolesIsBounded) {
  Delegate("targets", {"a", false, Paths{"*"}, std::nullopt});
  Delegate("a", {"b", false, Paths{"*"}, std::nullopt});
  // b delegates back to a, closing a cycle that the search has to leave; x is listed nowhere, so
  // the expected result is the not-vouched line.
  Delegate("b", {"a", false, Paths{"*"}, std::nullopt});
  EXPECT_EQ((std::vector<std::string>{"x: not vouched for (no role lists it)"}), Lookup({"x"}));

  TestRepository chain;
  // Assigning a fresh repository drops the cycle's roles before the chain is built.
  repo = chain;
  // With no delegation left, d1 below is the only role targets delegates to.
  repo.delegations.clear();
  // targets -> d1 -> ... -> d33: d32 is the 32nd delegated role searched.
  for (int i = 1; i <= 33; ++i) {
    // Role d_i lists only in{i} and delegates to d_{i+1}, so in{i} is found only after i delegated
    // roles have been searched.
    Delegate(i == 1 ? "targets" : "d" + std::to_string(i - 1), {"d" + std::to_string(i), false, Paths{"*"}, std::nullopt},
             {{"in" + std::to_string(i), "x"}});
  }
  // in32 needs 32 roles and is found in d32; in33 needs a 33rd, past the bound, so the lookup
  // reports the bound instead of naming d33.
  EXPECT_EQ((std::vector<std::string>{"d32", "in33: not vouched for (more than 32 delegated roles searched)"}),
            Lookup({"in32", "in33"}));
}

// Rows fix the encoding: lowercase letters, '-', '_' and a '.' after the first character are kept;
// a leading '.', '/', space, '%', backslash and ':' become %XX in upper-case hex; bytes above 0x7F
// are escaped one at a time; the empty name stays empty.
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

// A delegated role's metadata is fetched under its name quoted for a URL
// (UrlQuotedName) and kept under the name itself; the store encodes it.
TEST_F(DelegationTest, ADelegatedRoleIsFetchedUnderItsQuotedName) {
  // Each row gives a role name and the file name the client must request for it; unlike
  // EncodedName, leading dots are left as they are while '/', space and '?' are escaped.
  const struct {
    const char* role;
    const char* fetched_as;
  } cases[] = {
      {"team/a b", "team%2Fa%20b.json"},
      {"../delegatedrole", "..%2Fdelegatedrole.json"},
      {"?", "%3F.json"},
      {".hidden", ".hidden.json"},
  };
  for (const auto& c : cases) {
    TestRepository r;
    // Each row starts from a fresh repository, so only that row's role is delegated.
    repo = r;
    Delegate("targets", {c.role, false, Paths{"*"}, std::nullopt}, {{"x", "x"}});
    repo.PublishAll();
    MemoryStore store;
    ASSERT_FALSE(TufClient::InstallTrustedRoot(store, Crypto(), repo.RootFile(1)));
    const std::string published = std::string(c.role) + ".json";
    // The repository publishes under the raw name; moving the bytes to the quoted name means
    // refresh and lookup succeed only if the client asks for the quoted name.
    if (published != c.fetched_as) {
      repo.files[c.fetched_as] = repo.files[published];
      repo.files.erase(published);
    }
    MemoryFetcher fetcher(repo.files);
    TufClient client(fetcher, store, clock, Crypto());
    ASSERT_FALSE(client.Refresh()) << c.role;
    EXPECT_EQ(c.role, client.Lookup("x").role) << c.role;
    // The role's quoted file name must be the client's most recent request, the one made in
    // loading the role for x.
    EXPECT_EQ(c.fetched_as, fetcher.requests.back().first) << c.role;
    // The store keeps the role under its plain name, whatever encoding it applies inside.
    EXPECT_TRUE(store.files.count(c.role)) << c.role;
  }
}

// However many paths are looked up, each delegated role is read and
// verified once in a refresh (fetched only when the kept copy is not the
// listed version), and a role that failed fails again without a new fetch.
TEST_F(DelegationTest, EachDelegatedRoleIsLoadedOncePerRefresh) {
  std::map<std::string, std::string> contents;
  // 200 paths, all given to b, so one lookup pattern repeats 200 times.
  for (int i = 0; i < 200; ++i) contents["pkg/file" + std::to_string(i)] = "content " + std::to_string(i);
  Delegate("targets", {"a", false, Paths{"pkg/*"}, std::nullopt}, {{"elsewhere", "x"}});
  Delegate("targets", {"b", false, Paths{"pkg/*"}, std::nullopt}, contents);
  Delegate("targets", {"broken", false, Paths{"other/*"}, std::nullopt}, {{"other/x", "x"}});
  repo.PublishAll();
  // Removed after PublishAll, so the snapshot still lists broken while the server lacks its file.
  repo.files.erase("broken.json");
  MemoryStore store;
  ASSERT_FALSE(TufClient::InstallTrustedRoot(store, Crypto(), repo.RootFile(1)));
  MemoryFetcher fetcher(repo.files);
  // Both refreshes share the store and fetcher: the second reuses the stored copies of a and b,
  // whose versions match the listing, while broken, never stored, is fetched again.
  for (int refresh = 0; refresh < 2; ++refresh) {
    TufClient client(fetcher, store, clock, Crypto());
    ASSERT_FALSE(client.Refresh());
    // Cleared after Refresh, so loads and requests count only what the lookups cause.
    store.loads.clear();
    fetcher.requests.clear();
    for (const auto& [path, content] : contents) {
      ASSERT_EQ("b", client.Lookup(path).role) << path;
    }
    // Three identical failures must come from a single failed load, as the loads check below
    // requires.
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ("metadata: broken broken.json is not on the server", client.Lookup("other/x").Line());
    }
    // Each role appears once, in the order first searched, however many lookups touched it.
    EXPECT_EQ((std::vector<std::string>{"a", "b", "broken"}), store.loads) << "refresh " << refresh;
    std::vector<std::string> fetched;
    for (const auto& request : fetcher.requests) fetched.push_back(request.first);
    const std::vector<std::string> first = {"a.json", "b.json", "broken.json"};
    EXPECT_EQ(refresh == 0 ? first : std::vector<std::string>{"broken.json"}, fetched) << "refresh " << refresh;
  }
}

// One role delegated by two roles with different keys: verified with each
// delegator's keys on its own, so a copy verified through the first is not
// taken through the second, in either order.
TEST_F(DelegationTest, ARoleReachedThroughAnotherDelegatorIsVerifiedWithItsKeys) {
  // Two keys, so each parent can list release under a different one.
  const testing::TestKey key_a = NewKey(), key_b = NewKey();
  Delegate("targets", {"parent-a", false, Paths{"team-a/*"}, std::nullopt});
  Delegate("targets", {"parent-b", false, Paths{"team-b/*"}, std::nullopt});
  Delegate("parent-a", {"release", false, Paths{"team-a/*"}, std::nullopt},
           {{"team-a/root", "trusted A"}, {"team-b/root", "malicious B"}});
  Delegate("parent-b", {"release", false, Paths{"team-b/*"}, std::nullopt});
  // Each parent is published while release's keys are set to that parent's key, so parent-a lists
  // key_a and parent-b lists key_b for the same role.
  repo.roles["release"].keys = {key_a};
  repo.PublishTargets("parent-a");
  repo.roles["release"].keys = {key_b};
  repo.PublishTargets("parent-b");
  // release is signed by key_a only, so it verifies through parent-a and has no good signature
  // through parent-b.
  repo.roles["release"].signers = {key_a};
  repo.PublishTargets("release");
  // targets, snapshot and timestamp are published after the roles below them, so they describe the
  // final files.
  repo.PublishTargets("targets");
  repo.PublishSnapshot();
  repo.PublishTimestamp();
  const std::string refused = "metadata: release has 0 good signatures of the 1 needed";
  const struct {
    const char* row;
    std::vector<std::string> paths;
  } cases[] = {
      {"A first", {"team-a/root", "team-b/root", "team-a/root"}},
      {"B first", {"team-b/root", "team-a/root", "team-b/root"}},
  };
  // Each row uses a fresh store and client, so a copy verified in one row cannot carry over into
  // the other.
  for (const auto& c : cases) {
    MemoryStore store;
    ASSERT_FALSE(TufClient::InstallTrustedRoot(store, Crypto(), repo.RootFile(1)));
    MemoryFetcher fetcher(repo.files);
    TufClient client(fetcher, store, clock, Crypto());
    ASSERT_FALSE(client.Refresh()) << c.row;
    for (const auto& path : c.paths) {
      const TargetLookup found = client.Lookup(path);
      // team-a/root comes through parent-a and is accepted; team-b/root comes through parent-b and
      // must be refused even though release lists it.
      if (path == "team-a/root") {
        EXPECT_EQ("release", found.role) << c.row << " " << path;
      } else {
        // Only the start of the line is compared, so any text after it is left unchecked.
        EXPECT_EQ(refused, found.Line().substr(0, refused.size())) << c.row << " " << path;
      }
    }
  }
}

}  // namespace
}  // namespace tess::tuf
