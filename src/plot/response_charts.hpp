// The charts of lfsim response, every case overlaid on each.
#pragma once

#include <deque>
#include <vector>

#include "plot/response_tables.hpp"
#include "plot/svg_chart.hpp"

namespace lfsim::plot {

// The charts and what each draws; a chart with nothing to draw has no panel.
struct ResponseChart {
    const char* file;
    Chart chart;
};

// SPL (with the largest SPL within xmax and pe dashed, when known), impedance magnitude and
// phase, excursion with the xmax line, the fastest duct of each case with the duct-noise line,
// and group delay. The charts point into cases and into lines, which holds the limit lines and
// must outlive them. source says in the subtitles where the curves come from.
std::vector<ResponseChart> response_charts(const std::vector<ResponseCurves>& cases, std::deque<Curve>& lines,
                                           const std::string& source = "response_case*.csv");

}  // namespace lfsim::plot
