#pragma once

#include "app/run_files.hpp"
#include "state/model_state.hpp"

namespace lfsim {

// Reads the driver and analysis-option files, derives the driver's mass-vector entries and
// suspension stiffness, normalises the options and writes the run sections of the log. A value
// that is there but is not a number is an error naming it; a normalisation that changes a value,
// and the defaults a short option file leaves, are warnings.
Status read_parameters(ModelState& s, RunFiles& run);

// Reads and normalises the seven values of the analysis-option file (run.analysis), as
// read_parameters does, and writes nothing to the log.
Status read_analysis_options(ModelState& s, RunFiles& run);

}  // namespace lfsim
