#pragma once

#include "run/run_files.hpp"
#include "state/model_state.hpp"

namespace lfsim {

// Turns the signal option into the excitation frequency, time step and step count of the case,
// asking the operator for the frequency of a sine or a sweep.
Status set_time_base(ModelState& s, RunFiles& run);

}  // namespace lfsim
