#pragma once

#include "run/run_files.hpp"
#include "state/model_state.hpp"

namespace lfsim {

// One simulation: steps the displacements from k = 0 to n_rows under the current excitation and
// records the area-weighted velocity sum of every step in the time-series file.
Status recursion(ModelState& s, RunFiles& run);

// Writes the time-series text that sequence simulations kept in memory, if any: the file then
// holds what the last simulation wrote. Called when the run closes its files.
Status write_unwritten_time_series(RunFiles& run);

}  // namespace lfsim
