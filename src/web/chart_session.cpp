/*
 * Turns a tab-separated description of a chart into an SVG wrapped in JSON. The lines are parsed
 * first, a series line adding both a curve and its style; then the ranges are taken over all the
 * curves, and a single panel with its legend is filled and rendered. The panel refers to the
 * curves by pointer, so they have to live until render_svg has returned.
 */
#include "web/chart_session.hpp"

#include <cmath>
#include <deque>
#include <vector>

#include "io/char_conv.hpp"
#include "plot/svg_chart.hpp"
#include "web/session_answer.hpp"

namespace lfsim {

namespace {

// Gives at least one part, even for an empty line, so a caller may read the first without a check.
// Empty fields are kept: two tabs in a row give an empty part between them.
std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> parts;
    for (size_t p = 0;;) {
        const size_t tab = line.find('\t', p);
        parts.push_back(line.substr(p, tab == std::string::npos ? std::string::npos : tab - p));
        if (tab == std::string::npos) return parts;
        p = tab + 1;
    }
}

// "X Y X Y ..." as points; a y that is not a number ("null") leaves a gap, as lfsim plot's
// lines skip what is not finite.
void read_points(const std::string& text, plot::Curve& curve) {
    const char* p = text.data();
    const char* end = p + text.size();
    bool x_next = true;
    double x = 0;
    while (p < end) {
        while (p < end && *p == ' ') ++p;
        if (p == end) break;
        const char* word = p;
        while (p < end && *p != ' ') ++p;
        double v = NAN;
        auto [at, ec] = read_double(word, p, v);
        // The word has to be a number to its last character, so "12abc" becomes NAN too.
        if (ec != std::errc() || at != p) v = NAN;
        // x waits for its partner: "20 80 30 null 40" gives (20, 80) and (30, NAN), and the lone
        // 40 is dropped.
        if (x_next) x = v;
        else curve.x.push_back(x), curve.y.push_back(v);
        x_next = !x_next;
    }
}

}  // namespace

std::string chart_svg_json(const std::string& description) {
    plot::Chart chart;
    // A deque does not move its elements as it grows, so pointers to the curves stay valid.
    std::deque<plot::Curve> curves;
    std::string x_label = "frequency [Hz]", y_label, y_kind = "linear";
    struct Line {
        std::string colour;
        bool dashed;
    };
    std::vector<Line> lines;
    size_t at = 0;
    while (at < description.size()) {
        size_t end = description.find('\n', at);
        if (end == std::string::npos) end = description.size();
        const std::vector<std::string> f = split_tabs(description.substr(at, end - at));
        at = end + 1;
        // A line with an unknown first word or too few fields falls through the chain and is
        // ignored.
        if (f[0] == "title" && f.size() > 1) chart.title = f[1];
        else if (f[0] == "subtitle" && f.size() > 1) chart.subtitle = f[1];
        else if (f[0] == "x" && f.size() > 1) x_label = f[1];
        else if (f[0] == "y" && f.size() > 2) y_label = f[1], y_kind = f[2];
        else if (f[0] == "series" && f.size() > 4) {
            plot::Curve& c = curves.emplace_back();
            c.label = f[1];
            read_points(f[4], c);
            // Pushed in the same branch as the curve, so lines[i] is the style of curves[i].
            lines.push_back({f[2], f[3] == "1"});
        }
    }
    std::vector<const plot::Curve*> drawn;
    // Starting from reversed infinities leaves x_lo < x_hi false when no usable x turns up. Values
    // of 0 and below are passed over because the axis is logarithmic.
    double x_lo = INFINITY, x_hi = -INFINITY;
    for (const plot::Curve& c : curves) {
        drawn.push_back(&c);
        for (double x : c.x)
            if (std::isfinite(x) && x > 0) x_lo = std::min(x_lo, x), x_hi = std::max(x_hi, x);
    }
    double y_lo = 0, y_hi = 1;
    if (drawn.empty() || !(x_lo < x_hi) || !plot::y_range(drawn, y_lo, y_hi))
        return failure_json({"chart", "has no line with two or more points to draw"});
    // A flat curve would give an axis of no height: 90 to 90 becomes 89 to 91.
    if (y_lo == y_hi) y_lo -= 1, y_hi += 1;
    plot::round_out_log_span(x_lo, x_hi);
    plot::Panel panel;
    panel.x = plot::log_axis(x_label, x_lo, x_hi);
    panel.y = y_kind == "level" ? plot::level_axis(y_label, y_lo, y_hi) : plot::linear_axis(y_label, y_lo, y_hi);
    for (size_t i = 0; i < curves.size(); ++i) {
        panel.series.push_back({&curves[i], lines[i].colour, lines[i].dashed});
        chart.legend.push_back({curves[i].label, lines[i].colour, lines[i].dashed});
    }
    chart.panels.push_back(std::move(panel));
    return text_json(plot::render_svg(chart));
}

}  // namespace lfsim
