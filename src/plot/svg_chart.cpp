#include "plot/svg_chart.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace lfsim::plot {

namespace {

constexpr double margin_left = 84;
constexpr double legend_width = 250;
constexpr double margin_top = 76;
constexpr double panel_bottom = 64;  // tick labels and the axis label under each panel
constexpr double single_panel_height = 420;
constexpr double stacked_panel_height = 300;
constexpr double legend_row = 18;
constexpr double subtitle_row = 18;  // each further line of the subtitle
constexpr double panel_title_room = 24;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n') lines.emplace_back();
        else lines.back() += c;
    }
    return lines;
}

double top_margin(const Chart& chart) {
    return margin_top + subtitle_row * static_cast<double>(lines_of(chart.subtitle).size() - 1);
}

double panel_height(const Chart& chart) {
    return chart.panels.size() > 1 ? stacked_panel_height : single_panel_height;
}

// Room for the title of every panel, when any has one.
double title_room(const Chart& chart) {
    for (const Panel& p : chart.panels)
        if (!p.title.empty()) return panel_title_room;
    return 0;
}

std::string num(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// The label of a tick: as few decimals as the step between ticks needs.
std::string tick_label(double v, double step) {
    int decimals = step > 0 && step < 1 ? static_cast<int>(std::ceil(-std::log10(step) - 1e-9)) : 0;
    if (std::fabs(v) < step * 1e-9) v = 0;  // no "-0" at the origin
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", std::min(decimals, 9), v);
    return text;
}

// The label of a tick on a logarithmic axis: the fewest decimals that give its value.
std::string log_tick_label(double v) {
    char text[48];
    // A small percentage of distortion: 1e-05 reads better than its decimals.
    if (v < 1e-3) {
        std::snprintf(text, sizeof text, "%g", v);
        return text;
    }
    for (int decimals = 0;; ++decimals) {
        std::snprintf(text, sizeof text, "%.*f", decimals, v);
        if (decimals == 9 || std::fabs(std::strtod(text, nullptr) - v) <= 1e-9 * v) return text;
    }
}

// The smallest step of 1, 2 or 5 times a power of ten that is at least rough.
double round_step(double rough) {
    const double power = std::pow(10, std::floor(std::log10(rough)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * power >= rough * (1 - 1e-12)) return m * power;
    return 10 * power;
}

double axis_position(const Axis& a, double v) {
    if (a.log) return (std::log(v) - std::log(a.lo)) / (std::log(a.hi) - std::log(a.lo));
    return (v - a.lo) / (a.hi - a.lo);
}

// The points of a curve as page coordinates, in runs of finite values. A run denser than
// the page can show keeps, per column of pixels, its lowest and highest point, so that
// the envelope of a fast oscillation survives.
std::vector<std::vector<std::pair<double, double>>> page_runs(const Curve& c, const Frame& f, const Axis& x,
                                                               const Axis& y) {
    std::vector<std::vector<std::pair<double, double>>> runs(1);
    const size_t dense = static_cast<size_t>(f.width) * 4;
    size_t n = std::min(c.x.size(), c.y.size());
    for (size_t i = 0; i < n; ++i) {
        bool usable = std::isfinite(c.y[i]) && std::isfinite(c.x[i]) && (!x.log || c.x[i] > 0);
        if (!usable) {
            if (!runs.back().empty()) runs.emplace_back();
            continue;
        }
        runs.back().push_back({f.x_of(x, c.x[i]), f.y_of(y, c.y[i])});
    }
    for (auto& run : runs) {
        if (run.size() <= dense) continue;
        std::vector<std::pair<double, double>> thin;
        size_t i = 0;
        while (i < run.size()) {
            double column = std::floor(run[i].first);
            size_t lo = i, hi = i, j = i;
            for (; j < run.size() && std::floor(run[j].first) == column; ++j) {
                if (run[j].second > run[lo].second) lo = j;  // page y grows downwards
                if (run[j].second < run[hi].second) hi = j;
            }
            thin.push_back(run[std::min(lo, hi)]);
            if (lo != hi) thin.push_back(run[std::max(lo, hi)]);
            i = j;
        }
        run.swap(thin);
    }
    return runs;
}

void line(std::string& svg, double x1, double y1, double x2, double y2, const std::string& attributes = "") {
    svg += "<line x1=\"" + num(x1) + "\" y1=\"" + num(y1) + "\" x2=\"" + num(x2) + "\" y2=\"" + num(y2) + "\"" +
           attributes + "/>\n";
}

void text(std::string& svg, double x, double y, const std::string& anchor, const std::string& content,
          const std::string& attributes = "") {
    svg += "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\" text-anchor=\"" + anchor + "\"" + attributes + ">" +
           escaped(content) + "</text>\n";
}

std::string rect(const Frame& f) {
    return "<rect x=\"" + num(f.left) + "\" y=\"" + num(f.top) + "\" width=\"" + num(f.width) + "\" height=\"" +
           num(f.height) + "\"";
}

void grid(std::string& svg, const Frame& f, const Panel& p, const std::vector<double>& xs,
          const std::vector<double>& ys, const char* colour) {
    svg += std::string("<g stroke=\"") + colour + "\" stroke-width=\"1\">\n";
    for (double v : xs) line(svg, f.x_of(p.x, v), f.top, f.x_of(p.x, v), f.top + f.height);
    for (double v : ys) line(svg, f.left, f.y_of(p.y, v), f.left + f.width, f.y_of(p.y, v));
    svg += "</g>\n";
}

void draw_axes(std::string& svg, const Frame& f, const Panel& p, size_t index) {
    const double bottom = f.top + f.height;
    grid(svg, f, p, p.x.minor_ticks, p.y.minor_ticks, "#e4e4e4");
    grid(svg, f, p, p.x.ticks, p.y.ticks, "#c8c8c8");
    svg += rect(f) + " fill=\"none\" stroke=\"#333\" stroke-width=\"1\"/>\n";

    auto step_of = [](const Axis& a) { return a.ticks.size() > 1 ? a.ticks[1] - a.ticks[0] : 1.0; };
    svg += "<g font-size=\"12\" fill=\"#222\">\n";
    for (double v : p.x.ticks) {
        double x = f.x_of(p.x, v);
        line(svg, x, bottom, x, bottom + 5, " stroke=\"#333\"");
        text(svg, x, bottom + 19, "middle", p.x.log ? log_tick_label(v) : tick_label(v, step_of(p.x)));
    }
    for (double v : p.y.ticks) {
        double y = f.y_of(p.y, v);
        line(svg, f.left - 5, y, f.left, y, " stroke=\"#333\"");
        text(svg, f.left - 8, y + 4, "end", p.y.log ? log_tick_label(v) : tick_label(v, step_of(p.y)));
    }
    svg += "</g>\n";
    text(svg, f.left + f.width / 2, bottom + 42, "middle", p.x.label, " font-size=\"14\"");
    double ly = f.top + f.height / 2;
    text(svg, 22, ly, "middle", p.y.label, " font-size=\"14\" transform=\"rotate(-90 22 " + num(ly) + ")\"");
    if (!p.title.empty())
        text(svg, f.left, f.top - 9, "start", p.title, " font-size=\"14\" font-weight=\"bold\" fill=\"#222\"");
    svg += "<clipPath id=\"plot" + std::to_string(index) + "\">" + rect(f) + "/></clipPath>\n";
}

void draw_series(std::string& svg, const Frame& f, const Panel& p, const Series& s) {
    std::string d;
    for (const auto& run : page_runs(*s.curve, f, p.x, p.y)) {
        for (size_t i = 0; i < run.size(); ++i) d += (i == 0 ? "M" : " L") + num(run[i].first) + "," + num(run[i].second);
        if (!run.empty()) d += " ";
    }
    if (d.empty()) return;
    d.pop_back();
    svg += "<path d=\"" + d + "\" fill=\"none\" stroke=\"" + s.colour + "\" stroke-width=\"1.6\" stroke-linejoin=\"round\"";
    if (s.dashed) svg += " stroke-dasharray=\"7 4\"";
    svg += "><title>" + escaped(s.curve->label) + "</title></path>\n";
}

void draw_legend(std::string& svg, const Chart& chart) {
    if (chart.legend.empty()) return;
    const double x = chart_width - legend_width + 16;
    const double top = top_margin(chart) + title_room(chart);
    const size_t room = static_cast<size_t>((chart_height(chart) - top - 10) / legend_row);
    size_t shown = chart.legend.size() <= room ? chart.legend.size() : room - 1;
    auto row_y = [top](size_t i) { return top + 8 + legend_row * static_cast<double>(i); };
    svg += "<g font-size=\"12\" fill=\"#222\">\n";
    for (size_t i = 0; i < shown; ++i) {
        const LegendEntry& e = chart.legend[i];
        line(svg, x, row_y(i), x + 28, row_y(i),
             " stroke=\"" + e.colour + "\" stroke-width=\"2.2\"" + (e.dashed ? " stroke-dasharray=\"7 4\"" : ""));
        text(svg, x + 36, row_y(i) + 4, "start", e.label);
    }
    if (shown < chart.legend.size())
        text(svg, x + 36, row_y(shown) + 4, "start", "and " + std::to_string(chart.legend.size() - shown) + " more");
    svg += "</g>\n";
}

}  // namespace

Axis linear_axis(std::string label, double lo, double hi, int count, bool round_ends) {
    Axis a;
    a.label = std::move(label);
    if (!(hi > lo)) {
        // A flat line: a small span around it, so that it lies in the middle.
        double pad = lo != 0 ? std::fabs(lo) * 0.1 : 1;
        lo -= pad;
        hi += pad;
    }
    const double step = round_step((hi - lo) / count);
    long first = static_cast<long>(std::floor(lo / step + 1e-9)), last = static_cast<long>(std::ceil(hi / step - 1e-9));
    a.lo = round_ends ? first * step : lo;
    a.hi = round_ends ? last * step : hi;
    for (long k = first; k <= last; ++k)
        if (k * step >= a.lo - step * 1e-9 && k * step <= a.hi + step * 1e-9) a.ticks.push_back(k * step);
    for (size_t i = 0; i + 1 < a.ticks.size(); ++i) a.minor_ticks.push_back((a.ticks[i] + a.ticks[i + 1]) / 2);
    return a;
}

Axis level_axis(std::string label, double lo, double hi) {
    if (!(hi > lo)) lo -= 5, hi += 5;
    double step = 1;
    for (double s : {1.0, 2.0, 5.0, 10.0, 20.0, 50.0}) {
        step = s;
        if (std::ceil(hi / s - 1e-9) - std::floor(lo / s + 1e-9) <= 8) break;
    }
    const double first = std::floor(lo / step + 1e-9) * step, last = std::ceil(hi / step - 1e-9) * step;
    return stepped_axis(std::move(label), first, last, step);
}

Axis stepped_axis(std::string label, double lo, double hi, double step) {
    Axis a;
    a.label = std::move(label);
    a.lo = lo;
    a.hi = hi;
    for (long k = 0; lo + k * step <= hi + step * 1e-9; ++k) a.ticks.push_back(lo + k * step);
    for (size_t i = 0; i + 1 < a.ticks.size(); ++i) a.minor_ticks.push_back((a.ticks[i] + a.ticks[i + 1]) / 2);
    return a;
}

Axis log_axis(std::string label, double lo, double hi) {
    Axis a;
    a.label = std::move(label);
    a.lo = lo;
    a.hi = hi;
    a.log = true;
    auto inside = [&](double v) { return v >= lo * (1 - 1e-12) && v <= hi * (1 + 1e-12); };
    std::vector<double> one_two_five, every;
    int between = 0;  // 1, 2 and 5 times a power of ten strictly inside
    for (double power = std::pow(10, std::floor(std::log10(lo))); power <= hi * (1 + 1e-12); power *= 10)
        for (int m = 1; m <= 9; ++m) {
            const double v = m * power;
            if (!inside(v)) continue;
            every.push_back(v);
            const bool end = v <= lo * (1 + 1e-12) || v >= hi * (1 - 1e-12);
            const bool series = m == 1 || m == 2 || m == 5;
            if (series || end) one_two_five.push_back(v);
            if (series && !end) ++between;
        }
    if (between >= 2) {
        a.ticks = one_two_five;
        for (double v : every)
            if (std::find(a.ticks.begin(), a.ticks.end(), v) == a.ticks.end()) a.minor_ticks.push_back(v);
    } else if (every.size() >= 3) {
        a.ticks = every;
    } else {
        const double step = round_step((hi - lo) / 5);
        for (double k = std::ceil(lo / step - 1e-9); k * step <= hi * (1 + 1e-12); ++k) a.ticks.push_back(k * step);
    }
    return a;
}

void round_out_log_span(double& lo, double& hi) {
    const double up = std::pow(10, std::floor(std::log10(hi)));
    const double top = std::ceil(hi / up - 1e-9) * up;
    if (top <= hi * 1.02) hi = top;
    const double down = std::pow(10, std::floor(std::log10(lo)));
    const double bottom = std::floor(lo / down + 1e-9) * down;
    if (bottom >= lo / 1.02) lo = bottom;
}

bool y_range(const std::vector<const Curve*>& curves, double& lo, double& hi) {
    lo = INFINITY;
    hi = -INFINITY;
    for (const Curve* c : curves)
        for (double v : c->y)
            if (std::isfinite(v)) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
    return lo <= hi;
}

double Frame::x_of(const Axis& a, double v) const { return left + width * axis_position(a, v); }
double Frame::y_of(const Axis& a, double v) const { return top + height * (1 - axis_position(a, v)); }

double chart_height(const Chart& chart) {
    const double each = title_room(chart) + panel_height(chart) + panel_bottom;
    return top_margin(chart) + static_cast<double>(chart.panels.size()) * each;
}

Frame panel_frame(const Chart& chart, size_t panel) {
    const double h = panel_height(chart), room = title_room(chart);
    return Frame{margin_left, top_margin(chart) + static_cast<double>(panel) * (room + h + panel_bottom) + room,
                 chart_width - legend_width - margin_left, h};
}

std::string render_svg(const Chart& chart) {
    const double height = chart_height(chart);
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(chart_width) + "\" height=\"" + num(height) +
           "\" viewBox=\"0 0 " + num(chart_width) + " " + num(height) +
           "\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\">\n";
    svg += "<title>" + escaped(chart.title) + "</title>\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    text(svg, margin_left, 30, "start", chart.title, " font-size=\"20\" font-weight=\"bold\" fill=\"#111\"");
    double line_y = 54;
    for (const std::string& line : lines_of(chart.subtitle)) {
        text(svg, margin_left, line_y, "start", line, " font-size=\"13\" fill=\"#444\"");
        line_y += subtitle_row;
    }
    for (size_t i = 0; i < chart.panels.size(); ++i) {
        const Panel& p = chart.panels[i];
        Frame f = panel_frame(chart, i);
        draw_axes(svg, f, p, i);
        svg += "<g clip-path=\"url(#plot" + std::to_string(i) + ")\">\n";
        for (const Series& s : p.series) draw_series(svg, f, p, s);
        svg += "</g>\n";
    }
    draw_legend(svg, chart);
    svg += "</svg>\n";
    return svg;
}

const std::string& line_colour(size_t i) {
    static const std::vector<std::string> colours = {
        "#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd", "#8c564b", "#e377c2", "#fb9a99", "#bcbd22", "#17becf",
        "#393b79", "#637939", "#8c6d31", "#843c39", "#7b4173", "#3182bd", "#e6550d", "#31a354", "#756bb1", "#6baed6",
    };
    return colours[i % colours.size()];
}

}  // namespace lfsim::plot
