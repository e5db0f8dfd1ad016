#include "plugin_binding.h"

#include "down_engine_app.h"

PackerFunctionTable g_packer;

bool LoadPackageLibrary(CDownEngineApp& app) {
  // Nothing loads the library yet: only one already in the session counts,
  // and the table is never filled, so every caller reports the failure.
  return app.packerModule().valid() && g_packer.NqIsPackUI != nullptr;
}

void ReleasePackageLibrary(CDownEngineApp& app) {
  app.packerModule().reset();
  g_packer = PackerFunctionTable();
}

tess::ScopedLibrary LoadUnzipPlugin(const CDownEngineApp&) { return tess::ScopedLibrary(); }
