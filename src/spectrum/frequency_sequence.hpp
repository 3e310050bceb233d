#pragma once

#include "run/run_files.hpp"
#include "spectrum/fourier.hpp"
#include "state/model_state.hpp"

namespace lfsim {

// Drives the case with a sine at every whole frequency from fsmin to fsmax, each simulation
// continuing from the state the previous one left, and analyses each at its own frequency.
Status run_sequence(ModelState& s, RunFiles& run);
// The single-bin analysis of the current sequence frequency.
Status point_dft(ModelState& s, RunFiles& run, SeriesInput& dft_input);

}  // namespace lfsim
