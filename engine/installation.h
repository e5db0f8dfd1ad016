// Installation of the planned manifest files: the immediate installation, and
// copy-down's download of every planned package followed by the deferred
// installation that stages them for the pending-move program.
#pragma once
#include <string>

#include "step_context.h"
#include "step_result.h"

namespace tess::engine {

// Fetches "/PACK/<package>" of every planned manifest file in turn (from the
// update server or its mirrors), in
// plan order, and puts it in place through the file pipeline (checked,
// unpacked beside its installed path, verified against its line, moved over
// it in one step); stops at the first failure:
//   "STR_106" the package library cannot be loaded, a fetched file is not a
//             package, its stored entry is not named as the target, it
//             cannot be unpacked, or its unpacked bytes are not its line's;
//   "STR_107" a fetch fails;
//   "STR_108" a fetched package is missing, or the file cannot be put in place.
// A failure leaves the installed file whole. "USB" entries get a "$" in front
// of their name; an existing "Tsrenew.exe" is never replaced; the five
// fixed-name categories go straight to their fixed names (the file their
// target name names is never touched); "skin.zip" and "tsskin.zip" are
// expanded once placed (skin_archive.h). Reports a placed file when it put
// one in place (also before failing). Debug lines: the path of each ordinary
// file placed, "[QTESS] CopyFile Tsrenew.exe" or "[QTESS] not CopyFile
// Tsrenew.exe", and for a fixed-name file its target name's path, the fixed
// path, and its target name's path again.
StepResult InstallImmediately(StepContext& ctx);

// Copy-down mode: downloads every planned package from "/PACK/<name>" into
// "<work folder>\<name>", in plan order, showing each target name. Succeeds
// when all were fetched (an empty plan too). The first failed download ends
// the loop: the progress window is destroyed and the step fails with "STR_107"
// (silent in copy-down mode); the packages fetched so far stay.
StepResult DownloadPlanFiles(StepContext& ctx);

// Copy-down mode, after DownloadPlanFiles: each planned manifest file is
// staged at its "$" path through the file pipeline (verified like every
// file; an older "$" file is replaced) and its move recorded in "tspend.cfg"
// (pending_moves.h) for the pending-move program to finish:
//   - ordinary entries: FROM "$" + target name TO the final path;
//   - "USB" entries keep their "$" name: FROM and TO are both the "$" path;
//   - the five fixed-name categories: FROM "$" + the fixed name TO the fixed
//     name, in the fixed name's folder.
// The final file stays as it is, but for its attributes, which are cleared
// once its "$" file is staged so that the move can replace it.
//
// An entry fails, with nothing staged or recorded for it, when its package is
// not a package or holds an entry not named as the target, when it cannot be
// unpacked or its bytes are not its line's (then a box with the package
// name, "\n" and "Error occurs while decompressing the file.", caption
// "Tessarin Suite Download", MB_ICONERROR, owned by the progress window when
// there is one; the text is also kept as the window's error text), or when
// its "$" file cannot be put in place; the next entry is still staged.
//
// Succeeds when every planned entry was staged and recorded (an empty plan
// too); otherwise fails without a warning, also at once when the package
// library cannot be loaded. Reports a placed file when any "$" file was put
// in place.
StepResult InstallDeferred(StepContext& ctx);

}  // namespace tess::engine
