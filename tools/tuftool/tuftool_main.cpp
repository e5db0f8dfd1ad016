// tuftool: the update client's metadata checks from the command line, for
// trying a repository or a mirror by hand:
//   tuftool --metadata-dir DIR init ROOT
//   tuftool --metadata-dir DIR --metadata-url URL refresh
//   tuftool --metadata-dir DIR --metadata-url URL --target-name PATH...
//           --target-base-url URL --target-dir DIR download
// Exit code 0 on success, 1 on any failure (with the reason on standard
// error, as the engine's debug line gives it).
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "directory_store.h"
#include "http_get.h"
#include "target_check.h"
#include "tess_version.h"
#include "tool_signature_check.h"
#include "tuf_client.h"

namespace {

using namespace tess::tuf;
using tess::tuftool::DirectoryStore;

// Printed to standard error when Parse rejects the arguments, and to standard output ahead of
// kHelp for --help.
const char kUsage[] =
    "usage: tuftool --metadata-dir DIR init ROOT\n"
    "       tuftool --metadata-dir DIR --metadata-url URL refresh\n"
    "       tuftool --metadata-dir DIR --metadata-url URL --target-name PATH [--target-name PATH]...\n"
    "               --target-base-url URL --target-dir DIR download\n"
    "       tuftool --help | --version\n";

const char kHelp[] =
    "\n"
    "Checks an update server's signed metadata (The Update Framework 1.0) as the\n"
    "update engine does, with the engine's own verification code.\n"
    "\n"
    "  init ROOT   trust ROOT (a root.json signed by its own threshold): the\n"
    "              metadata folder DIR then holds it as root.json\n"
    "  refresh     the root chain, timestamp, snapshot and targets from URL,\n"
    "              each verified against what DIR trusts; what passes is kept\n"
    "              in DIR under unversioned names\n"
    "  download    refresh, then fetch each PATH from the target base URL into\n"
    "              the target folder, checked against its listed length and\n"
    "              hashes (SHA-256, SHA-512; a copy already there that passes\n"
    "              is kept)\n"
    "\n"
    "  --timeout SECONDS   how long each wait for a server may last (default 30)\n"
    "\n"
    "Exit code 0 on success, 1 on any failure, with the reason on standard error.\n";

// Gives TufClient its metadata over HTTP: each requested name is fetched relative to one base URL,
// which main passes without trailing slashes so the join below yields exactly one slash.
class HttpFetcher : public MetadataFetcher {
 public:
  HttpFetcher(std::string base, int timeout_ms) : base_(std::move(base)), timeout_ms_(timeout_ms) {}
  FetchResult Fetch(const std::string& name, std::uint64_t max_bytes) override {
    return tess::tuftool::HttpGet(base_ + "/" + name, max_bytes, timeout_ms_);
  }

 private:
  std::string base_;
  int timeout_ms_;
};

// The client's notion of now: the system's wall clock as whole seconds since the Unix epoch.
class SystemClock : public Clock {
 public:
  std::int64_t NowUtcSeconds() const override { return static_cast<std::int64_t>(std::time(nullptr)); }
};

std::string WithoutTrailingSlash(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

// A target path in a URL: each '/'-separated segment encoded on its own.
std::string UrlPath(const std::string& path) {
  std::string out;
  std::size_t start = 0;
  // When no slash is left, slash is npos and slash - start is huge, so substr takes the rest of
  // the path; "a/b c" gives EncodedName("a") + "/" + EncodedName("b c"), and "a//b" encodes an
  // empty middle segment.
  for (;;) {
    const std::size_t slash = path.find('/', start);
    out += EncodedName(path.substr(start, slash - start));
    if (slash == std::string::npos) return out;
    out += '/';
    start = slash + 1;
  }
}

// Filled by Parse; root is only set by init, and timeout_ms defaults to 30000 ms (30 s) unless
// --timeout overrides it.
struct Options {
  std::string metadata_dir, metadata_url, target_base_url, target_dir, command, root;
  std::vector<std::string> target_names;
  int timeout_ms = 30000;
};

// A whole number of seconds from 1 to 3600.
bool ParseSeconds(const std::string& text, int& ms) {
  // At most four digits keeps stoi far from overflow; the range check then rejects "0" and "3601",
  // while "0030" is accepted as 30 and stored as 30000 ms.
  if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const int seconds = std::stoi(text);
  if (seconds < 1 || seconds > 3600) return false;
  ms = seconds * 1000;
  return true;
}

// Fails on any unknown word, an option given as the last argument with no value, a second command
// word or a missing required option; a repeated value option keeps its last value, while
// --target-name adds one path each time.
bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the next argument as the value and advances i past it, so the loop never reads a value
    // as an option; it fails when the option is the last argument.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string name;
    if (a == "--metadata-dir") {
      if (!value(o.metadata_dir)) return false;
    } else if (a == "--metadata-url") {
      if (!value(o.metadata_url)) return false;
    } else if (a == "--target-base-url") {
      if (!value(o.target_base_url)) return false;
    } else if (a == "--target-dir") {
      if (!value(o.target_dir)) return false;
    } else if (a == "--target-name") {
      if (!value(name)) return false;
      o.target_names.push_back(name);
    } else if (a == "--timeout") {
      if (!value(name) || !ParseSeconds(name, o.timeout_ms)) return false;
    } else if (o.command.empty() && (a == "init" || a == "refresh" || a == "download")) {
      o.command = a;
      if (a == "init" && !value(o.root)) return false;
    } else {
      return false;
    }
  }
  if (o.metadata_dir.empty() || o.command.empty()) return false;
  // init works on the metadata folder alone; refresh and download fetch metadata and so need its
  // URL.
  if (o.command != "init" && o.metadata_url.empty()) return false;
  if (o.command == "download" && (o.target_names.empty() || o.target_base_url.empty() || o.target_dir.empty())) {
    return false;
  }
  return true;
}

// Returns the exit code 1, so callers can write return Fail(...) after the reason is on standard
// error.
int Fail(const std::string& line) {
  std::cerr << line << "\n";
  return 1;
}

// The target in the target folder already, or fetched and checked, then
// kept under its local file name.
int Download(TufClient& client, const SignatureCheck& crypto, const Options& o, const std::string& path) {
  // Looks the path up in the metadata Refresh has just verified; a path not listed there ends this
  // target with the lookup's own reason.
  const TargetLookup found = client.Lookup(path);
  if (found.outcome != TargetLookup::Outcome::kFound) return Fail(found.Line());
  const std::string local = o.target_dir + "/" + tess::tuftool::LocalFileName(path);
  // A copy already on disk is kept when Add accepts its bytes and Finish reports no mismatch;
  // otherwise it is fetched again and overwritten.
  if (auto kept = tess::tuftool::ReadWholeFile(local)) {
    TargetCheck check(found.target, crypto);
    if (check.Add(kept->data(), kept->size()) && !check.Finish()) return 0;
  }
  const std::string url =
      WithoutTrailingSlash(o.target_base_url) + "/" + UrlPath(client.TargetFileName(path, found.target));
  // Capping the body at the listed length makes a longer file come back as kTooLarge rather than
  // being read in full.
  const FetchResult fetched = tess::tuftool::HttpGet(url, found.target.length, o.timeout_ms);
  if (fetched.status == FetchResult::Status::kNotFound) return Fail(path + ": " + url + " is not on the server");
  if (fetched.status == FetchResult::Status::kFailed) {
    return Fail(path + ": " + url + " could not be fetched: " + fetched.reason);
  }
  TargetCheck check(found.target, crypto);
  std::optional<std::string> mismatch;
  // An oversized body is refused without hashing; any other body goes through the full length and
  // hash check.
  if (fetched.status == FetchResult::Status::kTooLarge) {
    mismatch = "is longer than the " + std::to_string(found.target.length) + " bytes listed";
  } else {
    check.Add(fetched.bytes.data(), fetched.bytes.size());
    mismatch = check.Finish();
  }
  if (mismatch) return Fail(path + ": not vouched for (" + *mismatch + ")");
  // The local file is replaced only after the check passes, so a rejected download leaves the
  // earlier copy as it was.
  if (!tess::tuftool::ReplaceFile(local, fetched.bytes)) return Fail(path + ": " + local + " could not be written");
  return 0;
}

}  // namespace

// --help and --version are looked for before parsing, anywhere on the line, so they win even when
// the other arguments are invalid.
int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::cout << kUsage << kHelp;
      return 0;
    }
    if (a == "--version") {
      std::cout << "tuftool " << TESS_VERSION_TEXT << "\n";
      return 0;
    }
  }
  Options o;
  if (!Parse(argc, argv, o)) {
    std::cerr << kUsage;
    return 1;
  }
  // One checker serves init, the client's metadata checks and the target checks.
  const auto crypto = tess::tuftool::NewToolSignatureCheck();
  DirectoryStore store(o.metadata_dir);
  if (o.command == "init") {
    auto root = tess::tuftool::ReadWholeFile(o.root);
    if (!root) return Fail(o.root + " cannot be read");
    // init reads no network: it only checks ROOT and stores it in the metadata folder.
    if (auto failure = TufClient::InstallTrustedRoot(store, *crypto, *root)) return Fail(failure->Line());
    return 0;
  }
  HttpFetcher fetcher(WithoutTrailingSlash(o.metadata_url), o.timeout_ms);
  SystemClock clock;
  ClientLimits limits;
  limits.sha256_required = false;  // every listed hash is checked as it arrives
  TufClient client(fetcher, store, clock, *crypto, limits);
  // Every command but init refreshes first, and a failed refresh ends the run before any target is
  // fetched.
  if (auto failure = client.Refresh()) return Fail(failure->Line());
  if (o.command == "download") {
    // Targets are fetched in the order given; the first failure ends the run, and targets written
    // before it stay on disk.
    for (const auto& path : o.target_names) {
      if (Download(client, *crypto, o, path) != 0) return 1;
    }
  }
  return 0;
}
