// The two parameter files of a run: the driver and the analysis options.
#pragma once

#include "run/run_files.hpp"
#include "state/model_state.hpp"

namespace lfsim {

// Reads the driver file and derives the driver's mass-vector entries (A[0], M[0], L[0], R[0])
// and its suspension stiffness Ku.
Status read_driver(Model& m, TextReader& driver);
// The raw driver values and the derived ones, the first two sections of the log.
void write_driver_log(const Model& m, TextSink& log);

// Reads the analysis options and normalises them; a value that cannot be read is warned about
// on the run's diagnostics.
Status read_options(Model& m, RunFiles& run);
// The options as the run takes them, the next sections of the log.
void write_options_log(const Model& m, TextSink& log);

}  // namespace lfsim
