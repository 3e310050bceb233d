#include "plot/large_signal_charts.hpp"

#include <algorithm>
#include <cmath>

#include "io/number_format.hpp"

namespace lfsim::plot {

namespace {

Axis frequency_axis(const std::vector<double>& f) {
    double lo = f.empty() ? 20 : f.front(), hi = f.empty() ? 200 : f.back();
    if (!(lo < hi)) lo = lo / 1.5, hi = hi * 1.5;
    // Out to the whole multiples of a power of ten beyond the ends: 12 points an octave from
    // 20 Hz stop at 190.3 Hz, drawn out to 200.
    const double up = std::pow(10, std::floor(std::log10(hi)));
    const double down = std::pow(10, std::floor(std::log10(lo)));
    hi = std::ceil(hi / up * (1 - 1e-12)) * up;
    lo = std::floor(lo / down * (1 + 1e-12)) * down;
    return log_axis("frequency [Hz]", lo, hi);
}

// A logarithmic axis of percentages over whole decades: at most five below the largest value,
// so that a harmonic at the numerical floor does not flatten the others.
Axis percent_axis(const std::vector<const Curve*>& curves, std::string label) {
    double hi = 0, lo = INFINITY;
    for (const Curve* c : curves)
        for (double v : c->y)
            if (std::isfinite(v) && v > 0) hi = std::max(hi, v), lo = std::min(lo, v);
    if (!(hi > 0)) hi = 1, lo = 0.01;
    double top = std::pow(10, std::ceil(std::log10(hi) - 1e-9));
    double bottom = std::pow(10, std::floor(std::log10(lo) + 1e-9));
    bottom = std::max(bottom, top * 1e-5);
    if (bottom >= top) bottom = top / 10;
    Axis a;
    a.label = std::move(label);
    a.lo = bottom;
    a.hi = top;
    a.log = true;
    const int decades = static_cast<int>(std::lround(std::log10(top / bottom)));
    for (int k = 0; k <= decades; ++k) a.ticks.push_back(bottom * std::pow(10, k));
    if (decades <= 2)
        for (int k = 0; k < decades; ++k)
            for (int m : {2, 5}) a.minor_ticks.push_back(m * bottom * std::pow(10, k));
    return a;
}

std::string text(double v) { return significant_text(v, 4); }

// The curve of column y against column x, or none when the table has no such column.
const Curve* add_curve(std::deque<Curve>& lines, const ColumnTable& t, const std::string& x, const std::string& y,
                       const std::string& label, size_t from = 0, size_t to = SIZE_MAX) {
    const std::vector<double>* xs = t.column(x);
    const std::vector<double>* ys = t.column(y);
    if (!xs || !ys) return nullptr;
    Curve c;
    c.label = label;
    for (size_t i = from; i < std::min({to, xs->size(), ys->size()}); ++i) {
        c.x.push_back((*xs)[i]);
        c.y.push_back((*ys)[i]);
    }
    lines.push_back(std::move(c));
    return &lines.back();
}

// The excursion columns of the first driver: "excursion_..." for one, "<name>_excursion_..." for several.
std::string excursion_prefix(const ColumnTable& t) {
    for (const std::string& n : t.names) {
        const size_t at = n.find("excursion_mm");
        if (at != std::string::npos && at + 12 == n.size()) return n.substr(0, at);
    }
    return "";
}

const char* const harmonic_colours[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd"};

}  // namespace

const std::vector<double>* ColumnTable::column(const std::string& name) const {
    auto it = columns.find(name);
    return it == columns.end() ? nullptr : &it->second;
}

Status read_column_table(CsvStream& in, ColumnTable& t) {
    if (!in.next()) return in.status();
    for (std::string_view f : in.fields()) t.names.emplace_back(f);
    while (in.next()) {
        const auto& f = in.fields();
        for (size_t k = 0; k < t.names.size(); ++k) {
            double v = NAN;
            if (k < f.size() && !f[k].empty() && !parse_number(f[k], v)) v = NAN;
            t.columns[t.names[k]].push_back(v);
        }
    }
    return in.status();
}

Chart distortion_chart(const ColumnTable& t, const std::string& name, const std::string& table,
                       std::deque<Curve>& lines) {
    Chart c;
    const std::vector<double>* f = t.column("frequency_hz");
    const std::vector<double>* v = t.column("voltage_v");
    if (!f || f->empty()) return c;
    c.title = "Harmonic distortion of " + name;
    c.subtitle = "at " + (v && !v->empty() ? text(v->front()) : std::string("?")) +
                 " V rms, each sine settled; harmonics 2 to 5 and THD over the fundamental\nfrom " + table;
    const std::string prefix = excursion_prefix(t);
    for (int panel = 0; panel < 2; ++panel) {
        Panel p;
        p.x = frequency_axis(*f);
        p.title = panel == 0 ? "sound pressure" : "excursion" + (prefix.empty() ? "" : " of " + prefix.substr(0, prefix.size() - 1));
        std::vector<const Curve*> all;
        for (int k = 2; k <= 6; ++k) {
            const bool thd = k == 6;
            const std::string column = panel == 0 ? (thd ? "thd_percent" : "h" + std::to_string(k) + "_percent")
                                                  : prefix + (thd ? "excursion_thd_percent"
                                                                  : "excursion_h" + std::to_string(k) + "_percent");
            const std::string label = thd ? "THD" : "H" + std::to_string(k);
            const Curve* curve = add_curve(lines, t, "frequency_hz", column, label);
            if (!curve) continue;
            const std::string colour = thd ? style_key_colour : harmonic_colours[k - 2];
            p.series.push_back({curve, colour, false});
            all.push_back(curve);
            if (panel == 0) c.legend.push_back({label, colour, false});
        }
        if (all.empty()) continue;
        p.y = percent_axis(all, "distortion [%]");
        c.panels.push_back(std::move(p));
    }
    return c;
}

Chart compression_chart(const ColumnTable& t, const std::string& name, const std::string& table,
                        std::deque<Curve>& lines) {
    Chart c;
    const std::vector<double>* v = t.column("voltage_v");
    const std::vector<double>* f = t.column("frequency_hz");
    if (!v || !f || v->empty()) return c;
    const bool hot = t.column("hot_compression_db") != nullptr;
    c.title = "Compression of " + name;
    c.subtitle = std::string("the SPL below the frequency solve's at each voltage") +
                 (hot ? "; dashed: with the coil as hot as the pink noise left it" : "") + "\nfrom " + table;
    Panel p;
    std::vector<double> fs(f->begin(), f->end());
    std::sort(fs.begin(), fs.end());
    p.x = frequency_axis(fs);
    std::vector<const Curve*> all;
    size_t start = 0, voltage = 0;
    while (start < v->size()) {
        size_t end = start;
        while (end < v->size() && (*v)[end] == (*v)[start]) ++end;
        const std::string label = text((*v)[start]) + " V";
        const std::string colour = line_colour(voltage);
        if (const Curve* cold = add_curve(lines, t, "frequency_hz", "compression_db", label, start, end)) {
            p.series.push_back({cold, colour, false});
            all.push_back(cold);
            c.legend.push_back({label, colour, false});
        }
        if (hot)
            if (const Curve* h = add_curve(lines, t, "frequency_hz", "hot_compression_db", label + ", hot", start, end)) {
                p.series.push_back({h, colour, true});
                all.push_back(h);
            }
        start = end;
        ++voltage;
    }
    if (hot) {
        c.legend.push_back({"coil at ambient", style_key_colour, false});
        c.legend.push_back({"coil heated", style_key_colour, true});
    }
    double lo = 0, hi = 1;
    if (!y_range(all, lo, hi)) lo = 0, hi = 1;
    p.y = linear_axis("compression [dB]", std::min(lo, 0.0), std::max(hi, 0.1));
    c.panels.push_back(std::move(p));
    return c;
}

Chart maxspl_chart(const ColumnTable& t, const std::string& name, const std::string& table, std::deque<Curve>& lines) {
    Chart c;
    const std::vector<double>* f = t.column("frequency_hz");
    if (!f || f->empty()) return c;
    c.title = "Largest output of " + name;
    c.subtitle = "solid: the largest sine within the distortion and coil bounds; dashed: the frequency solve's largest "
                 "within its limits\nfrom " + table;
    Panel p;
    p.x = frequency_axis(*f);
    std::vector<const Curve*> all;
    if (const Curve* m = add_curve(lines, t, "frequency_hz", "max_spl_db", "within THD and coil bounds")) {
        p.series.push_back({m, line_colour(0), false});
        c.legend.push_back({m->label, line_colour(0), false});
        all.push_back(m);
    }
    if (const Curve* l = add_curve(lines, t, "frequency_hz", "linear_max_spl_db", "linear, response's limits")) {
        p.series.push_back({l, limit_colour, true});
        c.legend.push_back({l->label, limit_colour, true});
        all.push_back(l);
    }
    double lo = 0, hi = 1;
    if (!y_range(all, lo, hi)) lo = 0, hi = 1;
    p.y = level_axis("SPL [dB re 20 µPa]", lo, hi);
    c.panels.push_back(std::move(p));
    return c;
}

}  // namespace lfsim::plot
