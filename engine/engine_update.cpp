#include "engine_update.h"

#include "down_engine_app.h"

StepResult UpdateEngineFiles(CDownEngineApp&, const std::string&, const std::string&, int) {
  // No pre-check fetches "engine.cfg" and "tsprod.cfg" yet.
  return StepResult::Failure(kInitiateErrorMessage, "the engine update is not built yet");
}

int IsEngineUpdateAvailable(CDownEngineApp&) { return 0; }
