#include "engine_update.h"

#include "down_engine_app.h"

void ApplyProductConfiguration(CDownEngineApp&, const std::string&) {}

int UpdateEngineFiles(CDownEngineApp&, const std::string&, const std::string&, int) { return 1; }

int IsEngineUpdateAvailable(CDownEngineApp&) { return 0; }
