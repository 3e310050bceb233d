#include "response/response_summary.hpp"

#include <algorithm>
#include <cmath>

#include "io/number_format.hpp"

namespace lfsim {

namespace {


// Where the line through (f_a, a) and (f_b, b), linear in log f, reaches level.
double crossing(double f_a, double a, double f_b, double b, double level) {
    double t = (level - a) / (b - a);
    return std::exp(std::log(f_a) + t * (std::log(f_b) - std::log(f_a)));
}

// The vertex of the parabola in log f through the points k - 1, k, k + 1 of (f, y), an extremum
// at k on the grid: the frequency and the value between the grid points. Where the three points
// lie on a line, the grid point itself.
struct Vertex {
    double hz, value;
};
Vertex parabola_vertex(const std::vector<double>& f, const std::vector<double>& y, int k) {
    const double h1 = std::log(f[k - 1] / f[k]), h2 = std::log(f[k + 1] / f[k]);  // h1 < 0 < h2
    const double s1 = (y[k - 1] - y[k]) / h1, s2 = (y[k + 1] - y[k]) / h2;
    const double a = (s1 - s2) / (h1 - h2);
    if (a == 0 || !std::isfinite(a)) return {f[k], y[k]};
    const double b = s1 - a * h1;
    // For an extremum at the grid point the vertex lies within half a step of it; the bounds guard
    // a triple of nearly equal values.
    const double t = std::fmin(std::fmax(-b / (2 * a), h1), h2);
    return {f[k] * std::exp(t), y[k] + (b + a * t) * t};
}

// Index of the first interior point that rises above the point before it and is not below the
// one after it, from index `from` on; -1 when there is none.
int next_peak(const std::vector<double>& y, int from) {
    for (int i = std::max(from, 1); i + 1 < static_cast<int>(y.size()); ++i)
        if (y[i] > y[i - 1] && y[i] >= y[i + 1]) return i;
    return -1;
}

// Where values[k] exceeds limit, or none.
std::optional<Exceedance> exceedance(const std::vector<ResponsePoint>& points, const std::vector<double>& values,
                                     double limit, const std::string& what) {
    std::optional<Exceedance> e;
    bool over_before = false;
    for (size_t k = 0; k < points.size(); ++k) {
        const bool over = values[k] > limit;
        const double f = points[k].frequency;
        if (over) {
            if (!e) e = Exceedance{what, limit, {}, values[k], f};
            if (!over_before) e->stretches.push_back({f, f});
            e->stretches.back().last_hz = f;
            if (values[k] > e->worst) e->worst = values[k], e->worst_hz = f;
        }
        over_before = over;
    }
    return e;
}

// The edges of the band at `down` dB below the passband level `reference` on the levels y over f.
BandEdges band_edges(const std::vector<double>& f, const std::vector<double>& y, double reference, double down) {
    const double level = reference - down;
    const int count = static_cast<int>(y.size());
    BandEdges e;
    int first = 0, last = count - 1;
    while (first < count && y[first] < level) ++first;
    if (first == count) return e;
    while (y[last] < level) --last;
    e.within = true;
    if (first > 0) e.low_hz = crossing(f[first - 1], y[first - 1], f[first], y[first], level);
    if (last < count - 1) e.high_hz = crossing(f[last], y[last], f[last + 1], y[last + 1], level);
    return e;
}

// The deepest point more than 3 dB below the passband between the first and the last point
// within 3 dB of it; refined by a parabola in log f.
std::optional<Notch> notch_within(const std::vector<double>& f, const std::vector<double>& y, double reference) {
    const double level = reference - 3;
    const int count = static_cast<int>(y.size());
    int first = 0, last = count - 1;
    while (first < count && y[first] < level) ++first;
    while (last > first && y[last] < level) --last;
    int deepest = -1;
    for (int k = first + 1; k < last; ++k)
        if (y[k] < level && (deepest < 0 || y[k] < y[deepest])) deepest = k;
    if (deepest < 0) return {};
    const Vertex v = parabola_vertex(f, y, deepest);
    return Notch{v.hz, reference - v.value};
}

}  // namespace

double mass_controlled_spl_db(const PhysicalModel& model, const DriverParameters& driver, const Drive& drive) {
    const DriverMechanics& m = driver.mechanics;
    const double solid = drive.space == Space::half ? two_pi : 2 * two_pi;
    const double p =
        model.air.rho * m.Sd * driver.Bl * drive.voltage / ((driver.Re + drive.rg) * m.Mms * solid * drive.distance);
    return 20 * std::log10(p / p_ref);
}

bool every_driver_radiates(const PhysicalModel& model) {
    for (const ModelDriver& d : model.drivers)
        if (model.area[d.mass] == 0) return false;
    return true;
}

double mass_controlled_spl_db(const PhysicalModel& model, const DriverParameters& first, const Drive& drive,
                              Wiring wiring) {
    // Far above the resonances each coil is its Re alone and each cone its mass alone.
    const size_t n = model.drivers.size();
    std::vector<double> Re(n), Bl(n);
    double conductance = 0, resistance = 0;
    for (size_t k = 0; k < n; ++k) {
        const ModelDriver& d = model.drivers[k];
        Re[k] = k == 0 ? first.Re : d.Re;
        Bl[k] = d.polarity * (k == 0 ? first.Bl : d.Bl);
        conductance += 1 / Re[k];
        resistance += Re[k];
    }
    // Parallel: every coil on v = e/(1 + Rg*sum 1/Re_k); series: one current e/(sum Re_k + Rg).
    const double v = drive.voltage / (1 + drive.rg * conductance);
    const double series_current = drive.voltage / (resistance + drive.rg);
    const double solid = drive.space == Space::half ? two_pi : 2 * two_pi;
    double p = 0;
    for (size_t k = 0; k < n; ++k) {
        const ModelDriver& d = model.drivers[k];
        const double current = wiring == Wiring::parallel ? v / Re[k] : series_current;
        // The cone's velocity Bl*i/(i*omega*Mms), radiating with the sign of its side in the open.
        p += model.area[d.mass] * Bl[k] * current / d.mechanics.Mms;
    }
    p = model.air.rho * std::fabs(p) / (solid * drive.distance);
    return 20 * std::log10(p / p_ref);
}

Passband passband_level(const PhysicalModel& model, const DriverParameters& driver, const Drive& drive,
                        const std::vector<double>& frequencies) {
    Passband b;
    if (model.drivers.size() > 1 && every_driver_radiates(model)) {
        b.spl_db = mass_controlled_spl_db(model, driver, drive, drive.wiring);
        return b;
    }
    if (model.drivers.size() <= 1 && model.area[0] != 0) {
        b.spl_db = mass_controlled_spl_db(model, driver, drive);
        return b;
    }
    b.from = Passband::From::peak_without_le;
    DriverParameters without_le = driver;
    without_le.Le = 0;
    PhysicalModel coils_without_le = model;
    for (ModelDriver& d : coils_without_le.drivers) d.Le = 0;
    const std::vector<ResponsePoint> points = frequency_response(coils_without_le, without_le, drive, frequencies);
    std::vector<double> y(points.size());
    int peak = 0;
    for (size_t k = 0; k < points.size(); ++k) {
        y[k] = points[k].spl_db;
        if (y[k] > y[peak]) peak = static_cast<int>(k);
    }
    if (peak == 0 || peak + 1 == static_cast<int>(y.size())) {
        b.spl_db = y[peak];
        b.hz = frequencies[peak];
    } else {
        const Vertex v = parabola_vertex(frequencies, y, peak);
        b.spl_db = v.value;
        b.hz = v.hz;
    }
    return b;
}

CaseSummary summarize(const std::vector<ResponsePoint>& points, const PhysicalModel& model,
                      const DriverParameters& driver, const Drive& drive) {
    std::vector<double> f;
    f.reserve(points.size());
    for (const ResponsePoint& p : points) f.push_back(p.frequency);
    return summarize(points, passband_level(model, driver, drive, f), model, drive);
}

CaseSummary summarize(const std::vector<ResponsePoint>& points, const Passband& passband, const PhysicalModel& model,
                      const Drive& drive) {
    CaseSummary s;
    const int count = static_cast<int>(points.size());
    std::vector<double> f(points.size()), spl(points.size());
    for (int k = 0; k < count; ++k) f[k] = points[k].frequency, spl[k] = points[k].spl_db;

    int peak = 0;
    for (int k = 1; k < count; ++k)
        if (spl[k] > spl[peak]) peak = k;
    s.peak_spl_db = spl[peak];
    s.peak_hz = f[peak];
    s.passband = passband;
    s.f3 = band_edges(f, spl, passband.spl_db, 3);
    s.f6 = band_edges(f, spl, passband.spl_db, 6);
    s.f10 = band_edges(f, spl, passband.spl_db, 10);
    s.notch = notch_within(f, spl, passband.spl_db);

    std::vector<double> z(points.size());
    for (int k = 0; k < count; ++k) z[k] = points[k].impedance_ohm;
    int first = next_peak(z, 1);
    int second = first < 0 ? -1 : next_peak(z, first + 1);
    if (second > 0) {
        int low = first + 1;
        for (int k = first + 1; k < second; ++k)
            if (z[k] < z[low]) low = k;
        const Vertex v = parabola_vertex(f, z, low);
        s.tuning_ohm = v.value;
        s.tuning_hz = v.hz;
    }

    int widest = 0;
    for (int k = 1; k < count; ++k)
        if (points[k].excursion_mm > points[widest].excursion_mm) widest = k;
    s.max_excursion_mm = points[widest].excursion_mm;
    s.max_excursion_hz = points[widest].frequency;

    for (size_t d = 0; d < model.ducts.size(); ++d) {
        std::vector<double> v(points.size());
        for (int k = 0; k < count; ++k) {
            v[k] = points[k].duct_velocity[d];
            if (!s.max_duct_velocity || v[k] > *s.max_duct_velocity) {
                s.max_duct_velocity = v[k];
                s.max_duct = model.ducts[d].name;
                s.max_duct_hz = points[k].frequency;
            }
        }
        if (auto e = exceedance(points, v, drive.duct_speed, model.ducts[d].name)) s.fast_ducts.push_back(*e);
    }
    for (size_t d = 0; d < model.radiators.size(); ++d) {
        if (!model.radiators[d].xmax) continue;
        std::vector<double> x(points.size());
        for (int k = 0; k < count; ++k) x[k] = points[k].radiator_excursion[d];
        if (auto e = exceedance(points, x, *model.radiators[d].xmax * 1000, model.radiators[d].name))
            s.far_radiators.push_back(*e);
    }

    if (drive.xmax && model.drivers.size() <= 1) {
        std::vector<double> x(points.size());
        for (int k = 0; k < count; ++k) x[k] = points[k].excursion_mm;
        s.over_xmax = exceedance(points, x, *drive.xmax * 1000, "the excursion");
    }
    // Several drivers: each cone against its own xmax (the first's from the drive).
    for (size_t d = 0; model.drivers.size() > 1 && d < model.drivers.size(); ++d) {
        const std::optional<double> xmax = d == 0 ? drive.xmax : model.drivers[d].xmax;
        if (!xmax) continue;
        std::vector<double> x(points.size());
        for (int k = 0; k < count; ++k) x[k] = points[k].driver_excursion_mm[d];
        if (auto e = exceedance(points, x, *xmax * 1000, model.drivers[d].name)) s.far_drivers.push_back(*e);
    }
    for (const ResponsePoint& p : points) {
        if (!p.max_voltage) continue;
        if (!s.max_voltage || *p.max_voltage < *s.max_voltage) {
            s.max_voltage = p.max_voltage;
            s.max_voltage_hz = p.frequency;
            s.max_voltage_limit = p.limit;
        }
        if (s.governing.empty() || s.governing.back().limit != p.limit)
            s.governing.push_back({p.limit, p.frequency, p.frequency});
        s.governing.back().last_hz = p.frequency;
    }
    return s;
}

std::string response_out_of_scale(const std::vector<ResponsePoint>& points) {
    double peak = -INFINITY;
    bool limits_finite = true;
    for (const ResponsePoint& p : points) {
        peak = std::max(peak, p.spl_db);
        if ((p.max_spl_db && !std::isfinite(*p.max_spl_db)) || (p.max_voltage && !(std::isfinite(*p.max_voltage) && *p.max_voltage > 0)))
            limits_finite = false;
    }
    const std::string advice = ", beyond any loudspeaker's: bring its volumes, areas, lengths, masses and voltage "
                               "within the ranges of the README's key tables";
    if (!(peak >= lowest_plausible_spl_db && peak <= highest_plausible_spl_db))
        return "its peak SPL of " + significant_text(peak, 4) + " dB lies outside " +
               significant_text(lowest_plausible_spl_db, 4) + " to " + significant_text(highest_plausible_spl_db, 4) +
               " dB" + advice;
    if (!limits_finite) return "the largest voltage within its limits is not a finite voltage" + advice;
    return {};
}

std::string unusable_response(const std::vector<ResponsePoint>& points) {
    if (points.empty())
        return "the model's values are out of scale (an air spring or a mass that is infinite or zero), so it has no "
               "response";
    return response_out_of_scale(points);
}

}  // namespace lfsim
