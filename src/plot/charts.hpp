// The four charts of a run, built from its tables.
#pragma once

#include <string>
#include <vector>

#include "plot/run_tables.hpp"
#include "plot/svg_chart.hpp"

namespace lfsim::plot {

// The time span that the history charts show: enough to see the steady state.
inline constexpr double history_window = 0.1;

// Levels of the simulated cases, and dashed over them the steady state of the same cases.
Chart response_chart(const std::vector<Curve>& cases, const std::vector<Curve>& steady);
Chart spectrum_chart(const Spectrum& spectrum);
// quantity: "displacement" or "velocity"; the unit follows it on the axis.
Chart history_chart(const HistoryWindow& history, const std::string& file, bool velocity);

}  // namespace lfsim::plot
