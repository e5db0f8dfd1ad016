// signed_metadata_cost.exe: where a verifying no-op update spends its time
// on the kept signed metadata, for the benchmarks (scripts/bench-signed).
// Takes the metadata folder the engine keeps in an install folder (root.json,
// timestamp.json, snapshot.json, targets.json) and times, with the engine's
// own readers and the system's cryptography, each step the engine takes on
// each file: reading it from disk, its SHA-256, reading its JSON (with the
// canonical form of what was signed) and checking its signatures; then the
// SHA-256 of each further file named (the configuration files checked
// against the targets). Then the whole refresh as a no-op makes it (no next
// root, the same timestamp again, the kept snapshot and targets reused), here
// from the folder instead of the server, and a lookup of every listed target
// (as the engine looks up every file of its plan).
//
//   signed_metadata_cost METADATA_DIR [FILE...]
//
//   role BYTES READ_MS SHA256_MS JSON_MS SIGNATURES_MS
//   file BYTES SHA256_MS PATH
//   refresh MS
//   lookups COUNT MS
//
// Each figure is the median of five rounds, in milliseconds. Exit code 0 when
// every file was read and verified, 1 otherwise (the reason on stderr), 100
// for a usage error.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client_interfaces.h"
#include "cng_signature_check.h"
#include "metadata.h"
#include "role_verification.h"
#include "tuf_client.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 5;

// The median time of kRounds calls of `step`, in milliseconds.
double MedianMs(const std::function<void()>& step) {
  std::vector<double> ms;
  for (int round = 0; round < kRounds; ++round) {
    const auto start = Clock::now();
    step();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

bool ReadWhole(const std::string& path, std::string* bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size = {};
  bool ok = GetFileSizeEx(file, &size) != 0;
  if (ok) {
    bytes->assign(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    ok = bytes->empty() ||
         (ReadFile(file, &(*bytes)[0], static_cast<DWORD>(bytes->size()), &read, nullptr) && read == bytes->size());
  }
  CloseHandle(file);
  return ok;
}

// The kept metadata folder as both the server and the store: "timestamp.json"
// is the kept one again, and there is no next root. What the client saves is
// held in memory, so the folder stays as the engine left it.
class FolderAsServer final : public tess::tuf::MetadataFetcher, public tess::tuf::MetadataStore {
 public:
  explicit FolderAsServer(const std::string& dir) : dir_(dir) {}
  tess::tuf::FetchResult Fetch(const std::string& name, std::uint64_t) override {
    tess::tuf::FetchResult result;
    result.status = ReadWhole(dir_ + "\\" + name, &result.bytes) ? tess::tuf::FetchResult::Status::kOk
                                                                  : tess::tuf::FetchResult::Status::kNotFound;
    return result;
  }
  std::optional<std::string> Load(const std::string& role) override {
    auto saved = saved_.find(role);
    if (saved != saved_.end()) return saved->second;
    std::string bytes;
    if (!ReadWhole(dir_ + "\\" + role + ".json", &bytes)) return std::nullopt;
    return bytes;
  }
  bool Save(const std::string& role, std::string_view bytes) override {
    saved_[role] = std::string(bytes);
    return true;
  }
  void Remove(const std::string& role) override { saved_.erase(role); }

 private:
  std::string dir_;
  std::map<std::string, std::string> saved_;
};

class SystemClock final : public tess::tuf::Clock {
 public:
  std::int64_t NowUtcSeconds() const override { return static_cast<std::int64_t>(std::time(nullptr)); }
};

int Fail(const std::string& what) {
  std::fprintf(stderr, "signed_metadata_cost: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: signed_metadata_cost METADATA_DIR [FILE...]\n");
    return 100;
  }
  const std::string dir = argv[1];
  tess::tuf::CngSignatureCheck crypto;
  tess::tuf::Root root;
  for (const char* role : {"root", "timestamp", "snapshot", "targets"}) {
    const std::string path = dir + "\\" + role + ".json";
    std::string bytes;
    if (!ReadWhole(path, &bytes)) return Fail("cannot read " + path);
    bool ok = true;
    std::string reason;
    tess::tuf::Envelope envelope;
    const double readMs = MedianMs([&] {
      std::string again;
      ok = ReadWhole(path, &again) && ok;
    });
    const double shaMs = MedianMs([&] { tess::tuf::Sha256Hex(bytes, crypto); });
    const std::string name = role;
    const double jsonMs = MedianMs([&] {
      tess::tuf::Timestamp timestamp;
      tess::tuf::Snapshot snapshot;
      tess::tuf::Targets targets;
      if (name == "root") ok = tess::tuf::ReadRoot(bytes, crypto, envelope, root, reason) && ok;
      if (name == "timestamp") ok = tess::tuf::ReadTimestamp(bytes, envelope, timestamp, reason) && ok;
      if (name == "snapshot") ok = tess::tuf::ReadSnapshot(bytes, envelope, snapshot, reason) && ok;
      if (name == "targets") ok = tess::tuf::ReadTargets(bytes, crypto, envelope, targets, reason) && ok;
    });
    if (!ok) return Fail(path + ": " + reason);
    const double signaturesMs = MedianMs([&] {
      ok = tess::tuf::ThresholdMet(envelope, root.keys, root.roles.at(name), crypto, reason) && ok;
    });
    if (!ok) return Fail(path + ": " + reason);
    std::printf("%s %zu %.3f %.3f %.3f %.3f\n", role, bytes.size(), readMs, shaMs, jsonMs, signaturesMs);
  }
  for (int i = 2; i < argc; ++i) {
    std::string bytes;
    if (!ReadWhole(argv[i], &bytes)) return Fail(std::string("cannot read ") + argv[i]);
    const double shaMs = MedianMs([&] { tess::tuf::Sha256Hex(bytes, crypto); });
    std::printf("file %zu %.3f %s\n", bytes.size(), shaMs, argv[i]);
  }
  SystemClock clock;
  std::string failure;
  std::vector<std::string> paths;
  const double refreshMs = MedianMs([&] {
    FolderAsServer folder(dir);
    tess::tuf::TufClient client(folder, folder, clock, crypto);
    if (auto failed = client.Refresh()) failure = failed->Line();
    if (paths.empty() && failure.empty())
      for (const auto& listed : client.targets().at("targets").targets) paths.push_back(listed.first);
  });
  if (!failure.empty()) return Fail(failure);
  std::printf("refresh %.3f\n", refreshMs);
  FolderAsServer folder(dir);
  tess::tuf::TufClient client(folder, folder, clock, crypto);
  if (auto failed = client.Refresh()) return Fail(failed->Line());
  const double lookupMs = MedianMs([&] {
    for (const std::string& path : paths) {
      const tess::tuf::TargetLookup lookup = client.Lookup(path);
      if (lookup.outcome != tess::tuf::TargetLookup::Outcome::kFound) failure = lookup.Line();
      else client.TargetFileName(path, lookup.target);
    }
  });
  if (!failure.empty()) return Fail(failure);
  std::printf("lookups %zu %.3f\n", paths.size(), lookupMs);
  return 0;
}
