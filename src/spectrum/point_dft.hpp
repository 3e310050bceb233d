// The single-bin analysis of one simulation of a stepped-sine sequence.
#pragma once

#include <memory>

#include "run/run_files.hpp"
#include "spectrum/fourier.hpp"
#include "state/model_state.hpp"

namespace lfsim {

// The spectrum row of the sequence frequency fseq: into "dft_case_results.csv", and its level
// into "case_out.csv". table: the cosines and sines of that bin if formed beside the
// simulation. Leaves t_window <= 0 (and writes nothing) when the span is too short.
Status point_dft(const Model& m, ModelData& d, RunFiles& run, SeriesInput& dft_input, std::shared_ptr<BinTable> table);

}  // namespace lfsim
