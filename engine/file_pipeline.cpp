#include "file_pipeline.h"

#include <atomic>
#include <cstdio>

#include "debug_output.h"
#include "engine_resources.h"
#include "file_fetch.h"
#include "file_system.h"
#include "transfer_bound.h"

namespace tess::engine {

namespace {

// A name beside `destination` that no file has: "<destination>.~ts<pid>-<n>".
// The package library writes its own temporary file beside this one and
// moves it here once the package has been read whole; nothing else uses the
// name.
std::string UnusedNameBeside(const std::string& destination) {
  static std::atomic<unsigned> counter{0};
  for (;;) {
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".~ts%lx-%x", static_cast<unsigned long>(GetCurrentProcessId()),
                  counter.fetch_add(1));
    const std::string path = destination + suffix;
    // A folder that cannot be read fails at the unpack instead.
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return path;
  }
}

std::string CrcText(unsigned long crc) {
  char text[16];
  std::snprintf(text, sizeof text, "%08lX", crc);
  return text;
}

void WriteMismatch(const PlannedFile& file, const std::string& what, const std::string& got,
                   const std::string& want) {
  tess::DebugLine("[QTESS] " + file.targetName + ": unpacked bytes do not match the manifest (" + what + " " + got +
                  ", expected " + want + ")");
}

}  // namespace

FileOutcome FetchFile(StepContext& ctx, const FetchSource& server, const std::string& path,
                      const std::string& localPath, int showWindow, FetchLimits limits) {
  if (!ctx.metadata.active())
    return FetchUrl(ctx.progress, server, path, localPath, showWindow, limits) ? FileOutcome::kPlaced
                                                                               : FileOutcome::kNotFetched;
  const std::string name = !path.empty() && path[0] == '/' ? path.substr(1) : path;
  const auto target = ctx.metadata.Vouched(name);
  if (!target) return FileOutcome::kNotVouchedFor;
  // The listed length is the bound: a longer body is stopped, not judged.
  limits.maxBytes = static_cast<long long>(target->length);
  limits.expectedBytes = static_cast<long long>(target->length);
  bool tooLarge = false;
  limits.tooLarge = &tooLarge;
  if (!FetchUrl(ctx.progress, server, "/" + target->fetchPath, localPath, showWindow, limits)) {
    if (!tooLarge) return FileOutcome::kNotFetched;
    tess::DebugLine("[QTESS] " + name + ": not vouched for (is longer than the " + std::to_string(target->length) +
                    " bytes listed)");
    return FileOutcome::kNotVouchedFor;
  }
  if (!ctx.metadata.Matches(*target, localPath)) {
    DeleteFileA(localPath.c_str());
    return FileOutcome::kNotVouchedFor;
  }
  return FileOutcome::kPlaced;
}

bool PlanVouchedFor(StepContext& ctx) {
  if (!ctx.metadata.active()) return true;
  for (const auto* files : {&ctx.plan.engineFiles(), &ctx.plan.manifestFiles()})
    for (const PlannedFile& file : *files)
      if (!ctx.metadata.Vouched(file.urlPath.substr(1))) return false;
  return true;
}

FileOutcome FetchPlannedPackage(StepContext& ctx, const PlannedFile& file, std::string* packagePath,
                                int showWindow) {
  std::string fetchedAhead = ctx.fetchedAhead.Take(file);
  if (!fetchedAhead.empty()) {
    *packagePath = std::move(fetchedAhead);
    return FileExists(*packagePath) ? FileOutcome::kPlaced : FileOutcome::kMissing;
  }
  FetchLimits limits;
  // A line whose size is no number still has one in the 32-bit range the
  // clients count in.
  const long long size = file.expectedSize >= 0 ? file.expectedSize : 0x7FFFFFFFLL;
  limits.maxBytes = tess::PackageTransferBound(size, file.targetName);
  limits.expectedBytes = file.expectedSize >= 0 ? file.expectedSize : 0;
  limits.resumable = true;
  const FetchSource& server =
      file.source == PlannedFile::Source::kEngine ? ctx.engineServer : ctx.sourceServer;
  const FileOutcome fetched = FetchFile(ctx, server, file.urlPath, *packagePath, showWindow, limits);
  if (fetched != FileOutcome::kPlaced) return fetched;
  return FileExists(*packagePath) ? FileOutcome::kPlaced : FileOutcome::kMissing;
}

StepResult FetchPackagesAhead(StepContext& ctx) {
  if (!ctx.metadata.active() || ctx.copyDown) return StepResult::Success();
  ctx.progress.EnablePercent();
  for (const auto* files : {&ctx.plan.engineFiles(), &ctx.plan.manifestFiles()}) {
    for (const PlannedFile& file : *files) {
      if (ctx.showProgress) {
        ctx.progress.EnsureWindow(ctx.showProgress);
        ctx.progress.ShowFileName(file.targetName);
      }
      std::string path = ctx.fetchedAhead.NextPath(ctx.workDir);
      if (path.empty()) {
        ctx.fetchedAhead.DeleteAll();
        return StepResult::Failure(kCopyErrorMessage, "no folder in the work folder for the packages");
      }
      const FileOutcome fetched = FetchPlannedPackage(ctx, file, &path, ctx.showProgress);
      if (fetched == FileOutcome::kPlaced) {
        ctx.fetchedAhead.Add(file, path);
        continue;
      }
      DeleteFileA(path.c_str());
      ctx.fetchedAhead.DeleteAll();
      if (fetched == FileOutcome::kNotVouchedFor)
        return StepResult::Failure(kNotAuthenticatedMessage, "the signed metadata does not vouch for a package");
      if (fetched == FileOutcome::kMissing) return StepResult::Failure(kCopyErrorMessage, "a fetched package is missing");
      if (file.source == PlannedFile::Source::kEngine) tess::DebugLine("Error(engine file) : UrlDownload");
      return StepResult::Failure(kDownloadErrorMessage, "a package could not be fetched");
    }
  }
  return StepResult::Success();
}

bool VerifyUnpackedFile(const PackerFunctionTable& packer, const PlannedFile& file, const std::string& unpackedPath) {
  if (!file.expectedCrc.empty()) {
    const std::string crc = CrcText(static_cast<unsigned long>(packer.NqMakeCRC32(unpackedPath.c_str())));
    // Byte for byte, as the needs-update test compares: a lower-case CRC in
    // the manifest never matches.
    if (crc != file.expectedCrc) {
      WriteMismatch(file, "CRC", crc, file.expectedCrc);
      return false;
    }
  }
  if (file.expectedSize >= 0) {
    const long long bytes = FileBytes(unpackedPath);
    if (bytes != file.expectedSize) {
      WriteMismatch(file, "size", std::to_string(bytes), std::to_string(file.expectedSize));
      return false;
    }
  }
  return true;
}

FileResult InstallFromPackage(StepContext& ctx, const PlannedFile& file, const std::string& packagePath,
                              const std::string& destination, bool replaceExisting) {
  const PackerFunctionTable& packer = ctx.packer.fn();
  FileResult result;
  if (!FileExists(packagePath)) {
    result.outcome = FileOutcome::kMissing;
    return result;
  }
  if (!packer.NqIsPackUI(packagePath.c_str())) {
    result.outcome = FileOutcome::kNotAPackage;
    return result;
  }
  // The entry must be the file the plan names: anything else would be
  // installed under a name its own package did not give it.
  const char* stored = packer.NqUnpackUI_FileName(packagePath.c_str());
  if (!stored || file.targetName != stored) {
    result.outcome = FileOutcome::kWrongEntry;
    return result;
  }
  if (!replaceExisting && FileExists(destination)) {
    result.outcome = FileOutcome::kKept;
    return result;
  }

  const std::string unpacked = UnusedNameBeside(destination);
  if (!packer.NqUnpackUI(packagePath.c_str(), unpacked.c_str())) {
    // The library leaves nothing behind when it fails. Whether the package or
    // the folder was at fault: a file of our own in the same folder tells.
    const HANDLE probe = CreateFileA(unpacked.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
      result.error = GetLastError();
      result.outcome = FileOutcome::kPlaceFailed;
      return result;
    }
    CloseHandle(probe);
    DeleteFileA(unpacked.c_str());
    result.outcome = FileOutcome::kUnpackFailed;
    return result;
  }
  if (!VerifyUnpackedFile(packer, file, unpacked)) {
    DeleteFileA(unpacked.c_str());
    result.outcome = FileOutcome::kMismatch;
    return result;
  }
  if (replaceExisting) SetFileAttributesA(destination.c_str(), FILE_ATTRIBUTE_NORMAL);
  // Without replace, a file that appeared at the destination meanwhile wins:
  // only a move that never replaces can promise that.
  if (!MoveFileExA(unpacked.c_str(), destination.c_str(), replaceExisting ? MOVEFILE_REPLACE_EXISTING : 0)) {
    result.error = GetLastError();
    DeleteFileA(unpacked.c_str());
    SetLastError(result.error);
    result.outcome = !replaceExisting && (result.error == ERROR_ALREADY_EXISTS || result.error == ERROR_FILE_EXISTS)
                         ? FileOutcome::kKept
                         : FileOutcome::kPlaceFailed;
    return result;
  }
  result.outcome = FileOutcome::kPlaced;
  return result;
}

}  // namespace tess::engine
