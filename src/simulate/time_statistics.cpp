#include "simulate/time_statistics.hpp"

#include <cmath>

namespace lfsim {

double QuantityStatistics::rms() const { return n > 0 ? std::sqrt(sum_sq / static_cast<double>(n)) : 0; }
double QuantityStatistics::mean() const { return n > 0 ? sum / static_cast<double>(n) : 0; }

std::vector<TimeColumn> time_columns(const PhysicalModel& model, const VoltageModel& vm, const Drive& drive) {
    const bool several = model.drivers.size() > 1;
    std::vector<TimeColumn> c;
    c.push_back({"voltage_v", ColumnKind::voltage});
    for (size_t l = 0; l < vm.loops.size(); ++l)
        c.push_back({vm.loops.size() > 1 ? vm.loops[l].name + "_current_a" : "current_a", ColumnKind::current,
                     static_cast<int>(l)});
    const size_t drivers = several ? model.drivers.size() : 1;
    for (size_t k = 0; k < drivers; ++k) {
        const std::string name = several ? model.drivers[k].name : "";
        TimeColumn x{several ? name + "_excursion_mm" : "excursion_mm", ColumnKind::excursion,
                     several ? model.drivers[k].mass : 0};
        const std::optional<double> xmax = k == 0 ? drive.xmax : model.drivers[k].xmax;
        if (xmax) x.limit = *xmax * 1000, x.limit_name = several ? name + "_xmax" : "xmax";
        c.push_back(x);
    }
    for (const Radiator& r : model.radiators) {
        TimeColumn x{r.name + "_excursion_mm", ColumnKind::excursion, r.mass};
        if (r.xmax) x.limit = *r.xmax * 1000, x.limit_name = r.name + "_xmax";
        c.push_back(x);
    }
    for (const Duct& d : model.ducts)
        c.push_back({d.name + "_velocity_m_s", ColumnKind::velocity, d.mass, 0, drive.duct_speed, d.name + "_speed"});
    c.push_back({"pressure_pa", ColumnKind::pressure});
    // A heated coil: the large-signal coil of the driver's mass.
    auto heated = [&vm](int mass) {
        for (size_t k = 0; k < vm.large.coils.size(); ++k)
            if (vm.large.coils[k].mass == mass && vm.large.coils[k].thermal) return static_cast<int>(k);
        return -1;
    };
    for (size_t k = 0; k < drivers; ++k) {
        const int coil = heated(several ? model.drivers[k].mass : 0);
        if (coil < 0) continue;
        TimeColumn t{several ? model.drivers[k].name + "_coil_temperature_c" : "coil_temperature_c",
                     ColumnKind::temperature};
        t.coil = coil;
        c.push_back(t);
    }
    // Each coil's power into its own Re, through its loop's current.
    for (size_t k = 0; k < drivers; ++k) {
        const std::string name = several ? model.drivers[k].name : "";
        int loop = 0;
        for (size_t l = 0; l < vm.loops.size(); ++l)
            for (const CoilMass& m : vm.loops[l].coils)
                if (m.mass == (several ? model.drivers[k].mass : 0)) loop = static_cast<int>(l);
        const double Re = k == 0 ? vm.first_Re : model.drivers[k].Re;
        TimeColumn w{several ? name + "_power_w" : "power_w", ColumnKind::power, loop, Re};
        w.coil = heated(several ? model.drivers[k].mass : 0);
        const std::optional<double> pe = k == 0 ? drive.pe : model.drivers[k].pe;
        if (pe) w.limit = *pe, w.limit_name = several ? name + "_pe" : "pe";
        c.push_back(w);
    }
    return c;
}

TimeStatistics::TimeStatistics(std::vector<TimeColumn> columns, double rate)
    : columns_(std::move(columns)), rate_(rate) {
    for (const TimeColumn& c : columns_) {
        QuantityStatistics q;
        q.name = c.name;
        q.limit = c.limit;
        q.limit_name = c.limit_name;
        q_.push_back(q);
    }
    window_sum_.assign(columns_.size(), 0);
}

namespace {

// A stretch over the limit from `from` to `to`: the last one extended when it ended at most
// `gap` before, else a new one (beyond max_stretches the last kept one stands for the rest).
void add_stretch(QuantityStatistics& q, const Stretch& t, double gap) {
    if (!q.stretches.empty() && t.from - q.stretches.back().to <= gap) {
        Stretch& s = q.stretches.back();
        s.to = t.to;
        if (t.worst > s.worst) s.worst = t.worst, s.worst_t = t.worst_t;
        return;
    }
    ++q.stretch_count;
    if (q.stretches.size() < max_stretches) q.stretches.push_back(t);
    else q.stretches.back() = t;
}

}  // namespace

inline void TimeStatistics::record(QuantityStatistics& q, double value, double t, bool over) {
    const double a = std::fabs(value);
    if (a > q.peak) q.peak = a, q.peak_t = t;
    q.sum += value;
    q.sum_sq += value * value;
    ++q.n;
    if (__builtin_expect(over, 0)) add_stretch(q, {t, t, a, t}, stretch_gap);
}

void TimeStatistics::take(const TimeSample& s) {
    if (window_n_ == 0) window_start_ = s.t;
    ++window_n_;
    for (size_t k = 0; k < columns_.size(); ++k) {
        const TimeColumn& c = columns_[k];
        const double value = column_value(c, s);
        if (c.kind == ColumnKind::power) {
            // Judged by its mean over each second, when the second closes.
            window_sum_[k] += value;
            record(q_[k], value, s.t, false);
        } else {
            record(q_[k], value, s.t, c.limit && std::fabs(value) > *c.limit);
        }
    }
    if (window_n_ >= static_cast<long long>(rate_)) finish();
}

void TimeStatistics::close_window(size_t k) {
    QuantityStatistics& power = q_[k];
    const double mean = window_sum_[k] / static_cast<double>(window_n_);
    const double end = window_start_ + static_cast<double>(window_n_ - 1) / rate_;
    window_sum_[k] = 0;
    // Seconds in a row above pe are one stretch.
    if (power.limit && mean > *power.limit) add_stretch(power, {window_start_, end, mean, window_start_}, 1.5 / rate_);
}

void TimeStatistics::finish() {
    if (window_n_ == 0) return;
    for (size_t k = 0; k < columns_.size(); ++k)
        if (columns_[k].kind == ColumnKind::power) close_window(k);
    window_n_ = 0;
}

std::string non_finite_quantity(const std::vector<QuantityStatistics>& quantities) {
    for (const QuantityStatistics& q : quantities)
        if (!std::isfinite(q.peak) || !std::isfinite(q.sum_sq))
            return "the simulated " + q.name +
                   " is not finite: the model's values are out of scale (an air spring or a mass that is infinite or "
                   "zero); check the volumes, areas and masses";
    return {};
}

}  // namespace lfsim
