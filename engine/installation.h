// Installation of planned files: the immediate and the deferred (copy-down)
// installation, and the file helpers the engine shares.
#pragma once
#include <string>

#include "step_result.h"

class CDownEngineApp;
class CDownloadDlg;

// Fetches, checks, unpacks and places every planned file in turn, in plan
// order, and stops at the first failure:
//   "STR_106" the package library cannot be loaded, a fetched file is not a
//             package, its stored entry is not named as the target, or it
//             cannot be unpacked;
//   "STR_107" a fetch fails ("<url>/PACK/<package>" into the work folder);
//   "STR_108" a fetched package is missing, or the file cannot be put in place.
// Each file is unpacked beside its destination and replaces it in one move, so
// a failure leaves the installed file whole. "USB" entries get a "$" in front
// of their name; an existing "Tsrenew.exe" is never replaced; the five
// fixed-name categories are renamed to their fixed names; "skin.zip" and
// "tsskin.zip" are unpacked by the unzip plug-in once placed. Reports a placed
// file when it put one in place (also before failing). Debug lines: the path of
// each ordinary file placed, "[QTESS] CopyFile Tsrenew.exe" or
// "[QTESS] not CopyFile Tsrenew.exe", and for each fixed-name rename the fixed
// path, then the path of the file renamed to it.
StepResult InstallImmediately(CDownEngineApp& app, const std::string& url, const std::string& workDir,
                              int showProgress);

// Copy-down mode, after DownloadPlanFiles has fetched every planned package
// into the work folder: for each planned entry, in plan order, the line of
// "<work folder>\tsman.cfg" it was planned from (same package, destination
// and category; target name in any case) is staged and its move recorded in
// "tspend.cfg" (pending_moves.h), for the pending-move program to finish:
//   - ordinary entries: the file is placed as "$" + target name beside its
//     final path; move FROM that "$" path TO the final path;
//   - "USB" entries keep their "$" name: FROM and TO are both the "$" path;
//   - the five fixed-name categories: placed as "$" + the fixed name in the
//     fixed name's folder; move FROM there TO the fixed name (a target that
//     already is the fixed name is staged as "$" + target name, moved onto
//     the target name).
// The final file stays as it is, but for its attributes, which are cleared
// once its "$" file is staged so that the move can replace it. The "$" file
// is unpacked beside it and replaces any older "$" file in one move
// (file_placement.h), so it is whole or absent.
//
// An entry fails, with nothing recorded for it, when its package is not a
// package or holds an entry not named as the target, when it cannot be
// unpacked (then a box with the package name, "\n" and "Error occurs while
// decompressing the file.", caption "Tessarin Suite Download", MB_ICONERROR,
// owned by `dialog`'s window, or by no window when `dialog` is null or has
// none; the text is also kept as the dialog's error text), or when its "$"
// file cannot be put in place; the next entry is still staged. No other box is
// shown; unusable manifest lines get the manifest reader's debug line, and
// the package library's load its own.
//
// Succeeds when every planned entry was staged and recorded (an empty plan
// too); otherwise fails without a warning, also at once when the package
// library cannot be loaded. Reports a placed file when any "$" file was put
// in place.
StepResult InstallDeferred(CDownEngineApp& app, CDownloadDlg* dialog, int showProgress);

// Deletes the work directory with everything in it, silently. Only a full path
// ("X:\..." or "\\server\share\...") without wild cards is deleted, so that an
// empty or relative install directory can never remove an unrelated folder.
// Always returns 1.
int RemoveWorkDirectory(const std::string& workDir);

// Makes the folder `path` (a full path) and every missing folder above it.
// Folders that exist are fine; failures are left to the caller's next step.
void CreateFolderWithParents(const std::string& path);

// Non-zero when a file or folder of exactly this path exists. A path with wild
// cards ("*", "?") names no single file and gives 0.
int FileExists(const std::string& path);
