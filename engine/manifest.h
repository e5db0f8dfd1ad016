// The update manifest ("tsman.ui" unpacked to "tsman.cfg") and the selection
// of the files this installation needs; the pre-check that prepares an update.
//
// Not built yet: the pre-check succeeds without doing anything, the checks
// find nothing. The interface is the one the session uses.
#pragma once
#include <string>

class CDownEngineApp;

// The pre-check: creates the work directory, fetches and unpacks the engine
// descriptors (when app.m_bProcess is set) and the manifest, and fills the
// download plan. On failure it has shown its warning and cleared
// app.m_bContinue. `showProgress` is not read.
void PrepareUpdate(CDownEngineApp& app, const std::string& engineUrl, const std::string& url,
                   const std::string& installDir, int showProgress);

// Selects the manifest lines; 1 when the plan holds at least one file.
int LoadManifest(CDownEngineApp& app, const std::string& manifestPackage);

// Hands every selected line of "<work>\tsman.cfg" to the needs-update test. Always 1.
int SelectManifestFiles(CDownEngineApp& app);

// The manifest part of NqIsExistUpdate: 1 when a selected file differs from the
// installed one, else 0. Shows nothing and leaves app.m_bContinue alone.
int FetchManifestForCheck(CDownEngineApp& app);

// 1 at the first selected line whose installed file differs, else 0.
int CheckManifestFiles(CDownEngineApp& app);
