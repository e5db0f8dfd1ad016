// signed_metadata_cost.exe: where a verifying no-op update spends its time
// on the kept signed metadata, for the benchmarks (scripts/bench-signed).
// Takes the metadata folder the engine keeps in an install folder (root.json,
// timestamp.json, snapshot.json, targets.json) and times, with the engine's
// own readers and the system's cryptography, each step the engine takes on
// each file: reading it from disk, its SHA-256, reading its JSON (with the
// canonical form of what was signed) and checking its signatures; then the
// SHA-256 of each further file named (the configuration files checked
// against the targets).
//
//   signed_metadata_cost METADATA_DIR [FILE...]
//
//   role BYTES READ_MS SHA256_MS JSON_MS SIGNATURES_MS
//   file BYTES SHA256_MS PATH
//
// Each figure is the median of five rounds, in milliseconds. Exit code 0 when
// every file was read and verified, 1 otherwise (the reason on stderr), 100
// for a usage error.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cng_signature_check.h"
#include "metadata.h"
#include "role_verification.h"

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
  return 0;
}
