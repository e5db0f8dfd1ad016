// nqpack's signing as a publisher meets it: keygen's files, publish --keys,
// resign and rotate-root run as programs, their metadata read back, and the
// tree served over HTTP on 127.0.0.1 to tuftool, the client built from the
// engine's own verification code.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folder_responder.h"
#include "http_server.h"
#include "metadata.h"
#include "openssl_signature_check.h"
#include "run_program.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

using Json = nlohmann::json;
using nqtest::ReadBytes;
using nqtest::RunResult;
using nqtest::WriteBytes;

const std::string kSuite = std::string(NQPACK_TEST_DATA) + "/suite";
constexpr std::int64_t kDay = 86400;

const tess::tuf::SignatureCheck& Crypto() {
  static const auto crypto = tess::tuf::NewOpenSslSignatureCheck();
  return *crypto;
}

RunResult Nqpack(const std::vector<std::string>& arguments) {
  return nqtest::Run(nqtest::BesideTestProgram("nqpack"), arguments, ".");
}

// The "signed" part of a metadata file.
Json Signed(const std::string& path) { return Json::parse(ReadBytes(path)).at("signed"); }

std::uint64_t Version(const std::string& path) { return Signed(path).at("version").get<std::uint64_t>(); }

std::int64_t Expires(const std::string& path) {
  return *tess::tuf::ParseUtcTime(Signed(path).at("expires").get<std::string>());
}

std::int64_t Now() { return static_cast<std::int64_t>(std::time(nullptr)); }

struct RoleKeys {
  std::vector<std::string> files;  // "x.key" signs, "x.pub.json" only counts
  int threshold = 1;
};

class SigningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    suite = work.Join("suite");
    out = work.Join("out");
    fs::copy(kSuite, suite, fs::copy_options::recursive);
    ASSERT_TRUE(server.ok()) << server.error();
    server.SetFallback(
        [this](const tess_http::Request& request) { return tess_httpserver::Respond(out, {}, request); });
  }

  // Makes ecdsa keys in `dir` (one per distinct name, "x.pub.json" by making
  // "x" and dropping its private half) and writes its roles.json.
  void MakeKeys(const std::string& dir, const std::map<std::string, RoleKeys>& roles) {
    fs::create_directories(dir);
    // Whatever the umask, only the owner may write (nqpack refuses more).
    chmod(dir.c_str(), 0755);
    Json file = Json::object();
    for (const auto& [role, keys] : roles) {
      for (const std::string& name : keys.files) {
        const bool publicOnly = name.size() > 9 && name.substr(name.size() - 9) == ".pub.json";
        const std::string base = dir + "/" + name.substr(0, name.size() - (publicOnly ? 9 : 4));
        if (!fs::exists(base + ".pub.json")) {
          const RunResult made = Nqpack({"keygen", "--type", "ecdsa", base});
          ASSERT_EQ(0, made.exit_code) << made.err;
        }
        if (publicOnly) fs::remove(base + ".key");
      }
      file[role] = {{"keys", keys.files}, {"threshold", keys.threshold}};
    }
    WriteBytes(dir + "/roles.json", file.dump());
    chmod((dir + "/roles.json").c_str(), 0644);
  }

  void MakeKeys(const std::string& dir, const std::string& prefix = "") {
    MakeKeys(dir, {{"root", {{prefix + "root.key"}}},
                   {"targets", {{prefix + "targets.key"}}},
                   {"snapshot", {{prefix + "online.key"}}},
                   {"timestamp", {{prefix + "online.key"}}}});
  }

  // A copy of the key folder `from` as PLACE/keys, with the modes MakeKeys gives.
  static std::string CopyOfKeys(const std::string& from, const nqtest::TempFolder& place) {
    const std::string keys = place.Join("keys");
    fs::copy(from, keys, fs::copy_options::recursive);
    chmod(keys.c_str(), 0755);
    return keys;
  }

  RunResult Publish(const std::string& keys, std::vector<std::string> more = {}) {
    std::vector<std::string> arguments = {"publish", suite, out, "--keys", keys, "--time", "2024-01-15T10:30"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return Nqpack(arguments);
  }

  std::string Meta(const std::string& name) const { return out + "/metadata/" + name; }

  // tuftool against the served tree, with its trusted metadata in client/.
  RunResult Tuftool(const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {"--metadata-dir", work.Join("client")};
    if (arguments[0] != "init") all.insert(all.end(), {"--metadata-url", server.base_url() + "/metadata"});
    all.insert(all.end(), arguments.begin(), arguments.end());
    return nqtest::Run(TUFTOOL_PATH, all, ".");
  }

  RunResult Init() {
    fs::create_directories(work.Join("client"));
    return Tuftool({"init", Meta("1.root.json")});
  }

  RunResult Download(const std::string& target) {
    fs::create_directories(work.Join("fetched"));
    return Tuftool({"--target-name", target, "--target-base-url", server.base_url(), "--target-dir",
                    work.Join("fetched"), "download"});
  }

  // What tuftool kept of a downloaded target.
  std::string Fetched(const std::string& target) {
    std::string name;
    for (char c : target) name += c == '/' ? std::string("%2F") : std::string(1, c);
    return ReadBytes(work.Join("fetched") + "/" + name);
  }

  nqtest::TempFolder work;
  std::string suite, out;
  tess_http::HttpServer server;
};

TEST(KeygenTest, WritesAnOwnerOnlyPrivateKeyAndTheKeyObjectOfEachType) {
  const struct {
    const char* type;
    const char* keytype;
    const char* scheme;
  } cases[] = {
      {"ecdsa", "ecdsa", "ecdsa-sha2-nistp256"},
      {"ed25519", "ed25519", "ed25519"},
      {"rsa", "rsa", "rsassa-pss-sha256"},
  };
  // Even with nothing masked, no one but the owner may ever read the key.
  const mode_t mask = umask(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    nqtest::TempFolder folder;
    const std::string base = folder.Join("signer");
    RunResult run = Nqpack({"keygen", "--type", c.type, base});
    ASSERT_EQ(0, run.exit_code) << run.err;
    struct stat info;
    ASSERT_EQ(0, stat((base + ".key").c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 07777);
    EXPECT_NE(std::string::npos, ReadBytes(base + ".key").find("-----BEGIN PRIVATE KEY-----"));

    const Json pub = Json::parse(ReadBytes(base + ".pub.json"));
    const Json key = pub.at("key");
    EXPECT_EQ(c.keytype, key.at("keytype"));
    EXPECT_EQ(c.scheme, key.at("scheme"));
    EXPECT_EQ(*tess::tuf::ComputeKeyId(key, Crypto()), pub.at("keyid"));
    EXPECT_NE(std::string::npos, run.out.find(pub.at("keyid").get<std::string>()));
    EXPECT_EQ(std::string::npos, ReadBytes(base + ".pub.json").find("PRIVATE"));
    if (std::string(c.type) == "rsa") {
      // 3072 bits: a public key in PEM of about 600 characters.
      EXPECT_GT(key.at("keyval").at("public").get<std::string>().size(), 580u);
    }

    // Never replaces either file.
    const std::string privateBefore = ReadBytes(base + ".key");
    run = Nqpack({"keygen", "--type", c.type, base});
    EXPECT_EQ(1, run.exit_code);
    EXPECT_NE(std::string::npos, run.err.find("exists; it is not replaced")) << run.err;
    EXPECT_EQ(privateBefore, ReadBytes(base + ".key"));
    fs::remove(base + ".key");
    run = Nqpack({"keygen", "--type", c.type, base});
    EXPECT_EQ(1, run.exit_code);
    EXPECT_FALSE(fs::exists(base + ".key")) << "a private key was left without its public file";
  }
  umask(mask);
}

TEST_F(SigningTest, APublishedTreeIsAcceptedByTheClientAndListsEveryFile) {
  MakeKeys(work.Join("keys"));
  const RunResult run = Publish(work.Join("keys"));
  ASSERT_EQ(0, run.exit_code) << run.err;
  for (const char* name : {"1.root.json", "targets.json", "snapshot.json", "timestamp.json"}) {
    EXPECT_EQ(1u, Version(Meta(name))) << name;
  }
  // Every file of the tree but the metadata, by its path under the tree.
  std::set<std::string> files, listed;
  for (const auto& entry : fs::recursive_directory_iterator(out)) {
    const std::string path = fs::relative(entry.path(), out).generic_string();
    if (entry.is_regular_file() && path.rfind("metadata/", 0) != 0) files.insert(path);
  }
  const Json targets = Signed(Meta("targets.json")).at("targets");
  for (const auto& [path, target] : targets.items()) {
    listed.insert(path);
    EXPECT_EQ(fs::file_size(out + "/" + path), target.at("length").get<std::uint64_t>()) << path;
  }
  EXPECT_EQ(files, listed);
  EXPECT_TRUE(files.count("engine.ui") && files.count("PACK/tsman.ui") && files.count("ENGINE/lib/nqbundle.ui"));
  // No private key anywhere in the tree or the output.
  for (const auto& path : files) EXPECT_EQ(std::string::npos, ReadBytes(out + "/" + path).find("PRIVATE KEY"));
  EXPECT_EQ(std::string::npos, run.out.find("PRIVATE KEY"));

  RunResult client = Init();
  ASSERT_EQ(0, client.exit_code) << client.err;
  client = Tuftool({"refresh"});
  ASSERT_EQ(0, client.exit_code) << client.err;
  for (const char* target : {"PACK/tsman.ui", "ENGINE/lib/nqbundle.ui", "CONFIG/tsprod.ui"}) {
    client = Download(target);
    EXPECT_EQ(0, client.exit_code) << target << ": " << client.err;
    EXPECT_EQ(ReadBytes(out + "/" + target), Fetched(target)) << target;
  }
}

TEST_F(SigningTest, RepublishingGrowsOnlyTheTimestampUntilAFileChanges) {
  MakeKeys(work.Join("keys"));
  ASSERT_EQ(0, Publish(work.Join("keys")).exit_code);
  ASSERT_EQ(0, Init().exit_code);
  ASSERT_EQ(0, Tuftool({"refresh"}).exit_code);
  const std::string targets = ReadBytes(Meta("targets.json")), snapshot = ReadBytes(Meta("snapshot.json"));

  RunResult run = Publish(work.Join("keys"));
  ASSERT_EQ(0, run.exit_code) << run.err;
  EXPECT_EQ(targets, ReadBytes(Meta("targets.json")));
  EXPECT_EQ(snapshot, ReadBytes(Meta("snapshot.json")));
  EXPECT_EQ(2u, Version(Meta("timestamp.json")));
  EXPECT_FALSE(fs::exists(Meta("2.root.json")));
  RunResult client = Tuftool({"refresh"});
  EXPECT_EQ(0, client.exit_code) << client.err;

  // One file changed: its package, and so targets, snapshot and timestamp.
  WriteBytes(suite + "/readme.txt", "a changed readme\r\n");
  run = Publish(work.Join("keys"));
  ASSERT_EQ(0, run.exit_code) << run.err;
  EXPECT_EQ(2u, Version(Meta("targets.json")));
  EXPECT_EQ(2u, Version(Meta("snapshot.json")));
  EXPECT_EQ(3u, Version(Meta("timestamp.json")));
  EXPECT_TRUE(fs::exists(Meta("1.root.json")));
  client = Tuftool({"refresh"});
  EXPECT_EQ(0, client.exit_code) << client.err;
  client = Download("PACK/readme.ui");
  EXPECT_EQ(0, client.exit_code) << client.err;
  EXPECT_EQ(ReadBytes(out + "/PACK/readme.ui"), Fetched("PACK/readme.ui"));
}

TEST_F(SigningTest, ExpiresGivesEachRoleItsPeriod) {
  MakeKeys(work.Join("keys"));
  const std::int64_t before = Now();
  ASSERT_EQ(0, Publish(work.Join("keys"), {"--expires", "timestamp=3", "--expires=snapshot=10"}).exit_code);
  const std::int64_t after = Now();
  const struct {
    const char* file;
    std::int64_t days;
  } cases[] = {{"1.root.json", 365}, {"targets.json", 90}, {"snapshot.json", 10}, {"timestamp.json", 3}};
  for (const auto& c : cases) {
    const std::int64_t expires = Expires(Meta(c.file));
    EXPECT_GE(expires, before + c.days * kDay) << c.file;
    EXPECT_LE(expires, after + c.days * kDay) << c.file;
  }
  const RunResult bad = Publish(work.Join("keys"), {"--expires", "mirror=3"});
  EXPECT_EQ(2, bad.exit_code);
  EXPECT_NE(std::string::npos, bad.err.find("bad --expires 'mirror=3'")) << bad.err;
}

TEST_F(SigningTest, ResignRenewsWithoutANewTree) {
  MakeKeys(work.Join("keys"));
  ASSERT_EQ(0, Publish(work.Join("keys")).exit_code);
  ASSERT_EQ(0, Init().exit_code);
  ASSERT_EQ(0, Tuftool({"refresh"}).exit_code);
  const std::int64_t targetsExpires = Expires(Meta("targets.json"));

  // Nothing near expiry: a new timestamp only.
  RunResult run = Nqpack({"resign", "--keys", work.Join("keys"), out});
  ASSERT_EQ(0, run.exit_code) << run.err;
  EXPECT_EQ(1u, Version(Meta("targets.json")));
  EXPECT_EQ(2u, Version(Meta("timestamp.json")));

  // Named roles are renewed, with what they list unchanged.
  const Json targetsBefore = Signed(Meta("targets.json")).at("targets");
  run = Nqpack({"resign", "--keys", work.Join("keys"), out, "--expires", "targets=120"});
  ASSERT_EQ(0, run.exit_code) << run.err;
  EXPECT_EQ(2u, Version(Meta("targets.json")));
  EXPECT_EQ(2u, Version(Meta("snapshot.json")));
  EXPECT_EQ(3u, Version(Meta("timestamp.json")));
  EXPECT_GE(Expires(Meta("targets.json")), targetsExpires + 30 * kDay);
  EXPECT_EQ(targetsBefore, Signed(Meta("targets.json")).at("targets"));
  EXPECT_FALSE(fs::exists(Meta("targets.json.writing")));
  const RunResult client = Tuftool({"refresh"});
  EXPECT_EQ(0, client.exit_code) << client.err;

  // The root's renewal is a new root version by the same keys.
  run = Nqpack({"resign", "--keys", work.Join("keys"), out, "--expires", "root=400"});
  ASSERT_EQ(0, run.exit_code) << run.err;
  EXPECT_EQ(2u, Version(Meta("2.root.json")));
  EXPECT_EQ(0, Tuftool({"refresh"}).exit_code);
}

TEST_F(SigningTest, RotateRootIsFollowedByTheClientAndNeedsTheOldKeys) {
  MakeKeys(work.Join("keys"));
  MakeKeys(work.Join("new-keys"), "new-");
  ASSERT_EQ(0, Publish(work.Join("keys")).exit_code);
  ASSERT_EQ(0, Init().exit_code);
  ASSERT_EQ(0, Tuftool({"refresh"}).exit_code);

  // Only the new keys: they are not the published root's.
  RunResult run = Nqpack({"rotate-root", "--keys", work.Join("new-keys"), "--new-keys", work.Join("new-keys"), out});
  EXPECT_EQ(1, run.exit_code);
  EXPECT_NE(std::string::npos, run.err.find("not those of the published root version 1")) << run.err;
  EXPECT_FALSE(fs::exists(Meta("2.root.json")));

  const std::string oldRoot = ReadBytes(Meta("1.root.json"));
  run = Nqpack({"rotate-root", "--keys", work.Join("keys"), "--new-keys", work.Join("new-keys"), out});
  ASSERT_EQ(0, run.exit_code) << run.err;
  EXPECT_EQ(oldRoot, ReadBytes(Meta("1.root.json")));
  EXPECT_EQ(2u, Signed(Meta("2.root.json")).at("version").get<std::uint64_t>());
  EXPECT_EQ(2u, Json::parse(ReadBytes(Meta("2.root.json"))).at("signatures").size());
  EXPECT_EQ(2u, Version(Meta("targets.json")));
  RunResult client = Tuftool({"refresh"});
  ASSERT_EQ(0, client.exit_code) << client.err;
  EXPECT_EQ(2u, Version(work.Join("client") + "/root.json"));
  client = Download("engine.ui");
  EXPECT_EQ(0, client.exit_code) << client.err;

  // The next publish signs with the new keys; the old ones are refused.
  EXPECT_EQ(1, Publish(work.Join("keys")).exit_code);
  run = Publish(work.Join("new-keys"));
  EXPECT_EQ(0, run.exit_code) << run.err;
  EXPECT_TRUE(fs::exists(Meta("2.root.json")));
}

TEST_F(SigningTest, ARootSignedOnlyByTheNewKeysIsRefusedByTheClient) {
  MakeKeys(work.Join("keys"));
  MakeKeys(work.Join("new-keys"), "new-");
  ASSERT_EQ(0, Publish(work.Join("keys")).exit_code);
  ASSERT_EQ(0, Init().exit_code);
  ASSERT_EQ(0, Tuftool({"refresh"}).exit_code);
  ASSERT_EQ(0, Nqpack({"rotate-root", "--keys", work.Join("keys"), "--new-keys", work.Join("new-keys"), out}).exit_code);

  // Drop the old root key's signature from version 2.
  const std::string oldRootKey = Signed(Meta("1.root.json")).at("roles").at("root").at("keyids")[0];
  Json root = Json::parse(ReadBytes(Meta("2.root.json")));
  Json kept = Json::array();
  for (const Json& s : root.at("signatures")) {
    if (s.at("keyid") != oldRootKey) kept.push_back(s);
  }
  ASSERT_EQ(1u, kept.size());
  root["signatures"] = kept;
  WriteBytes(Meta("2.root.json"), root.dump());

  const RunResult client = Tuftool({"refresh"});
  EXPECT_EQ(1, client.exit_code);
  EXPECT_NE(std::string::npos, client.err.find("root")) << client.err;
  EXPECT_EQ(1u, Version(work.Join("client") + "/root.json"));
}

TEST_F(SigningTest, ThresholdsOfTwoOfThreeKeys) {
  MakeKeys(work.Join("keys"), {{"root", {{"r1.key", "r2.key", "r3.pub.json"}, 2}},
                               {"targets", {{"t1.key", "t2.key", "t3.key"}, 2}},
                               {"snapshot", {{"online.key"}, 1}},
                               {"timestamp", {{"online.key"}, 1}}});
  RunResult run = Publish(work.Join("keys"));
  ASSERT_EQ(0, run.exit_code) << run.err;
  const Json root = Signed(Meta("1.root.json"));
  EXPECT_EQ(2u, root.at("roles").at("root").at("threshold").get<std::uint64_t>());
  EXPECT_EQ(3u, root.at("roles").at("root").at("keyids").size());
  EXPECT_EQ(2u, Json::parse(ReadBytes(Meta("1.root.json"))).at("signatures").size());
  EXPECT_EQ(3u, Json::parse(ReadBytes(Meta("targets.json"))).at("signatures").size());
  ASSERT_EQ(0, Init().exit_code);
  run = Tuftool({"refresh"});
  EXPECT_EQ(0, run.exit_code) << run.err;

  // Three needed where only two private keys are at hand: nothing changes.
  MakeKeys(work.Join("keys3"), {{"root", {{"r1.key", "r2.key", "r3.pub.json"}, 3}},
                                {"targets", {{"t.key"}, 1}},
                                {"snapshot", {{"online.key"}, 1}},
                                {"timestamp", {{"online.key"}, 1}}});
  fs::remove_all(out);
  run = Publish(work.Join("keys3"));
  EXPECT_EQ(1, run.exit_code);
  EXPECT_NE(std::string::npos, run.err.find("root: the new root has 2 private keys for a threshold of 3")) << run.err;
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(SigningTest, AFaultyKeyFileIsNamedAndItsContentsNeverShown) {
  MakeKeys(work.Join("keys"));
  const std::string secret = "c2VjcmV0LXRoYXQtbXVzdC1uZXZlci1iZS1zaG93bg";
  const std::string key = work.Join("keys") + "/targets.key";
  const struct {
    const char* name;
    std::string contents;
    mode_t mode;
    const char* said;
  } cases[] = {
      {"not PEM", secret, 0600, "targets.key: not an unencrypted private key in PEM form"},
      {"damaged PEM", "-----BEGIN PRIVATE KEY-----\n" + secret + "\n-----END PRIVATE KEY-----\n", 0600,
       "targets.key: not an unencrypted private key in PEM form"},
      {"readable by others", ReadBytes(key), 0644, "targets.key: a private key that other users can read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(key);
    WriteBytes(key, c.contents);
    chmod(key.c_str(), c.mode);
    const RunResult run = Publish(work.Join("keys"));
    EXPECT_EQ(1, run.exit_code);
    EXPECT_NE(std::string::npos, run.err.find(c.said)) << run.err;
    EXPECT_EQ(std::string::npos, (run.out + run.err).find(secret));
    EXPECT_EQ(std::string::npos, (run.out + run.err).find("BEGIN"));
    EXPECT_FALSE(fs::exists(out));
  }
}

// Whoever may write the key folder, roles.json or a public key file may
// choose what is trusted; a link or a non-regular file is never read.
TEST_F(SigningTest, KeyFilesThatOthersMayWriteOrThatAreNotPlainFilesAreRefused) {
  const struct {
    const char* name;
    std::function<void(const std::string& dir)> change;
    const char* file;  // the path at fault, under the keys folder ("" for the folder)
    std::string said;  // the message after "nqpack: PATH: "
  } cases[] = {
      {"group-writable folder", [](const std::string& dir) { chmod(dir.c_str(), 0775); }, "",
       "a key folder that other users can write (mode 0775): they could replace its keys; chmod go-w @"},
      {"world-writable folder", [](const std::string& dir) { chmod(dir.c_str(), 0757); }, "",
       "a key folder that other users can write (mode 0757): they could replace its keys; chmod go-w @"},
      {"world-writable roles.json", [](const std::string& dir) { chmod((dir + "/roles.json").c_str(), 0646); },
       "roles.json",
       "a key file that other users can write (mode 0646): they could change which keys are trusted; chmod go-w @"},
      {"group-writable public key file",
       [](const std::string& dir) { chmod((dir + "/spare.pub.json").c_str(), 0664); }, "spare.pub.json",
       "a key file that other users can write (mode 0664): they could change which keys are trusted; chmod go-w @"},
      {"private key readable by the group", [](const std::string& dir) { chmod((dir + "/targets.key").c_str(), 0640); },
       "targets.key", "a private key that other users can read or write (mode 0640); make it mode 0600: chmod 600 @"},
      {"symlinked private key",
       [](const std::string& dir) {
         fs::rename(dir + "/targets.key", dir + "/../elsewhere.key");
         fs::create_symlink("../elsewhere.key", dir + "/targets.key");
       },
       "targets.key",
       "a symbolic link; a key file must be the file itself (replace the link with a copy of what it names)"},
      {"symlinked roles.json",
       [](const std::string& dir) {
         fs::rename(dir + "/roles.json", dir + "/../roles.json");
         fs::create_symlink("../roles.json", dir + "/roles.json");
       },
       "roles.json",
       "a symbolic link; a key file must be the file itself (replace the link with a copy of what it names)"},
      {"a key that is a folder",
       [](const std::string& dir) {
         fs::remove(dir + "/targets.key");
         fs::create_directory(dir + "/targets.key");
       },
       "targets.key", "a folder, not a key file"},
      {"a key that is a named pipe",
       [](const std::string& dir) {
         fs::remove(dir + "/targets.key");
         mkfifo((dir + "/targets.key").c_str(), 0600);
       },
       "targets.key", "not a regular file, not a key file"},
      {"a key named through a subfolder",
       [](const std::string& dir) {
         fs::create_directory(dir + "/sub");
         fs::rename(dir + "/targets.key", dir + "/sub/targets.key");
         std::string roles = ReadBytes(dir + "/roles.json");
         roles.replace(roles.find("\"targets.key\""), 13, "\"sub/targets.key\"");
         WriteBytes(dir + "/roles.json", roles);
       },
       "sub/targets.key", "a key file must be named by its plain file name in the key folder"},
  };
  // One key set, copied for each case.
  const std::string made = work.Join("made-keys");
  MakeKeys(made, {{"root", {{"root.key", "spare.pub.json"}}},
                  {"targets", {{"targets.key"}}},
                  {"snapshot", {{"online.key"}}},
                  {"timestamp", {{"online.key"}}}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    nqtest::TempFolder place;
    const std::string keys = CopyOfKeys(made, place);
    c.change(keys);
    const std::string path = *c.file ? keys + "/" + c.file : keys;
    std::string said = c.said;
    if (said.back() == '@') said.replace(said.size() - 1, 1, path);
    fs::remove_all(out);
    const RunResult run = Publish(keys);
    EXPECT_EQ(1, run.exit_code);
    EXPECT_EQ("nqpack: " + path + ": " + said + "\n", run.err);
    EXPECT_FALSE(fs::exists(out));
  }
}

// Another owner may change the file's mode and contents at will.
TEST_F(SigningTest, AKeyFileOwnedByAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  const uid_t other = 54321;
  MakeKeys(work.Join("made-keys"));
  for (const char* file : {"", "roles.json", "targets.key"}) {
    SCOPED_TRACE(file);
    nqtest::TempFolder place;
    const std::string keys = CopyOfKeys(work.Join("made-keys"), place);
    const std::string path = *file ? keys + "/" + file : keys;
    ASSERT_EQ(0, chown(path.c_str(), other, static_cast<gid_t>(-1)));
    fs::remove_all(out);
    const RunResult run = Publish(keys);
    EXPECT_EQ(1, run.exit_code);
    EXPECT_EQ("nqpack: " + path + ": owned by user 54321, not by the user running nqpack (0) or root; chown 0 " +
                  path + "\n",
              run.err);
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST_F(SigningTest, AnEngineFolderNamedMetadataIsRefused) {
  MakeKeys(work.Join("keys"));
  std::string description = ReadBytes(suite + "/publish.cfg");
  const std::string from = "| ENGINE/lib";
  ASSERT_NE(std::string::npos, description.find(from));
  description.replace(description.find(from), from.size(), "| metadata");
  WriteBytes(suite + "/publish.cfg", description);
  const RunResult run = Publish(work.Join("keys"));
  EXPECT_EQ(1, run.exit_code);
  EXPECT_NE(std::string::npos, run.err.find("the tree has a folder metadata/ of its own")) << run.err;
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(SigningTest, PublishingNeedsNoRootPrivateKeyWhileTheRootIsValid) {
  MakeKeys(work.Join("keys"));
  ASSERT_EQ(0, Publish(work.Join("keys")).exit_code);
  ASSERT_EQ(0, Init().exit_code);
  // The root key kept offline: only its public file on the publishing machine.
  const std::string online = work.Join("online");
  fs::create_directories(online);
  for (const char* name : {"root.pub.json", "targets.key", "online.key"}) {
    fs::copy_file(work.Join("keys") + "/" + name, online + "/" + name);
  }
  Json roles = Json::parse(ReadBytes(work.Join("keys") + "/roles.json"));
  roles["root"]["keys"] = {"root.pub.json"};
  WriteBytes(online + "/roles.json", roles.dump());

  WriteBytes(suite + "/readme.txt", "a changed readme\r\n");
  RunResult run = Publish(online);
  ASSERT_EQ(0, run.exit_code) << run.err;
  EXPECT_EQ(2u, Version(Meta("targets.json")));
  EXPECT_EQ(0, Tuftool({"refresh"}).exit_code);
  // Renewing the root needs its key.
  run = Nqpack({"resign", "--keys", online, out, "--expires", "root=365"});
  EXPECT_EQ(1, run.exit_code);
  EXPECT_NE(std::string::npos, run.err.find("root: the new root has 0 private keys for a threshold of 1")) << run.err;
  EXPECT_FALSE(fs::exists(Meta("2.root.json")));
}

// Every key type nqpack makes is verified by the engine and tuftool alike,
// Ed25519 included: a tree whose roles rest on ed25519 keys is published
// without a warning, and tuftool refreshes against it.
TEST_F(SigningTest, Ed25519KeysArePublishedWithoutWarning) {
  const std::string keys = work.Join("keys");
  fs::create_directories(keys);
  for (const char* name : {"root", "online"}) {
    ASSERT_EQ(0, Nqpack({"keygen", "--type", "ed25519", keys + "/" + name}).exit_code);
  }
  const Json roles = {{"root", {{"keys", {"root.key"}}, {"threshold", 1}}},
                      {"targets", {{"keys", {"online.key"}}, {"threshold", 1}}},
                      {"snapshot", {{"keys", {"online.key"}}, {"threshold", 1}}},
                      {"timestamp", {{"keys", {"online.key"}}, {"threshold", 1}}}};
  WriteBytes(keys + "/roles.json", roles.dump());
  const RunResult run = Publish(keys);
  EXPECT_EQ(0, run.exit_code) << run.err;
  EXPECT_EQ(std::string::npos, run.err.find("warning")) << run.err;
  ASSERT_EQ(0, Init().exit_code);
  EXPECT_EQ(0, Tuftool({"refresh"}).exit_code);
}

TEST_F(SigningTest, KeysInsideTheServedTreeAreRefused) {
  MakeKeys(work.Join("keys"));
  ASSERT_EQ(0, Publish(work.Join("keys")).exit_code);
  const std::string tree_before = ReadBytes(Meta("timestamp.json"));
  fs::copy(work.Join("keys"), out + "/keys", fs::copy_options::recursive);
  const std::vector<std::string> cases[] = {
      {"resign", "--keys", out + "/keys", out},
      {"publish", suite, out, "--keys", out + "/keys"},
      {"rotate-root", "--keys", work.Join("keys"), "--new-keys", out + "/keys", out},
  };
  for (const auto& args : cases) {
    const RunResult run = Nqpack(args);
    EXPECT_EQ(1, run.exit_code) << args[0];
    EXPECT_NE(std::string::npos, run.err.find("a key file inside the published tree")) << args[0] << ": " << run.err;
    EXPECT_EQ(tree_before, ReadBytes(Meta("timestamp.json"))) << args[0];
    EXPECT_TRUE(fs::exists(out + "/keys/roles.json")) << args[0];
  }
}

TEST_F(SigningTest, ResignRefusesWhatItCannotContinueFrom) {
  MakeKeys(work.Join("keys"));
  fs::create_directories(work.Join("empty-keys"));
  const struct {
    const char* name;
    bool signedTree;
    const char* damaged;  // a metadata file replaced by text that is not metadata
    std::string keys;
    const char* said;
  } cases[] = {
      {"an unsigned tree", false, nullptr, work.Join("keys"), "holds no signed metadata"},
      {"damaged targets", true, "targets.json", work.Join("keys"), "metadata/targets.json: "},
      {"damaged newest root", true, "1.root.json", work.Join("keys"), "metadata/1.root.json: "},
      {"no roles.json", true, nullptr, work.Join("empty-keys"), "roles.json: cannot read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(out);
    const RunResult published = c.signedTree ? Publish(work.Join("keys"))
                                             : Nqpack({"publish", suite, out, "--time", "2024-01-15T10:30"});
    ASSERT_EQ(0, published.exit_code) << published.err;
    if (c.damaged) WriteBytes(Meta(c.damaged), "{\"signed\": 1}");
    const std::string timestamp = ReadBytes(Meta("timestamp.json"));
    const RunResult run = Nqpack({"resign", "--keys", c.keys, out});
    EXPECT_EQ(1, run.exit_code);
    EXPECT_NE(std::string::npos, run.err.find(c.said)) << run.err;
    EXPECT_EQ(timestamp, ReadBytes(Meta("timestamp.json")));
  }
}

TEST_F(SigningTest, AnUnchangedRoleNearItsExpiryIsSignedAnew) {
  MakeKeys(work.Join("keys"));
  // Targets valid for 2 days: with the default period of 90, less than half is left.
  ASSERT_EQ(0, Publish(work.Join("keys"), {"--expires", "targets=2"}).exit_code);
  ASSERT_EQ(0, Init().exit_code);
  ASSERT_EQ(0, Tuftool({"refresh"}).exit_code);
  const Json listed = Signed(Meta("targets.json")).at("targets");
  const RunResult run = Publish(work.Join("keys"));
  ASSERT_EQ(0, run.exit_code) << run.err;
  EXPECT_EQ(2u, Version(Meta("targets.json")));
  EXPECT_EQ(2u, Version(Meta("snapshot.json")));
  EXPECT_EQ(2u, Version(Meta("timestamp.json")));
  EXPECT_GE(Expires(Meta("targets.json")), Now() + 89 * kDay);
  EXPECT_EQ(listed, Signed(Meta("targets.json")).at("targets"));
  EXPECT_EQ(0, Tuftool({"refresh"}).exit_code);
}

}  // namespace
