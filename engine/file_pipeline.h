// The one way a planned file goes from its server to its place: fetch the
// package, check that it is a package whose entry is the planned target,
// unpack it beside its destination, verify the unpacked bytes against the
// plan, and only then move them onto the destination. Product files, engine
// files, skin archives and the configuration packages all go through here;
// until the final move the installed file is untouched, and after any
// failure no temporary file is left.
#pragma once
#include <windows.h>

#include <string>

#include "step_context.h"
#include "step_result.h"
#include "update_plan.h"

namespace tess::engine {

enum class FileOutcome {
  kPlaced,        // the destination now holds the verified file
  kKept,          // the file may not replace one that is there: nothing changed
  kNotFetched,    // the transfer failed (its debug line is written)
  kNotVouchedFor, // the signed metadata lists no such file, or other bytes (debug line written)
  kMissing,       // no package on disk after a successful transfer
  kNotAPackage,   // the fetched file is no package
  kWrongEntry,    // the package's entry is not named as the planned target
  kUnpackFailed,  // the package could not be unpacked
  kMismatch,      // the unpacked bytes differ from the plan (debug line written)
  kPlaceFailed,   // the destination takes no file; `error` says why
};

struct FileResult {
  FileOutcome outcome = FileOutcome::kPlaceFailed;
  DWORD error = 0;  // GetLastError() of a failed placement
  bool ok() const { return outcome == FileOutcome::kPlaced; }
};

// Fetches "<base><path>" of `server` into `localPath` (FetchUrl). With the
// signed metadata active the path (without its leading "/") must be a target:
// it is fetched with the target's length as its bound, and its length and
// SHA-256 are checked before anything reads it; otherwise kNotVouchedFor with
// "[QTESS] <path>: not vouched for (<reason>)" and no file at `localPath`.
FileOutcome FetchFile(StepContext& ctx, const FetchSource& server, const std::string& path,
                      const std::string& localPath, int showWindow, FetchLimits limits);

// With the signed metadata active: whether every planned file (engine and
// manifest) is a target, so that a plan naming one the metadata does not
// list is refused before any file is fetched or placed. Writes the first
// unlisted file's "[QTESS] <path>: not vouched for (<reason>)". Always true
// without a trusted root.
bool PlanVouchedFor(StepContext& ctx);

// Fetches the package of `file` from its server (the update server and its
// mirrors for a manifest file, the engine server for an engine file) into
// `*packagePath`, with the progress window when `showWindow` is set. The
// transfer may bring no more than the largest package its line's size allows
// (PackageTransferBound), and a broken transfer of a large package is resumed.
// A package fetched ahead (FetchPackagesAhead) is not fetched again:
// `*packagePath` becomes the path it waits at, and the caller deletes it.
FileOutcome FetchPlannedPackage(StepContext& ctx, const PlannedFile& file, std::string* packagePath,
                                int showWindow);

// The step that, with the signed metadata active and outside copy-down mode,
// fetches every planned package (engine files first, then manifest files, in
// plan order) into the work folder, each checked against the metadata as
// FetchFile checks, before any file is placed. Fails at the first package
// that is not vouched for ("STR_105"), cannot be fetched ("STR_107"; an engine
// file also writes "Error(engine file) : UrlDownload") or is missing
// ("STR_108"), and then deletes the packages fetched so far. Without the
// metadata, or in copy-down mode, does nothing.
StepResult FetchPackagesAhead(StepContext& ctx);

// Checks the package at `packagePath` (the package library must be loaded),
// unpacks its entry beside `destination`, verifies it (VerifyUnpackedFile)
// and moves it onto `destination`, replacing a file there only when
// `replaceExisting` is set (otherwise an existing file, even one that appears
// meanwhile, wins: kKept). A read-only or hidden file at the destination is
// replaced too.
FileResult InstallFromPackage(StepContext& ctx, const PlannedFile& file, const std::string& packagePath,
                              const std::string& destination, bool replaceExisting);

// The check of unpacked bytes before they may take any place: when the plan
// names a CRC-32 its "%08X" text must equal the file's, byte for byte, and
// when it names a size the file must have it. This is the one place where
// what is installed is judged. On a difference writes
//   [QTESS] <target>: unpacked bytes do not match the manifest (CRC <got>, expected <want>)
// (or "(size <got>, expected <want>)") and returns false.
bool VerifyUnpackedFile(const PackerFunctionTable& packer, const PlannedFile& file, const std::string& unpackedPath);

}  // namespace tess::engine
