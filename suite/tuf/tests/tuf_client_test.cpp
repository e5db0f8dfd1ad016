// The client's order of checks against a repository in memory: what it
// fetches with which bound, what it accepts and keeps, and the line it gives
// for each refusal.
#include "tuf_client.h"

#include <gtest/gtest.h>

#include "target_check.h"
#include "test_repository.h"

namespace tess::tuf {
namespace {

using testing::Crypto;
using testing::FixedClock;
using testing::MemoryFetcher;
using testing::MemoryStore;
using testing::NewKey;
using testing::TestRepository;

// The names a fetcher was asked for, in order.
std::vector<std::string> RequestedNames(const MemoryFetcher& fetcher) {
  // Collects only the first element of each recorded request pair, so comparisons here ignore the
  // byte bound the client passed with each name.
  std::vector<std::string> names;
  for (const auto& r : fetcher.requests) names.push_back(r.first);
  return names;
}

// Each test shares one repository, store, clock and fetcher. The fetcher holds a reference to
// repo.files, so anything a test publishes or overwrites in repo.files is what the next fetch
// sees. fetcher is declared after repo so the map it refers to already exists when it is built.
class TufClientTest : public ::testing::Test {
 protected:
  // Trusts the repository's first root.
  void Trust() { ASSERT_FALSE(TufClient::InstallTrustedRoot(store, Crypto(), repo.RootFile(1))); }

  // "" on success, else the failure's line.
  std::string Refresh() {
    // Clears the log so Requested() shows only this refresh. A new client is built on each call,
    // so all trust it starts from is what the store holds, not state kept in an earlier client.
    fetcher.requests.clear();
    TufClient client(fetcher, store, clock, Crypto());
    auto failure = client.Refresh();
    return failure ? failure->Line() : "";
  }

  std::vector<std::string> Requested() const { return RequestedNames(fetcher); }

  // Built with one fresh key per role and a first root already in files, as RootFile(1) in Trust()
  // relies on.
  TestRepository repo;
  MemoryStore store;
  FixedClock clock;
  MemoryFetcher fetcher{repo.files};
};

// The trusted root is version 1, so the client first asks for 2.root.json under the 512 KiB root
// bound and the timestamp under 16 KiB. Snapshot and targets are bounded by exactly the length the
// file above lists, which is why their bounds equal the published sizes.
TEST_F(TufClientTest, FirstRefreshFetchesEachRoleOnceWithItsBoundAndKeepsIt) {
  Trust();
  ASSERT_EQ("", Refresh());
  // Requests are compared with their bounds here, unlike Requested(), which drops them.
  const std::vector<std::pair<std::string, std::uint64_t>> want = {
      {"2.root.json", 512 * 1024},
      {"timestamp.json", 16 * 1024},
      {"snapshot.json", repo.files["snapshot.json"].size()},
      {"targets.json", repo.files["targets.json"].size()},
  };
  EXPECT_EQ(want, fetcher.requests);
  EXPECT_EQ(repo.files["timestamp.json"], store.files["timestamp"]);
  EXPECT_EQ(repo.files["snapshot.json"], store.files["snapshot"]);
  EXPECT_EQ(repo.files["targets.json"], store.files["targets"]);
}

// The second refresh finds the same timestamp, so it fetches neither snapshot nor targets again.
// Only after PublishAll gives a new timestamp, snapshot and targets does the third refresh fetch
// all four names.
TEST_F(TufClientTest, UnchangedRepositoryFetchesOnlyTheNextRootAndTheTimestamp) {
  Trust();
  ASSERT_EQ("", Refresh());
  ASSERT_EQ("", Refresh());
  EXPECT_EQ((std::vector<std::string>{"2.root.json", "timestamp.json"}), Requested());
  // Changing a target's content only takes effect when PublishAll re-signs the targets role and
  // the roles above it.
  repo.target_contents["targets"]["new.txt"] = "new";
  repo.PublishAll();
  ASSERT_EQ("", Refresh());
  EXPECT_EQ((std::vector<std::string>{"2.root.json", "timestamp.json", "snapshot.json", "targets.json"}),
            Requested());
}

// Lookup works from what the last Refresh verified. Before any refresh it says why, and a path no
// role lists gets its own reason, distinct from a listing without a usable hash.
TEST_F(TufClientTest, LookupGivesLengthAndHashOrSaysWhyNot) {
  Trust();
  TufClient client(fetcher, store, clock, Crypto());
  EXPECT_EQ("engine.ui: not vouched for (the metadata was not refreshed)", client.Lookup("engine.ui").Line());
  ASSERT_FALSE(client.Refresh());
  const TargetLookup found = client.Lookup("pkg/Tsrenew.nq");
  ASSERT_EQ(TargetLookup::Outcome::kFound, found.outcome);
  EXPECT_EQ("", found.Line());
  EXPECT_EQ("targets", found.role);
  // 15 is the length of "updater package": seven letters, a space, seven letters.
  EXPECT_EQ(15u, found.target.length);
  EXPECT_EQ(Sha256Hex("updater package", Crypto()), found.target.hashes.at("sha256"));
  // Without consistent snapshots the file to fetch is named by the target path itself.
  EXPECT_EQ("pkg/Tsrenew.nq", client.TargetFileName("pkg/Tsrenew.nq", found.target));
  EXPECT_EQ("pkg/other.nq: not vouched for (no role lists it)", client.Lookup("pkg/other.nq").Line());
}

// A found target must list a hash the client computes; the engine, which
// keeps only a target's SHA-256, asks for that one (the default).
TEST_F(TufClientTest, AFoundTargetListsAHashTheCallerChecks) {
  // Each row builds its own repository with consistent snapshots on, so the found row also checks
  // which listed hash is put in front of the base name. With both hashes listed and SHA-256 not
  // required, SHA-256 is still the one used.
  const std::string sha256 = Sha256Hex("updater package", Crypto());
  const std::string sha512 = testing::OpenSslSha512Hex("updater package");
  const struct {
    const char* row;
    std::vector<std::string> algorithms;
    bool sha256_required;
    std::string want;             // the line, "" when found
    std::string fetched_as;       // with consistent snapshots, when found
  } cases[] = {
      {"SHA-256", {"sha256"}, true, "", "pkg/" + sha256 + ".Tsrenew.nq"},
      {"SHA-512 where SHA-256 is required", {"sha512"}, true,
       "pkg/Tsrenew.nq: not vouched for (targets lists it without a SHA-256 hash)", ""},
      {"SHA-512", {"sha512"}, false, "", "pkg/" + sha512 + ".Tsrenew.nq"},
      {"both", {"sha512", "sha256"}, false, "", "pkg/" + sha256 + ".Tsrenew.nq"},
      {"an unknown algorithm only", {"blake2b-256"}, false,
       "pkg/Tsrenew.nq: not vouched for (targets lists it with no hash this client computes (sha256, sha512))", ""},
  };
  // PublishRoot runs before target_hash_algorithms is set, so root 2 carries consistent_snapshot.
  // The client walks from root 1 to root 2 and learns it there.
  for (const auto& c : cases) {
    TestRepository r;
    r.consistent_snapshot = true;
    r.PublishRoot();
    r.target_hash_algorithms = c.algorithms;
    r.PublishAll();
    MemoryStore s;
    MemoryFetcher f(r.files);
    ASSERT_FALSE(TufClient::InstallTrustedRoot(s, Crypto(), r.RootFile(1)));
    ClientLimits limits;
    limits.sha256_required = c.sha256_required;
    TufClient client(f, s, clock, Crypto(), limits);
    ASSERT_FALSE(client.Refresh()) << c.row;
    const TargetLookup found = client.Lookup("pkg/Tsrenew.nq");
    EXPECT_EQ(c.want, found.Line()) << c.row;
    // The fetched name keeps the "pkg/" directory and puts the hash before the base name. Each row
    // checks it only when the target was found.
    if (c.want.empty()) EXPECT_EQ(c.fetched_as, client.TargetFileName("pkg/Tsrenew.nq", found.target)) << c.row;
  }
}

// Offsets of 1, 0 and -1 seconds show that metadata expiring at exactly the clock's second is
// already refused. Only an expiry one second later passes.
TEST_F(TufClientTest, ExpiryIsCheckedToTheSecond) {
  for (const char* role : {"root", "timestamp", "snapshot", "targets"}) {
    for (int offset : {1, 0, -1}) {
      TestRepository r;
      MemoryStore s;
      MemoryFetcher f(r.files);
      ASSERT_FALSE(TufClient::InstallTrustedRoot(s, Crypto(), r.RootFile(1)));
      // The root already trusted keeps its far-future expiry. For the root row only PublishRoot
      // writes version 2 with the new expiry, and that is the version the client must refuse.
      r.roles[role].expires = clock.now + offset;
      if (std::string(role) == "root") r.PublishRoot();
      r.PublishAll();
      TufClient client(f, s, clock, Crypto());
      auto failure = client.Refresh();
      const std::string got = failure ? failure->Line() : "";
      const std::string want =
          offset > 0 ? "" : std::string("metadata: ") + role + " expired at " + FormatUtcTime(clock.now + offset);
      EXPECT_EQ(want, got) << role << " expires " << offset << "s after now";
    }
  }
}

// A refresh must never accept a timestamp older than the trusted one, nor a snapshot version lower
// than the one already trusted.
TEST_F(TufClientTest, RollbacksAreRefused) {
  Trust();
  ASSERT_EQ("", Refresh());
  // A copy of every file from before PublishAll, so the first timestamp can be served again after
  // the client trusts version 2.
  const auto first = repo.files;
  repo.PublishAll();
  ASSERT_EQ("", Refresh());

  // An old timestamp replayed.
  repo.files["timestamp.json"] = first.at("timestamp.json");
  EXPECT_EQ("metadata: timestamp version 1 is older than the trusted version 2", Refresh());

  // A newer timestamp that names an older snapshot.
  repo.roles["snapshot"].version = 0;
  // With the snapshot version reset to 0, PublishSnapshot writes version 1 and PublishTimestamp
  // writes a timestamp whose own version is new but which names that old snapshot.
  repo.PublishSnapshot();
  repo.PublishTimestamp();
  EXPECT_EQ("metadata: timestamp names snapshot version 1, older than the trusted version 2", Refresh());
}

TEST_F(TufClientTest, SnapshotAndTargetsRollbacksAreRefused) {
  Trust();
  repo.PublishAll();
  ASSERT_EQ("", Refresh());  // targets 2, snapshot 3, timestamp 3

  // A new snapshot listing an older targets version.
  repo.roles["targets"].version = 0;
  repo.PublishAll();
  EXPECT_EQ("metadata: snapshot lists targets.json version 1, older than the trusted version 2", Refresh());

  // Without lengths and hashes in the meta, an old snapshot or targets file
  // served in place of the new one is caught by its version.
  TestRepository r;
  // Without lengths and hashes in the timestamp and snapshot, an older file still passes the
  // length bound and hash checks, so only its version inside can expose it. "before" holds version
  // 2 of each role and "after" version 3.
  r.meta_lengths_and_hashes = false;
  r.PublishAll();
  MemoryStore s;
  MemoryFetcher f(r.files);
  ASSERT_FALSE(TufClient::InstallTrustedRoot(s, Crypto(), r.RootFile(1)));
  const auto before = r.files;
  r.PublishAll();
  const auto after = r.files;
  const struct {
    const char* file;
    std::string want;
  } cases[] = {
      {"snapshot.json", "metadata: snapshot version 2 is not the version 3 that the timestamp names"},
      {"targets.json", "metadata: targets version 2 is not the version 3 that the snapshot lists"},
  };
  // r.files is assigned in place, so f, which refers to that map, serves the swapped file.
  for (const auto& c : cases) {
    r.files = after;
    r.files[c.file] = before.at(c.file);
    // Dropping the trusted snapshot and targets makes each row start with only the timestamp
    // stored, if any. The refusal then comes from comparing against the version the file above
    // names, not from a rollback check against a kept copy.
    s.files.erase("snapshot");
    s.files.erase("targets");
    TufClient client(f, s, clock, Crypto());
    auto failure = client.Refresh();
    EXPECT_EQ(c.want, failure ? failure->Line() : "") << c.file;
  }
}

TEST_F(TufClientTest, ASnapshotMayNotDropARoleOrDifferFromWhatTheTimestampSays) {
  repo.delegations["targets"] = {{"pkg", false, std::vector<std::string>{"pkg/*"}, std::nullopt}};
  repo.roles["pkg"].keys = {NewKey()};
  repo.PublishAll();
  Trust();
  ASSERT_EQ("", Refresh());

  // Another snapshot of the same version and length, signed by the
  // snapshot key, in place of the one the timestamp names.
  const std::string good = repo.files["snapshot.json"];
  // The new date string has the same length as the one it replaces. Re-signed with the same key,
  // the bytes keep the good file's size, so only the SHA-256 the timestamp lists can tell them
  // apart.
  nlohmann::json other = nlohmann::json::parse(good)["signed"];
  other["expires"] = "2099-01-01T00:00:00Z";
  // This timestamp still describes the good snapshot, because PublishTimestamp lists what was last
  // published, not what is now in files.
  repo.PublishTimestamp();
  repo.files["snapshot.json"] = TestRepository::Sign(other, repo.roles["snapshot"].keys);
  ASSERT_EQ(good.size(), repo.files["snapshot.json"].size());
  // Without a stored snapshot the client has to fetch the listed version again and compare it with
  // the timestamp's hash.
  store.files.erase("snapshot");
  EXPECT_EQ("metadata: snapshot has another SHA-256 than listed", Refresh());
  repo.files["snapshot.json"] = good;
  ASSERT_EQ("", Refresh());

  // A new snapshot without the delegated role.
  repo.Unpublish("pkg");
  repo.PublishSnapshot();
  repo.PublishTimestamp();
  EXPECT_EQ("metadata: snapshot no longer lists pkg.json", Refresh());
}

// Root version 2 must carry enough good signatures from the keys of version 1 and from its own
// keys. Missing either refusal keeps root 1 in the store and in the client.
TEST_F(TufClientTest, RootRotation) {
  const auto new_key = NewKey(KeyKind::kEcdsaP256);
  const auto old_key = repo.roles["root"].keys[0];
  const struct {
    const char* row;
    std::optional<std::vector<testing::TestKey>> signers;
    std::string want;
  } cases[] = {
      {"signed by the old and the new key", std::nullopt, ""},
      {"signed by the new key only", std::vector<testing::TestKey>{new_key},
       "metadata: root version 2 has 0 good signatures of the 1 needed by the keys of version 1"},
      {"signed by the old key only", std::vector<testing::TestKey>{old_key},
       "metadata: root version 2 has 0 good signatures of the 1 needed by its own keys"},
  };
  for (const auto& c : cases) {
    TestRepository r;
    // Each row's first root lists the same key that old_key holds. Clearing files and resetting
    // the version to 0 makes PublishRoot write a fresh 1.root.json with that key.
    r.roles["root"].keys[0] = old_key;
    r.files.clear();
    r.roles["root"].version = 0;
    r.PublishRoot();
    r.PublishAll();
    MemoryStore s;
    MemoryFetcher f(r.files);
    ASSERT_FALSE(TufClient::InstallTrustedRoot(s, Crypto(), r.RootFile(1)));
    r.roles["root"].keys = {new_key};
    // With no signers given, PublishRoot signs with the previous root's signers and the new root
    // key, which is the row that passes.
    r.PublishRoot(c.signers);
    TufClient client(f, s, clock, Crypto());
    auto failure = client.Refresh();
    EXPECT_EQ(c.want, failure ? failure->Line() : "") << c.row;
    // The store holds root 2 only when it was accepted. On refusal the bytes of version 1 stay.
    EXPECT_EQ(c.want.empty() ? r.RootFile(2) : r.RootFile(1), s.files["root"]) << c.row;
    EXPECT_EQ(c.want.empty() ? 2u : 1u, client.root().version) << c.row;
  }
}

// N+1.root.json must hold version N+1. Holding the trusted version N again
// it is set aside and the update goes on with root N; any other version is
// refused.
TEST_F(TufClientTest, ARootFileHoldingTheTrustedVersionEndsTheChain) {
  // The first refresh, limited to one root step, stops after taking root 2 and reports a failure.
  // Then 3.root.json is swapped for the chosen version's file, and 4.root.json is removed so the
  // chain would end at 3.
  const struct {
    const char* row;
    std::uint64_t held;  // the version that 3.root.json holds
    std::string want;
  } cases[] = {
      {"the trusted version", 2, ""},
      {"an older version", 1, "metadata: root 3.root.json holds version 1, not 3"},
      {"a later version", 4, "metadata: root 3.root.json holds version 4, not 3"},
  };
  for (const auto& c : cases) {
    TestRepository r;
    MemoryStore s;
    MemoryFetcher f(r.files);
    ASSERT_FALSE(TufClient::InstallTrustedRoot(s, Crypto(), r.RootFile(1)));
    r.PublishRoot();  // 2
    r.PublishRoot();  // 3
    r.PublishRoot();  // 4
    r.PublishAll();
    ClientLimits one_step;
    one_step.max_root_steps = 1;
    // A temporary client whose only use is to leave root 2 in the store.
    ASSERT_TRUE(TufClient(f, s, clock, Crypto(), one_step).Refresh()) << c.row;  // takes version 2 only
    ASSERT_EQ(r.RootFile(2), s.files["root"]) << c.row;
    r.files["3.root.json"] = r.RootFile(c.held);
    r.files.erase("4.root.json");
    f.requests.clear();
    TufClient client(f, s, clock, Crypto());
    auto failure = client.Refresh();
    EXPECT_EQ(c.want, failure ? failure->Line() : "") << c.row;
    EXPECT_EQ(r.RootFile(2), s.files["root"]) << c.row;
    EXPECT_EQ(2u, client.root().version) << c.row;
    const std::vector<std::string> went_on = {"3.root.json", "timestamp.json", "snapshot.json", "targets.json"};
    // When the file holds version 2 again, the update goes on to timestamp, snapshot and targets.
    // Otherwise nothing after 3.root.json is fetched.
    EXPECT_EQ(c.want.empty() ? went_on : std::vector<std::string>{"3.root.json"}, RequestedNames(f)) << c.row;
  }
}

// A timestamp that says something else under the trusted version is set
// aside: the trusted one stays kept and serves, and nothing it does not name
// is fetched; it serves only while it has not expired.
TEST_F(TufClientTest, ATimestampWithTheTrustedVersionIsSetAside) {
  // The first refresh trusts timestamp version 1. A different timestamp also marked version 1 is
  // then served, and it names a snapshot version that is not published.
  const struct {
    const char* row;
    std::int64_t trusted_expires;
    std::string want;
  } cases[] = {
      {"trusted one still valid", testing::kFarFuture, ""},
      {"trusted one expired", 0, "metadata: timestamp expired at "},
  };
  for (const auto& c : cases) {
    TestRepository r;
    MemoryStore s;
    MemoryFetcher f(r.files);
    ASSERT_FALSE(TufClient::InstallTrustedRoot(s, Crypto(), r.RootFile(1)));
    // A zero in a row picks an expiry ten seconds after the clock, so the first refresh still
    // accepts it. The second refresh then runs exactly at that second, when the trusted timestamp
    // counts as expired.
    const std::int64_t expires = c.trusted_expires ? c.trusted_expires : clock.now + 10;
    r.roles["timestamp"].expires = expires;
    r.roles["timestamp"].version = 0;
    r.PublishTimestamp();  // 1, as the first refresh takes it
    {
      TufClient client(f, s, clock, Crypto());
      ASSERT_FALSE(client.Refresh()) << c.row;
    }
    const std::string trusted = s.files["timestamp"];
    // Version 1 again, naming a snapshot that does not exist.
    r.roles["snapshot"].version = 99;
    r.roles["timestamp"].version = 0;
    r.roles["timestamp"].expires = testing::kFarFuture;
    r.PublishTimestamp();
    ASSERT_NE(trusted, r.files["timestamp.json"]);
    FixedClock later = clock;
    // Only the expired row moves its own copy of the clock; the fixture's clock is left as it was.
    if (!c.trusted_expires) later.now = expires;
    f.requests.clear();
    TufClient client(f, s, later, Crypto());
    auto failure = client.Refresh();
    const std::string want = c.want.empty() ? "" : c.want + FormatUtcTime(expires);
    EXPECT_EQ(want, failure ? failure->Line() : "") << c.row;
    EXPECT_EQ(trusted, s.files["timestamp"]) << c.row;
    // In both rows the refresh stops after the timestamp, because the set-aside timestamp's
    // snapshot is never fetched.
    EXPECT_EQ((std::vector<std::string>{"2.root.json", "timestamp.json"}), RequestedNames(f)) << c.row;
    if (!failure) EXPECT_EQ(1u, client.timestamp().snapshot.version) << c.row;
  }
}

// Thirty-two new roots take the client from version 1 to 33 in one refresh. Thirty-three more (34
// to 66) go one past the limit: versions 34 to 65 are taken and kept, and the next refresh reaches
// 66.
TEST_F(TufClientTest, AtMost32NewRootsInOneUpdate) {
  Trust();
  for (int i = 0; i < 32; ++i) repo.PublishRoot();
  ASSERT_EQ("", Refresh());
  EXPECT_EQ(repo.RootFile(33), store.files["root"]);

  for (int i = 0; i < 33; ++i) repo.PublishRoot();
  EXPECT_EQ("metadata: root has more than 32 new versions in one update (kept version 65)", Refresh());
  // The versions taken are kept: the next update goes on from there.
  EXPECT_EQ(repo.RootFile(65), store.files["root"]);
  EXPECT_EQ("", Refresh());
  EXPECT_EQ(repo.RootFile(66), store.files["root"]);
}

// A timestamp at version 1000 makes every later honest version look like a rollback. Only a root
// that replaces the timestamp key clears the trusted one, so version 4 from the publisher is
// accepted again.
TEST_F(TufClientTest, NewTimestampKeysRecoverFromAFastForwardedTimestamp) {
  Trust();
  ASSERT_EQ("", Refresh());
  // Whoever stole the timestamp key signs version 1000.
  repo.roles["timestamp"].version = 999;
  repo.PublishTimestamp();
  ASSERT_EQ("", Refresh());
  // The publisher, not knowing, goes on at version 3: refused as a rollback.
  repo.roles["timestamp"].version = 2;
  repo.PublishTimestamp();
  EXPECT_EQ("metadata: timestamp version 3 is older than the trusted version 1000", Refresh());
  // A new root with a new timestamp key: what the old key signed is dropped.
  repo.roles["timestamp"].keys = {NewKey()};
  repo.PublishRoot();
  repo.PublishTimestamp();
  EXPECT_EQ("", Refresh());
  EXPECT_EQ(repo.files["timestamp.json"], store.files["timestamp"]);
}

// Root 2 changes the snapshot key, then the one-step limit stops the chain before root 3. The
// stored timestamp and snapshot are already gone, so the stop happens after root 2 was taken.
TEST_F(TufClientTest, NewSnapshotKeysDropTheTrustedFilesEvenWhenTheChainStopsLater) {
  Trust();
  ASSERT_EQ("", Refresh());
  repo.roles["snapshot"].keys = {NewKey()};
  repo.PublishRoot();  // 2: new snapshot key
  repo.PublishRoot();  // 3
  ClientLimits limits;
  limits.max_root_steps = 1;
  TufClient client(fetcher, store, clock, Crypto(), limits);
  auto failure = client.Refresh();
  ASSERT_TRUE(failure);
  EXPECT_EQ("metadata: root has more than 1 new versions in one update (kept version 2)", failure->Line());
  EXPECT_EQ(repo.RootFile(2), store.files["root"]);
  EXPECT_FALSE(store.files.count("timestamp"));
  EXPECT_FALSE(store.files.count("snapshot"));
}

// Each row adds a second key to one role and sets its threshold. Root 1 is written again from
// version 0 so the trusted root lists both keys. The role's file is then signed by the row's
// chosen keys. The refusal is a verify failure, and the role's file is not stored.
TEST_F(TufClientTest, WrongKeysAndTooFewSignaturesAreRefused) {
  const auto stranger = NewKey();
  const struct {
    const char* row;
    const char* role;
    std::uint64_t threshold;
    const char* signed_by;  // "stranger", "first" (the role's first key), "timestamp" (that role's key)
    std::string want;
  } cases[] = {
      {"targets signed by a key not the role's", "targets", 1, "stranger",
       "metadata: targets has 0 good signatures of the 1 needed"},
      {"timestamp below its threshold", "timestamp", 2, "first",
       "metadata: timestamp has 1 good signature of the 2 needed"},
      {"snapshot signed by the timestamp key", "snapshot", 1, "timestamp",
       "metadata: snapshot has 0 good signatures of the 1 needed"},
  };
  for (const auto& c : cases) {
    TestRepository r;
    r.roles[c.role].keys.push_back(NewKey());
    r.roles[c.role].threshold = c.threshold;
    r.files.clear();
    r.roles["root"].version = 0;
    r.PublishRoot();
    const std::string by = c.signed_by;
    // "timestamp" picks the timestamp role's keys, so a valid key of a different role signs the
    // snapshot and still counts for nothing.
    r.roles[c.role].signers = by == "stranger" ? std::vector<testing::TestKey>{stranger}
                              : by == "first"  ? std::vector<testing::TestKey>{r.roles[c.role].keys[0]}
                                               : r.roles["timestamp"].keys;
    r.PublishAll();
    MemoryStore s;
    MemoryFetcher f(r.files);
    ASSERT_FALSE(TufClient::InstallTrustedRoot(s, Crypto(), r.RootFile(1)));
    TufClient client(f, s, clock, Crypto());
    auto failure = client.Refresh();
    ASSERT_TRUE(failure) << c.row;
    EXPECT_EQ(MetadataFailure::Kind::kVerify, failure->kind) << c.row;
    EXPECT_EQ(c.want, failure->Line()) << c.row;
    // A refused role leaves nothing in the store under its name.
    EXPECT_FALSE(s.files.count(c.role)) << c.row;
  }
}

// Each row appends 20 KiB of spaces to one file. The timestamp then passes its 16384-byte bound,
// and snapshot and targets pass the exact length listed above them. When the fetcher ignores the
// bound, the client still refuses the longer bytes it receives.
TEST_F(TufClientTest, EndlessOrOversizedFilesStopAtTheirBound) {
  Trust();
  const std::string endless(20 * 1024, ' ');
  const struct {
    const char* row;
    const char* file;
    bool honour_bound;
    std::string want;
  } cases[] = {
      {"endless timestamp", "timestamp.json", true, "metadata: timestamp timestamp.json is longer than 16384 bytes"},
      {"a transfer that ignores the bound", "timestamp.json", false,
       "metadata: timestamp timestamp.json is longer than 16384 bytes"},
      {"a snapshot longer than the timestamp says", "snapshot.json", true,
       "metadata: snapshot snapshot.json is longer than " + std::to_string(repo.files["snapshot.json"].size()) +
           " bytes"},
      {"a targets file longer than the snapshot says", "targets.json", false,
       "metadata: targets targets.json is longer than " + std::to_string(repo.files["targets.json"].size()) +
           " bytes"},
  };
  // repo.files is restored from this copy before each row, and the fetcher reads through the same
  // map.
  const auto good = repo.files;
  for (const auto& c : cases) {
    repo.files = good;
    repo.files[c.file] = good.at(c.file) + endless;
    fetcher.honour_bound = c.honour_bound;
    // Clearing the kept files makes every row fetch all three roles rather than stopping at an
    // unchanged timestamp.
    store.files.erase("timestamp");
    store.files.erase("snapshot");
    store.files.erase("targets");
    EXPECT_EQ(c.want, Refresh()) << c.row;
  }
  repo.files = good;
  // 600 KiB exceeds the root bound of 524288 bytes (512 KiB) named in the line.
  repo.files["2.root.json"] = std::string(600 * 1024, ' ');
  EXPECT_EQ("metadata: root 2.root.json is longer than 524288 bytes", Refresh());
}

// A transfer that fails is reported as kFetch with the fetcher's reason. A store without a root
// fails before any fetch.
TEST_F(TufClientTest, FetchFailuresAreToldApartFromRefusals) {
  Trust();
  fetcher.failing["timestamp.json"] = "connection refused";
  TufClient client(fetcher, store, clock, Crypto());
  auto failure = client.Refresh();
  ASSERT_TRUE(failure);
  EXPECT_EQ(MetadataFailure::Kind::kFetch, failure->kind);
  EXPECT_EQ("metadata: timestamp timestamp.json could not be fetched: connection refused", failure->Line());

  MemoryStore empty;
  fetcher.requests.clear();
  TufClient untrusting(fetcher, empty, clock, Crypto());
  failure = untrusting.Refresh();
  ASSERT_TRUE(failure);
  EXPECT_EQ("metadata: root has no trusted version", failure->Line());
  EXPECT_TRUE(fetcher.requests.empty());
}

TEST_F(TufClientTest, ConsistentSnapshotsNameFilesByVersionAndHash) {
  Trust();
  repo.consistent_snapshot = true;
  repo.PublishRoot();
  repo.PublishAll();
  TufClient client(fetcher, store, clock, Crypto());
  ASSERT_FALSE(client.Refresh());
  // Root 3 is asked for and is absent, which ends the chain at 2. The timestamp keeps its plain
  // name, while snapshot and targets are fetched as version 2 with the version in front of the
  // role name.
  EXPECT_EQ((std::vector<std::string>{"2.root.json", "3.root.json", "timestamp.json", "2.snapshot.json",
                                      "2.targets.json"}),
            Requested());
  const TargetLookup found = client.Lookup("pkg/Tsrenew.nq");
  ASSERT_EQ(TargetLookup::Outcome::kFound, found.outcome);
  EXPECT_EQ("pkg/" + Sha256Hex("updater package", Crypto()) + ".Tsrenew.nq",
            client.TargetFileName("pkg/Tsrenew.nq", found.target));
  // A target at the top level gets the hash and a dot in front of its whole name.
  EXPECT_EQ(Sha256Hex("engine descriptor", Crypto()) + ".engine.ui",
            client.TargetFileName("engine.ui", client.Lookup("engine.ui").target));
}

// A store that cannot keep one role's file, as when another program holds it
// open: the refresh fails there (told apart from a refusal of the metadata),
// what was stored before stays, and nothing is trusted that is not stored.
TEST(TufClientSaveTest, AFileThatCannotBeSavedFailsTheRefreshAndLeavesTheStoreAsItWas) {
  // Save refuses only the held role, and SaveFailure supplies the reason that appears in the
  // failure's line.
  class HeldStore : public MemoryStore {
   public:
    bool Save(const std::string& role, std::string_view bytes) override {
      return role != held && MemoryStore::Save(role, bytes);
    }
    std::string SaveFailure() const override { return "held open"; }
    std::string held;
  };
  const struct {
    const char* row;
    const char* held;
    bool newRoot;  // the server has root version 2
  } cases[] = {
      {"the trusted root", "root", false},
      {"a new root", "root", true},
      {"timestamp", "timestamp", false},
      {"snapshot", "snapshot", false},
      {"targets", "targets", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    TestRepository repo;
    if (c.newRoot) repo.PublishRoot();
    FixedClock clock;
    MemoryFetcher fetcher{repo.files};
    HeldStore store;
    // What an earlier run kept.
    store.files = {{"timestamp", "old timestamp"}, {"snapshot", "old snapshot"}, {"targets", "old targets"}};
    // With the trusted root held and no new root, the store has no root, so the test installs one.
    // Every other row refreshes from a stored root 1.
    if (c.held != std::string("root") || c.newRoot) store.files["root"] = repo.RootFile(1);
    const auto before = store.files;
    store.held = c.held;
    std::optional<MetadataFailure> failure;
    // Installing a first root also has to save it, so a held root fails here instead of in
    // Refresh.
    if (!store.files.count("root")) {
      failure = TufClient::InstallTrustedRoot(store, Crypto(), repo.RootFile(1));
    } else {
      TufClient client(fetcher, store, clock, Crypto());
      failure = client.Refresh();
    }
    ASSERT_TRUE(failure);
    EXPECT_EQ(MetadataFailure::Kind::kFetch, failure->kind);
    EXPECT_EQ(std::string("metadata: ") + c.held + " cannot be saved (held open)", failure->Line());
    // The held role's file is what it was (none before a first root), and a
    // first root that cannot be kept removes nothing else either.
    const auto kept = [&](const std::map<std::string, std::string>& files) {
      const auto it = files.find(c.held);
      return it == files.end() ? std::string("(none)") : it->second;
    };
    EXPECT_EQ(kept(before), kept(store.files));
    // When no root got stored, the first install must also have left the other roles' earlier
    // bytes untouched.
    if (!store.files.count("root")) EXPECT_EQ(before, store.files);
  }
}

}  // namespace
}  // namespace tess::tuf
