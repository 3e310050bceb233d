#pragma once

#include "run/run_files.hpp"
#include "spectrum/fourier.hpp"
#include "state/model_state.hpp"

namespace lfsim {

// Records the time base, then computes the spectrum of the simulation from 0 Hz to the band
// limit by direct evaluation of the Fourier sum at every bin.
Status run_band_analysis(ModelState& s, RunFiles& run);
Status dft(ModelState& s, RunFiles& run, SeriesInput& dft_input);

}  // namespace lfsim
