#pragma once

#include "run/run_files.hpp"
#include "state/model_state.hpp"

namespace lfsim {

// Reads the driver and analysis-option files, derives the driver's mass-vector entries and
// suspension stiffness, normalises the options and writes the run sections of the log.
Status read_parameters(ModelState& s, RunFiles& run);

}  // namespace lfsim
