// Reading each kind of metadata: the fields it gives, and a reason naming
// the field for everything malformed.
#include "metadata.h"

#include <gtest/gtest.h>

#include "test_repository.h"

namespace tess::tuf {
namespace {

using Json = nlohmann::json;
using testing::Crypto;
using testing::TestRepository;

// Reads `bytes` as the kind named by `role`; "" on success, else the reason.
std::string ReadAs(const std::string& role, const std::string& bytes) {
  // The envelope and reason sit outside the branches, so the reason set by whichever reader ran is
  // the one returned.
  Envelope envelope;
  std::string reason;
  bool ok = false;
  // The root and targets readers take Crypto; the timestamp and snapshot readers do not.
  if (role == "root") {
    Root r;
    ok = ReadRoot(bytes, Crypto(), envelope, r, reason);
  } else if (role == "timestamp") {
    Timestamp t;
    ok = ReadTimestamp(bytes, envelope, t, reason);
  } else if (role == "snapshot") {
    Snapshot s;
    ok = ReadSnapshot(bytes, envelope, s, reason);
  } else {
    Targets t;
    ok = ReadTargets(bytes, Crypto(), envelope, t, reason);
  }
  return ok ? "" : reason;
}

TEST(MetadataTest, ReadsWhatThePublisherWrote) {
  TestRepository repo;
  repo.delegations["targets"] = {{"pkg", true, std::vector<std::string>{"pkg/*"}, std::nullopt}};
  repo.PublishAll();

  Envelope envelope;
  std::string reason;
  Root root;
  ASSERT_TRUE(ReadRoot(repo.RootFile(1), Crypto(), envelope, root, reason)) << reason;
  EXPECT_EQ(1u, root.version);
  EXPECT_EQ(testing::kFarFuture, root.expires);
  EXPECT_EQ("1.0.31", root.spec_version);
  EXPECT_FALSE(root.consistent_snapshot);
  // Four keys are expected, each marked as matching the id it is listed under.
  ASSERT_EQ(4u, root.keys.size());
  for (const auto& [id, key] : root.keys) EXPECT_TRUE(key.id_matches) << id;
  EXPECT_EQ(repo.roles["timestamp"].keys[0].id, root.roles["timestamp"].keyids.at(0));
  ASSERT_EQ(1u, envelope.signatures.size());
  EXPECT_EQ(repo.roles["root"].keys[0].id, envelope.signatures[0].keyid);
  // One signature, by the root key, whose sig decodes to 64 bytes.
  EXPECT_EQ(64u, envelope.signatures[0].bytes.size());

  Timestamp timestamp;
  ASSERT_TRUE(ReadTimestamp(repo.files["timestamp.json"], envelope, timestamp, reason)) << reason;
  EXPECT_EQ(2u, timestamp.version);
  EXPECT_EQ(2u, timestamp.snapshot.version);
  // Length is optional in the listing; value_or(0) turns a missing one into a mismatch.
  EXPECT_EQ(repo.files["snapshot.json"].size(), timestamp.snapshot.length.value_or(0));
  // The listed SHA-256 must be that of the published snapshot bytes.
  EXPECT_EQ(Sha256Hex(repo.files["snapshot.json"], Crypto()), timestamp.snapshot.hashes["sha256"]);

  Snapshot snapshot;
  ASSERT_TRUE(ReadSnapshot(repo.files["snapshot.json"], envelope, snapshot, reason)) << reason;
  // meta is keyed by file name, and the delegated role appears as pkg.json.
  EXPECT_EQ(2u, snapshot.meta.at("targets.json").version);
  EXPECT_EQ(1u, snapshot.meta.at("pkg.json").version);

  Targets targets;
  ASSERT_TRUE(ReadTargets(repo.files["targets.json"], Crypto(), envelope, targets, reason)) << reason;
  EXPECT_EQ(17u, targets.targets.at("engine.ui").length);
  EXPECT_EQ(Sha256Hex("engine descriptor", Crypto()), targets.targets.at("engine.ui").hashes.at("sha256"));
  ASSERT_TRUE(targets.delegations);
  ASSERT_EQ(1u, targets.delegations->roles.size());
  EXPECT_EQ("pkg", targets.delegations->roles[0].name);
  EXPECT_TRUE(targets.delegations->roles[0].terminating);
  EXPECT_EQ(std::vector<std::string>{"pkg/*"}, *targets.delegations->roles[0].paths);
}

TEST(MetadataTest, AKeyListedUnderAnotherIdIsMarked) {
  TestRepository repo;
  Json doc = Json::parse(repo.RootFile(1));
  const std::string id = repo.roles["targets"].keys[0].id;
  // The targets key is moved to an id of 64 'a' characters, so root lists it under an id that is
  // not its own.
  Json key = doc["signed"]["keys"][id];
  doc["signed"]["keys"].erase(id);
  doc["signed"]["keys"][std::string(64, 'a')] = key;
  Envelope envelope;
  Root root;
  std::string reason;
  // A mismatched id does not make root unreadable; it is only marked on that key.
  ASSERT_TRUE(ReadRoot(doc.dump(), Crypto(), envelope, root, reason)) << reason;
  EXPECT_FALSE(root.keys.at(std::string(64, 'a')).id_matches);
  EXPECT_TRUE(root.keys.at(repo.roles["root"].keys[0].id).id_matches);
}

TEST(MetadataTest, NamesTheFieldOfEachFault) {
  TestRepository repo;
  // A non-terminating delegation gives the targets rows a delegations section to break.
  repo.delegations["targets"] = {{"pkg", false, std::vector<std::string>{"pkg/*"}, std::nullopt}};
  repo.PublishAll();
  const std::string root_key = repo.roles["root"].keys[0].id;
  const struct {
    const char* role;
    std::string pointer;  // JSON pointer into the file; "" replaces the file
    Json value;           // null removes the member
    std::string want;
  } cases[] = {
      {"root", "/signed/_type", "targets", "signed._type is \"targets\", not \"root\""},
      {"root", "/signed/_type", nullptr, "signed._type is missing"},
      {"root", "/signed/spec_version", "2.0", "signed.spec_version \"2.0\" is not a supported version (1.x)"},
      {"root", "/signed/spec_version", "1", "signed.spec_version \"1\" is not a supported version (1.x)"},
      {"root", "/signed/spec_version", "1.0.x", "signed.spec_version \"1.0.x\" is not a supported version (1.x)"},
      {"root", "/signed/version", 0, "signed.version is not a positive integer"},
      {"root", "/signed/version", -1, "signed.version is not a positive integer"},
      {"root", "/signed/version", "1", "signed.version is not a positive integer"},
      {"root", "/signed/version", 1.5, "signed holds a number that is not an integer"},
      {"root", "/signed/expires", "2030-01-01T00:00:00+00:00",
       "signed.expires \"2030-01-01T00:00:00+00:00\" is not a time as YYYY-MM-DDTHH:MM:SSZ"},
      {"root", "/signed/expires", "2030-02-30T00:00:00Z",
       "signed.expires \"2030-02-30T00:00:00Z\" is not a time as YYYY-MM-DDTHH:MM:SSZ"},
      {"root", "/signed/expires", nullptr, "signed.expires is missing"},
      {"root", "/signed/consistent_snapshot", "yes", "signed.consistent_snapshot is not true or false"},
      {"root", "/signed/roles/timestamp", nullptr, "signed.roles.timestamp is missing"},
      {"root", "/signed/roles/root/threshold", 0, "signed.roles.root.threshold is not a positive integer"},
      {"root", "/signed/roles/root/keyids", Json::array({root_key, root_key}),
       "signed.roles.root.keyids lists \"" + root_key + "\" twice"},
      {"root", "/signed/roles/root/keyids", "x", "signed.roles.root.keyids is not an array"},
      {"root", "/signed/keys/" + root_key + "/keyval/public", nullptr,
       "signed.keys." + root_key + ".keyval.public is missing"},
      {"root", "/signed/keys/" + root_key + "/keytype", 3,
       "signed.keys." + root_key + ".keytype is not a string"},
      {"root", "/signatures", Json::object(), "signatures is not an array"},
      {"root", "/signatures/0/sig", "xyz", "signatures[].sig is not hex digits"},
      {"root", "/signatures/0/keyid", nullptr, "signatures[].keyid is missing"},
      {"root", "/signed", nullptr, "signed is missing"},
      {"root", "/signed/extra", 0.5, "signed holds a number that is not an integer"},
      {"root", "", "[]", "the file is not a JSON object"},
      {"root", "", "{\"signed\":{}", "is not valid JSON"},
      {"timestamp", "/signed/meta/snapshot.json", nullptr, "signed.meta.snapshot.json is missing"},
      {"timestamp", "/signed/meta/snapshot.json/version", 0,
       "signed.meta.snapshot.json.version is not a positive integer"},
      {"timestamp", "/signed/meta/snapshot.json/length", -3,
       "signed.meta.snapshot.json.length is not a non-negative integer"},
      {"timestamp", "/signed/meta/snapshot.json/hashes", Json::object(), "signed.meta.snapshot.json.hashes is empty"},
      {"timestamp", "/signed/meta/snapshot.json/hashes/sha256", "zz",
       "signed.meta.snapshot.json.hashes.sha256 is not hex digits"},
      {"snapshot", "/signed/meta/targets.json", 1, "signed.meta.targets.json is not an object"},
      {"snapshot", "/signed/meta", nullptr, "signed.meta is missing"},
      {"targets", "/signed/targets/engine.ui/length", nullptr, "signed.targets.engine.ui.length is missing"},
      {"targets", "/signed/targets/engine.ui/hashes", nullptr, "signed.targets.engine.ui.hashes is missing"},
      {"targets", "/signed/delegations/roles/0/terminating", nullptr,
       "signed.delegations.roles.pkg.terminating is missing"},
      {"targets", "/signed/delegations/roles/0/name", "snapshot",
       "signed.delegations.roles.snapshot takes the name of a top-level role"},
      {"targets", "/signed/delegations/roles/0/path_hash_prefixes", Json::array({"ab"}),
       "signed.delegations.roles.pkg must give exactly one of paths and path_hash_prefixes"},
      {"targets", "/signed/delegations/roles/0/paths", nullptr,
       "signed.delegations.roles.pkg must give exactly one of paths and path_hash_prefixes"},
      {"targets", "/signed/delegations/roles/1", Json::parse(R"({"name":"pkg","keyids":[],"threshold":1,
       "terminating":false,"paths":[]})"), "signed.delegations.roles.pkg is delegated twice"},
      {"targets", "/signed/delegations/keys", nullptr, "signed.delegations.keys is missing"},
  };
  for (const auto& c : cases) {
    std::string bytes;
    // Root is taken from its versioned file, 1.root.json; the other roles from their plain names.
    const std::string name = std::string(c.role) == "root" ? "1.root.json" : std::string(c.role) + ".json";
    if (c.pointer.empty()) {
      // With no pointer, the value is the whole file text, for the rows that are not a JSON object
      // or not JSON at all.
      bytes = c.value.get<std::string>();
    } else {
      // Each row parses the published file afresh, so no change carries into the next row.
      Json doc = Json::parse(repo.files.at(name));
      const Json::json_pointer pointer(c.pointer);
      if (c.value.is_null()) {
        // A null value erases the pointer's last member from its parent.
        doc[pointer.parent_pointer()].erase(pointer.back());
      } else {
        // Assignment replaces a member or creates it: /signed/extra adds a new one, and roles/1
        // appends a second delegation.
        doc[pointer] = c.value;
      }
      bytes = doc.dump();
    }
    // Reasons name fields by path and a delegation by its name (roles.pkg) rather than its index;
    // for version 1.5 the reason is the general non-integer one, not the version field's.
    EXPECT_EQ(c.want, ReadAs(c.role, bytes)) << c.role << " " << c.pointer;
  }
}

TEST(MetadataTest, UtcTimesReadAndWritten) {
  // Traced: 2000-02-29T12:34:56Z is 10957 days to 2000-01-01 plus 59, so 11016 × 86400 =
  // 951782400, plus 45296 seconds gives 951827696.
  const struct {
    const char* text;
    std::optional<std::int64_t> want;
  } cases[] = {
      {"1970-01-01T00:00:00Z", 0},
      {"2000-02-29T12:34:56Z", 951827696},
      {"2100-01-01T00:00:00Z", 4102444800},
      {"2038-01-19T03:14:08Z", 2147483648},
      {"1900-02-29T00:00:00Z", std::nullopt},
      {"2001-02-29T00:00:00Z", std::nullopt},
      {"2030-13-01T00:00:00Z", std::nullopt},
      {"2030-01-01T24:00:00Z", std::nullopt},
      {"2030-01-01T00:60:00Z", std::nullopt},
      {"2030-01-01T00:00:60Z", std::nullopt},
      {"2030-01-01 00:00:00Z", std::nullopt},
      {"2030-01-01T00:00:00", std::nullopt},
      {"2030-01-01T00:00:00.5Z", std::nullopt},
      {"+030-01-01T00:00:00Z", std::nullopt},
      {"", std::nullopt},
  };
  // 2000 is a leap year and 1900 and 2001 are not, so only 2000's Feb 29 is read; the 2038 row
  // gives 2^31, past a signed 32-bit count.
  for (const auto& c : cases) {
    EXPECT_EQ(c.want, ParseUtcTime(c.text)) << c.text;
    // For accepted rows, formatting the seconds must give back the same text, so the one written
    // form is the form that is read.
    if (c.want) EXPECT_EQ(c.text, FormatUtcTime(*c.want));
  }
}

}  // namespace
}  // namespace tess::tuf
