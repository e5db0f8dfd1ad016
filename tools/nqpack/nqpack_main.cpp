// nqpack: pack, unpack, identify and check packages, print CRC-32 values,
// publish a suite folder as the update server's tree, and sign it.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "file_crc32.h"
#include "nqpack_options.h"
#include "package_layout.h"
#include "package_reader.h"
#include "package_writer.h"
#include "publish_tree.h"
#include "signing_commands.h"
#include "tess_version.h"

namespace {

// Exit statuses: main returns kUsage only when ParseArguments refuses the command line, and every
// command reports its own failures as kFailed.
constexpr int kOk = 0, kFailed = 1, kUsage = 2;

// Returns kFailed so that a caller can write `return Fail(...)`; Crc and Publish also call it only
// for its message and keep or ignore the value.
int Fail(const std::string& message) {
  std::fprintf(stderr, "nqpack: %s\n", message.c_str());
  return kFailed;
}

// The packages' time stamp: --time, else SOURCE_DATE_EPOCH, else none (the
// local time now). False with a message when SOURCE_DATE_EPOCH is unusable.
bool PackageTime(const nqpack::Options& options, NqkTime* time, const NqkTime** fixed) {
  *time = options.time;
  *fixed = options.time_given ? time : nullptr;
  // --time wins outright, so SOURCE_DATE_EPOCH is not even read, and its faults never matter, when
  // --time is given.
  if (*fixed != nullptr) return true;
  // When the variable is unset, *fixed stays null and the packer uses the local time now; a set
  // but unusable value is refused rather than ignored, so a build never silently falls back to the
  // current time.
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
    if (!nqpack::TimeFromEpoch(epoch, time)) {
      Fail(std::string("SOURCE_DATE_EPOCH '") + epoch + "' is not a number of seconds in the years 1900 to 2411");
      return false;
    }
    *fixed = time;
  }
  return true;
}

int Pack(const nqpack::Options& options) {
  const std::string& source = options.operands[0];
  const std::string& package = options.operands[1];
  NqkTime time;
  const NqkTime* fixed = nullptr;
  // `fixed` ends up pointing at `time` or is null, so both locals must live until PackFile has
  // returned.
  if (!PackageTime(options, &time, &fixed)) return kFailed;
  nqbundle::PackInfo info;
  const nqbundle::PackStatus status = nqbundle::PackFile(source.c_str(), package.c_str(), fixed, &info);
  if (status != nqbundle::PackStatus::kOk) {
    return Fail("pack " + source + " -> " + package + ": " + nqbundle::Describe(status));
  }
  std::printf("packed %s -> %s: entry \"%s\", %lu bytes, %s %lu bytes, package %lu bytes\n",
              source.c_str(), package.c_str(), info.name.c_str(),
              static_cast<unsigned long>(info.unpacked_length), info.stored ? "stored" : "zlib",
              static_cast<unsigned long>(info.packed_length),
              static_cast<unsigned long>(info.package_length));
  return kOk;
}

int Unpack(const nqpack::Options& options) {
  const std::string& package = options.operands[0];
  // Without DEST a null destination is passed and the library chooses where the entry goes.
  const char* destination = options.operands.size() > 1 ? options.operands[1].c_str() : nullptr;
  nqbundle::EntryInfo info;
  const nqbundle::ReadStatus status = nqbundle::UnpackPackage(package.c_str(), destination, &info);
  if (status != nqbundle::ReadStatus::kOk) {
    // output_path may already be filled when unpacking fails part way; it joins the message only
    // when it is non-empty.
    std::string where = info.output_path.empty() ? "" : " -> " + info.output_path;
    return Fail("unpack " + package + where + ": " + nqbundle::Describe(status));
  }
  std::printf("unpacked %s -> %s: entry \"%s\", %lu bytes\n", package.c_str(),
              info.output_path.c_str(), info.name.c_str(),
              static_cast<unsigned long>(info.unpacked_length));
  return kOk;
}

int Identify(const nqpack::Options& options) {
  const std::string& package = options.operands[0];
  // IdentifiedName reads what the last IdentifyPackage call left, so it is used only right after a
  // successful identification.
  if (!nqbundle::IdentifyPackage(package.c_str())) {
    return Fail(package + ": " + nqbundle::Describe(nqbundle::ReadStatus::kNotPackage));
  }
  std::printf("%s: package, entry \"%s\"\n", package.c_str(), nqbundle::IdentifiedName());
  return kOk;
}

int Name(const nqpack::Options& options) {
  const std::string& package = options.operands[0];
  if (!nqbundle::IdentifyPackage(package.c_str())) {
    return Fail(package + ": " + nqbundle::Describe(nqbundle::ReadStatus::kNotPackage));
  }
  std::printf("%s\n", nqbundle::IdentifiedName());
  return kOk;
}

int Size(const nqpack::Options& options) {
  const std::string& package = options.operands[0];
  nqbundle::EntryInfo info;
  // Unlike identify and name, size runs the full CheckPackage, so a package with a damaged body
  // fails here even when its header is readable.
  const nqbundle::ReadStatus status = nqbundle::CheckPackage(package.c_str(), &info);
  if (status != nqbundle::ReadStatus::kOk) return Fail(package + ": " + nqbundle::Describe(status));
  std::printf("%lu\n", static_cast<unsigned long>(info.unpacked_length));
  return kOk;
}

int Crc(const nqpack::Options& options) {
  int result = kOk;
  // Each file is tried even after a failure, so every readable file still prints a line while the
  // exit status becomes 1.
  for (const std::string& file : options.operands) {
    uint32_t crc = 0;
    if (!nqbundle::ComputeFileCrc32(file.c_str(), &crc)) {
      result = Fail(file + ": cannot open or read the file");
      continue;
    }
    // `%08lX` gives exactly eight upper-case hex digits, zero padded (a CRC of 0x1F prints as
    // 0000001F), then two spaces and the name.
    std::printf("%08lX  %s\n", static_cast<unsigned long>(crc), file.c_str());
  }
  return result;
}

int Publish(const nqpack::Options& options) {
  NqkTime time;
  const NqkTime* fixed = nullptr;
  if (!PackageTime(options, &time, &fixed)) return kFailed;
  nqpack::PublishOptions publish;
  publish.time = fixed;
  publish.jobs = options.jobs;
  // Signing is prepared only with --keys; ParseArguments has already refused --expires without it.
  if (!options.keys_dir.empty()) {
    std::string error;
    if (!nqpack::PrepareSignedPublish(options, &publish, &error)) return Fail(error);
  }
  nqpack::PublishResult result;
  const bool ok = nqpack::PublishSuite(options.operands[0], options.operands[1], publish, &result);
  // Notes go to stdout and are flushed before the warnings go to stderr, so that when both streams
  // reach one terminal or log the notes come first.
  for (const std::string& note : result.notes) std::printf("%s\n", note.c_str());
  std::fflush(stdout);
  for (const std::string& warning : result.warnings) std::fprintf(stderr, "nqpack: warning: %s\n", warning.c_str());
  if (!ok) {
    // Each error gets its own prefixed line on stderr.
    for (const std::string& error : result.errors) Fail(error);
    return kFailed;
  }
  std::printf("published %s -> %s: %d packed, %d kept\n", options.operands[0].c_str(), options.operands[1].c_str(),
              result.packed, result.kept);
  return kOk;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    nqpack::Options options;
    std::string error;
    // argv[0] is dropped; only the arguments after the program name are parsed.
    if (!nqpack::ParseArguments(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
      std::fprintf(stderr, "nqpack: %s\n%s", error.c_str(), nqpack::UsageText());
      return kUsage;
    }
    if (options.command == "help") {
      std::fputs(nqpack::UsageText(), stdout);
      return kOk;
    }
    if (options.command == "version") {
      std::printf("nqpack %s (package library %s)\n", TESS_VERSION_TEXT, nqbundle::kVersionText);
      return kOk;
    }
    if (options.command == "pack") return Pack(options);
    if (options.command == "unpack") return Unpack(options);
    if (options.command == "identify") return Identify(options);
    if (options.command == "name") return Name(options);
    if (options.command == "size") return Size(options);
    if (options.command == "publish") return Publish(options);
    if (options.command == "keygen") return nqpack::RunKeygen(options);
    if (options.command == "resign") return nqpack::RunResign(options);
    if (options.command == "rotate-root") return nqpack::RunRotateRoot(options);
    // ParseArguments refuses every unknown command, so the only command left to reach this line is
    // crc.
    return Crc(options);
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}
