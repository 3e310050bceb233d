#pragma once

#include "app/run_files.hpp"
#include "state/model_state.hpp"

namespace lfsim {

// Head lines of the four time-history files for the current option.
void write_history_headers(const ModelState& s, RunFiles& run);
// One row per time step: displacements and velocities, raw and weighted by the area ratio.
void write_history_row(const ModelState& s, RunFiles& run);

}  // namespace lfsim
