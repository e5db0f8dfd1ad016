#include "manifest.h"

#include "down_engine_app.h"

void PrepareUpdate(CDownEngineApp&, const std::string&, const std::string&, const std::string&, int) {}

int LoadManifest(CDownEngineApp& app, const std::string&) {
  return SelectManifestFiles(app) && !app.m_aTargetName.empty() ? 1 : 0;
}

int SelectManifestFiles(CDownEngineApp&) { return 1; }

int FetchManifestForCheck(CDownEngineApp&) { return 0; }

int CheckManifestFiles(CDownEngineApp&) { return 0; }
