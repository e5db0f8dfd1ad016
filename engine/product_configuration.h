// The product-configuration step of the pre-check: what the unpacked product
// configuration ("tsprod.cfg" in the work folder) asks of this installation.
//
// Not built yet: it does nothing and succeeds, so that an update with engine
// files ("Process") still goes on to its manifest.
#pragma once
#include <string>

#include "step_result.h"

class CDownEngineApp;

StepResult RunProductConfigurationStep(CDownEngineApp& app, const std::string& installDir);
