// Line charts as SVG: one or more panels stacked over a shared width, each with its axes,
// ticks, grid and lines, a legend beside them, a title and a subtitle above.
#pragma once

#include <string>
#include <vector>

#include "plot/run_tables.hpp"

namespace lfsim::plot {

struct Axis {
    std::string label;  // with its unit: "frequency [Hz]"
    double lo = 0;
    double hi = 1;
    bool log = false;
    std::vector<double> ticks;        // labelled, with a grid line
    std::vector<double> minor_ticks;  // grid line only
};

// An axis over [lo, hi] with about `count` labelled ticks at round numbers; round_ends widens
// it to the round numbers just outside.
Axis linear_axis(std::string label, double lo, double hi, int count = 6, bool round_ends = true);
// An axis over exactly [lo, hi] with a labelled tick every step from lo.
Axis stepped_axis(std::string label, double lo, double hi, double step);
// A logarithmic axis over [lo, hi]: ticks at 1, 2 and 5 times the powers of ten and at both
// ends, grid lines at every whole multiple.
Axis log_axis(std::string label, double lo, double hi);
// The smallest and largest finite values of the curves' y; false when there are none.
bool y_range(const std::vector<const Curve*>& curves, double& lo, double& hi);

struct Series {
    const Curve* curve;
    std::string colour;
    bool dashed = false;
};

struct Panel {
    Axis x;
    Axis y;
    std::vector<Series> series;
};

struct LegendEntry {
    std::string label;
    std::string colour;
    bool dashed = false;
};

struct Chart {
    std::string title;
    std::string subtitle;
    std::vector<Panel> panels;
    std::vector<LegendEntry> legend;
};

// Where the plotting area of each panel lies on the page.
struct Frame {
    double left, top, width, height;
    double x_of(const Axis& a, double v) const;
    double y_of(const Axis& a, double v) const;
};

inline constexpr double chart_width = 960;
double chart_height(const Chart& chart);
Frame panel_frame(const Chart& chart, size_t panel);

std::string render_svg(const Chart& chart);

// Distinct line colours, in the order they are handed out.
const std::string& line_colour(size_t i);

}  // namespace lfsim::plot
