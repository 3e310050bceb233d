// One simulation of a prepared case, with its time-series file.
#pragma once

#include <string>

#include "run/run_files.hpp"
#include "simulation/sample_feed.hpp"
#include "state/model_state.hpp"

namespace lfsim {

// Runs recursion with its time series going to "dftv.txt", then warns (once per run) if the
// motion has overflowed. kept: for the simulations of a sequence after its first, the text is
// kept there in place of the previous one's instead (the file is rewritten by every
// simulation and only the last text stays; the sequence writes it when it ends). The plain
// evaluation keeps nothing and writes every simulation's file.
Status simulate(const Model& m, ModelData& d, RunFiles& run, TimeSeries& series, const SimulationPlug& plug,
                std::string* kept = nullptr);

// Writes text kept by the simulations of a sequence to "dftv.txt".
Status write_time_series(RunFiles& run, const std::string& kept);

}  // namespace lfsim
