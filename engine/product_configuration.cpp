#include "product_configuration.h"

StepResult RunProductConfigurationStep(CDownEngineApp&, const std::string&) {
  // A placeholder that succeeds: failing here would stop every update that
  // carries engine files before its manifest is read.
  return StepResult::Success();
}
