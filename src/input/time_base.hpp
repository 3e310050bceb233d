#pragma once

#include "app/run_files.hpp"
#include "state/model_state.hpp"

namespace lfsim {

// Turns the signal option into the excitation frequency, time step and step count of the case,
// asking the operator for the frequency of a sine or a sweep.
Status set_time_base(ModelState& s, RunFiles& run);

// The base of a stepped-sine sequence: 10..400 Hz, its first simulation one second at 10 Hz with
// division steps per cycle (fsmin, fsmax, fseq, n_cycles, n_rows, F, T, delta).
void set_sequence_base(ModelState& s);

}  // namespace lfsim
