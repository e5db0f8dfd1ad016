#include "manifest.h"

#include "down_engine_app.h"

StepResult PrepareUpdate(CDownEngineApp&, const std::string&, const std::string&, const std::string&, int) {
  // Without a package library there is nothing to unpack the manifest with.
  return StepResult::Failure(kInitiateErrorMessage, "the pre-check is not built yet");
}

int FetchManifestForCheck(CDownEngineApp&) { return 0; }
