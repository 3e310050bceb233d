// Axes, the mapping of data to the page, and the SVG text of the charts.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <cstdlib>

#include "plot/charts.hpp"
#include "plot/svg_chart.hpp"
#include "xml_check.hpp"

namespace lfsim::plot {
namespace {

// The points of every <path d="M.. L.."> in the order they are drawn, one list per path.
// (Scanned by hand: std::regex recurses once per character and overflows the stack on the long
// paths of dense charts.)
std::vector<std::vector<std::pair<double, double>>> paths_of(const std::string& svg) {
    std::vector<std::vector<std::pair<double, double>>> paths;
    const std::string open = "<path d=\"";
    for (size_t at = svg.find(open); at != std::string::npos; at = svg.find(open, at + 1)) {
        size_t begin = at + open.size();
        size_t end = svg.find('"', begin);
        std::string d = svg.substr(begin, end - begin);
        paths.emplace_back();
        for (size_t p = 0; p < d.size(); ++p) {
            if (d[p] != 'M' && d[p] != 'L') continue;
            char* stop = nullptr;
            double x = std::strtod(d.c_str() + p + 1, &stop);
            if (*stop != ',') continue;
            double y = std::strtod(stop + 1, &stop);
            paths.back().push_back({x, y});
        }
    }
    return paths;
}

// Every <path ...> tag whose title is the given one, with the stroke colour it is drawn in.
std::vector<std::pair<std::string, std::string>> titled_paths(const std::string& svg, const std::string& title) {
    std::vector<std::pair<std::string, std::string>> found;
    const std::string close = "><title>" + title + "</title>";
    for (size_t at = svg.find(close); at != std::string::npos; at = svg.find(close, at + 1)) {
        size_t begin = svg.rfind("<path d=\"", at);
        std::string tag = svg.substr(begin, at + close.size() - begin);
        size_t stroke = tag.find("\" fill=\"none\" stroke=\"#");
        if (stroke == std::string::npos) continue;
        found.push_back({tag.substr(stroke + 22, 7), tag});
    }
    return found;
}

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

TEST(Frame, LogAxisPutsFrequenciesAtTheirLogarithmicPlace) {
    Frame f{100, 50, 400, 200};
    Axis a = log_axis("frequency [Hz]", 10, 400);
    EXPECT_DOUBLE_EQ(f.x_of(a, 10), 100);
    EXPECT_DOUBLE_EQ(f.x_of(a, 400), 500);
    EXPECT_NEAR(f.x_of(a, 20), 100 + 400 * std::log(2.0) / std::log(40.0), 1e-9);
    EXPECT_NEAR(f.x_of(a, 100), 100 + 400 * std::log(10.0) / std::log(40.0), 1e-9);
}

TEST(Frame, LinearAxisGrowsUpwardsOnThePage) {
    Frame f{100, 50, 400, 200};
    Axis a = stepped_axis("phase [degree]", -90, 90, 30);
    EXPECT_DOUBLE_EQ(f.y_of(a, 90), 50);
    EXPECT_DOUBLE_EQ(f.y_of(a, -90), 250);
    EXPECT_DOUBLE_EQ(f.y_of(a, 0), 150);
    EXPECT_EQ(a.ticks, (std::vector<double>{-90, -60, -30, 0, 30, 60, 90}));
}

TEST(Axis, LogTicksAtOneTwoFiveAndTheEnds) {
    Axis a = log_axis("f", 10, 400);
    EXPECT_EQ(a.ticks, (std::vector<double>{10, 20, 50, 100, 200, 400}));
    EXPECT_EQ(a.minor_ticks, (std::vector<double>{30, 40, 60, 70, 80, 90, 300}));
}

TEST(Axis, LinearRangeWidensToRoundTicksThatCoverTheData) {
    struct Case {
        double lo, hi;
    };
    for (Case c : {Case{-21.718832, 106.9}, Case{0.000131, 0.014712}, Case{-1.83, 1.83}, Case{78.5, 140.2},
                   Case{5, 5}, Case{0, 0}}) {
        Axis a = linear_axis("y", c.lo, c.hi);
        ASSERT_GE(a.ticks.size(), 2u) << c.lo;
        EXPECT_LE(a.lo, c.lo);
        EXPECT_GE(a.hi, c.hi);
        EXPECT_LT(a.lo, a.hi);
        EXPECT_DOUBLE_EQ(a.ticks.front(), a.lo);
        EXPECT_DOUBLE_EQ(a.ticks.back(), a.hi);
        EXPECT_LE(a.ticks.size(), 12u);
        double step = a.ticks[1] - a.ticks[0];
        double mantissa = step / std::pow(10, std::floor(std::log10(step)));
        EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-9 || std::fabs(mantissa - 2) < 1e-9 ||
                    std::fabs(mantissa - 2.5) < 1e-9 || std::fabs(mantissa - 5) < 1e-9)
            << step;
        for (size_t i = 1; i < a.ticks.size(); ++i) EXPECT_NEAR(a.ticks[i] - a.ticks[i - 1], step, step * 1e-9);
    }
}

TEST(Axis, TimeAxisKeepsItsEndsAndTicksInside) {
    Axis a = linear_axis("time [s]", 0.900391, 1.000391, 8, false);
    EXPECT_EQ(a.lo, 0.900391);
    EXPECT_EQ(a.hi, 1.000391);
    ASSERT_FALSE(a.ticks.empty());
    EXPECT_GE(a.ticks.front(), a.lo);
    EXPECT_LE(a.ticks.back(), a.hi);
}

Curve steady_levels(double level, double at_100_hz) {
    Curve c;
    c.label = "case7";
    for (int f = 10; f <= 400; ++f) {
        c.x.push_back(f);
        c.y.push_back(f == 100 ? at_100_hz : level);
    }
    return c;
}

TEST(ResponseChart, KnownLevelLandsWhereItMust) {
    std::vector<Curve> cases{steady_levels(60, 80)};
    Chart chart = response_chart(cases, {});
    std::string svg = render_svg(chart);
    auto paths = paths_of(svg);
    ASSERT_EQ(paths.size(), 1u);
    ASSERT_EQ(paths[0].size(), 391u);

    const Frame f = panel_frame(chart, 0);
    const Axis& y = chart.panels[0].y;
    // 10 Hz on the left edge, 400 Hz on the right, 100 Hz at log(10)/log(40) of the width.
    EXPECT_NEAR(paths[0][0].first, f.left, 0.05);
    EXPECT_NEAR(paths[0][390].first, f.left + f.width, 0.05);
    EXPECT_NEAR(paths[0][90].first, f.left + f.width * std::log(10.0) / std::log(40.0), 0.05);
    // Level 80 at its share of the axis from the bottom; the others on the 60 line.
    EXPECT_NEAR(paths[0][90].second, f.top + f.height * (1 - (80 - y.lo) / (y.hi - y.lo)), 0.05);
    EXPECT_NEAR(paths[0][89].second, f.top + f.height * (1 - (60 - y.lo) / (y.hi - y.lo)), 0.05);
    EXPECT_LE(y.lo, 60);
    EXPECT_GE(y.hi, 80);
    EXPECT_EQ(test::xml_problem(svg), "");
}

TEST(ResponseChart, SteadyCurvesAreDashedInTheColourOfTheirCase) {
    std::vector<Curve> cases{steady_levels(60, 80), steady_levels(50, 70)};
    cases[1].label = "case8";
    std::vector<Curve> steady{steady_levels(61, 81)};
    steady[0].label = "case8";
    std::string svg = render_svg(response_chart(cases, steady));
    EXPECT_EQ(test::xml_problem(svg), "");
    std::vector<std::string> colours, tags;
    for (const auto& [colour, tag] : titled_paths(svg, "case8")) {
        colours.push_back(colour);
        tags.push_back(tag);
    }
    ASSERT_EQ(colours.size(), 2u);
    EXPECT_EQ(colours[0], colours[1]);
    EXPECT_EQ(tags[0].find("stroke-dasharray"), std::string::npos);
    EXPECT_NE(tags[1].find("stroke-dasharray"), std::string::npos);
    EXPECT_NE(svg.find("dashed: steady state"), std::string::npos);
    // The two cases have distinct colours.
    EXPECT_NE(svg.find("stroke=\"" + line_colour(0) + "\""), std::string::npos);
    EXPECT_NE(line_colour(0), line_colour(1));
}

TEST(ResponseChart, LevelOfMinusInfinityBreaksTheLine) {
    std::vector<Curve> cases{steady_levels(60, -INFINITY)};
    std::string svg = render_svg(response_chart(cases, {}));
    auto paths = paths_of(svg);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].size(), 390u);
    std::string d = svg.substr(svg.find("<path d=\""));
    d = d.substr(0, d.find('"', 9));
    EXPECT_EQ(count_of(d, "M"), 2u);  // two runs: up to 99 Hz and from 101 Hz
}

TEST(HistoryChart, DenseOscillationKeepsItsEnvelope) {
    HistoryWindow h;
    h.masses.resize(1);
    h.masses[0].label = "x[0]";
    const int n = 100000;
    for (int k = 0; k < n; ++k) {
        double t = 0.9 + 0.1 * k / (n - 1);
        h.masses[0].x.push_back(t);
        h.masses[0].y.push_back(3 * std::sin(2 * std::numbers::pi * 370 * t));
    }
    h.rows_read = 9 * n;  // the run was longer than the window
    h.first_time = 0.9;
    h.last_time = 1.0;
    Chart chart = history_chart(h, "x_vectors.csv", false);
    std::string svg = render_svg(chart);
    EXPECT_EQ(test::xml_problem(svg), "");
    auto paths = paths_of(svg);
    ASSERT_EQ(paths.size(), 1u);
    const Frame f = panel_frame(chart, 0);
    EXPECT_LE(paths[0].size(), static_cast<size_t>(2 * f.width + 2));
    double top = 1e9, bottom = -1e9;
    for (auto [x, y] : paths[0]) top = std::min(top, y), bottom = std::max(bottom, y);
    const Axis& y = chart.panels[0].y;
    EXPECT_NEAR(top, f.y_of(y, 3), 0.2);
    EXPECT_NEAR(bottom, f.y_of(y, -3), 0.2);
    EXPECT_NE(svg.find("x_vectors.csv, the last 100 ms: 0.9000 s to 1.0000 s"), std::string::npos);
    EXPECT_NE(svg.find("displacement [mm]"), std::string::npos);
}

TEST(HistoryChart, ShortRunSaysItShowsTheWholeRun) {
    HistoryWindow h;
    h.masses.resize(1);
    h.masses[0] = Curve{"v[0]", {0, 0.02}, {1, 2}};
    h.rows_read = 2;
    h.last_time = 0.02;
    std::string svg = render_svg(history_chart(h, "v_vectors.csv", true));
    EXPECT_NE(svg.find("v_vectors.csv, the whole run: 0.0000 s to 0.0200 s"), std::string::npos);
    EXPECT_NE(svg.find("velocity [m/s]"), std::string::npos);
    EXPECT_NE(svg.find("v[0] driver"), std::string::npos);
}

TEST(SpectrumChart, LevelAndPhaseInTwoPanelsOverTheSameFrequencies) {
    Spectrum s;
    for (int j = 0; j <= 400; ++j) {
        s.level.x.push_back(j);
        s.level.y.push_back(j == 0 ? -INFINITY : 100 - j * 0.1);
        s.phase.x.push_back(j);
        s.phase.y.push_back(j % 2 ? 45 : -45);
    }
    Chart chart = spectrum_chart(s);
    ASSERT_EQ(chart.panels.size(), 2u);
    std::string svg = render_svg(chart);
    EXPECT_EQ(test::xml_problem(svg), "");
    auto paths = paths_of(svg);
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0].size(), 400u);  // the level of -inf at 0 Hz is left out
    EXPECT_EQ(paths[1].size(), 401u);
    const Frame phase = panel_frame(chart, 1);
    EXPECT_NEAR(paths[1][1].second, phase.top + phase.height * 0.25, 0.05);  // +45 of -90..90
    EXPECT_NEAR(paths[1][0].first, phase.left, 0.05);
    EXPECT_GT(phase.top, panel_frame(chart, 0).top + panel_frame(chart, 0).height);
}

TEST(Svg, TextIsEscaped) {
    Chart chart;
    chart.title = "a < b & \"c\"";
    chart.panels.push_back(Panel{linear_axis("x", 0, 1), linear_axis("y", 0, 1), {}});
    std::string svg = render_svg(chart);
    EXPECT_EQ(test::xml_problem(svg), "");
    EXPECT_NE(svg.find("a &lt; b &amp; &quot;c&quot;"), std::string::npos);
}

}  // namespace
}  // namespace lfsim::plot
