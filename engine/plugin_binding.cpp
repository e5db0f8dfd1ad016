#include "plugin_binding.h"

#include "down_engine_app.h"

PackerFunctionTable g_packer;

int LoadPackageLibrary(CDownEngineApp& app) { return app.m_hPacker ? 1 : 0; }

void BindPackageLibrary(CDownEngineApp&) {}

void ReleasePackageLibrary(CDownEngineApp& app) { app.m_hPacker.reset(); }

tess::ScopedLibrary LoadUnzipPlugin(CDownEngineApp&) { return tess::ScopedLibrary(); }
