// What a simulation in time comes to: the peak, rms and mean of every quantity, and every
// stretch of time a limit was exceeded in. Numbers only; the summary writer formats them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "simulate/simulate_options.hpp"
#include "transient/time_run.hpp"
#include "transient/voltage_model.hpp"

namespace lfsim {

// Exceedances less than this apart are one stretch, s: a sine's half-periods above xmax are
// one event, two bursts are two.
inline constexpr double stretch_gap = 0.1;

struct Stretch {
    double from = 0, to = 0;  // s
    double worst = 0;         // the largest value within it
    double worst_t = 0;
};

// A quantity of the run: what it is of, its column's name, and the limit it is judged by.
enum class ColumnKind { voltage, current, excursion, velocity, pressure, temperature, power };
struct TimeColumn {
    std::string name;  // "excursion_mm", "port_velocity_m_s", "power_w", ...
    ColumnKind kind = ColumnKind::voltage;
    int index = 0;     // the loop of a current or a power, the mass of an excursion or a velocity
    double Re = 0;     // ohm, of a power: the coil's own resistance, which pe rates
    // On the magnitude (xmax, the duct speed), or for a power on its mean over each second (pe).
    std::optional<double> limit = {};
    std::string limit_name = {};  // "xmax", "port_speed", "pe", "pr_xmax", "woofer2_xmax"
    // Of a heated coil's temperature or power: its place among the large-signal coils (its
    // power then through its resistance at its temperature); -1 for any other.
    int coil = -1;
};

// The quantities of a design: the voltage, every loop's current, every driver's and radiator's
// excursion, every duct's air speed and the pressure (the table's columns, in its order), then
// every driver's power into its Re (the summary's alone). One driver's columns are current_a,
// excursion_mm and power_w; several drivers' carry their names.
std::vector<TimeColumn> time_columns(const PhysicalModel& model, const VoltageModel& vm, const Drive& drive);

// The value of a column at a sample.
inline double column_value(const TimeColumn& c, const TimeSample& s) {
    switch (c.kind) {
    case ColumnKind::voltage: return s.e;
    case ColumnKind::current: return s.current[c.index];
    case ColumnKind::excursion: return s.x[c.index] * 1000;
    case ColumnKind::velocity: return s.v[c.index];
    case ColumnKind::pressure: return s.p;
    case ColumnKind::temperature: return s.coil_temperature[c.coil];
    case ColumnKind::power:
        return s.current[c.index] * s.current[c.index] * (c.coil < 0 ? c.Re : s.coil_resistance[c.coil]);
    }
    return 0;
}

struct QuantityStatistics {
    std::string name;
    double peak = 0;   // largest magnitude
    double peak_t = 0;
    double sum = 0, sum_sq = 0;
    long long n = 0;
    std::optional<double> limit;
    std::string limit_name;
    std::vector<Stretch> stretches;
    long long stretch_count = 0;  // all of them; at most max_stretches are kept
    double rms() const;
    double mean() const;
};

inline constexpr size_t max_stretches = 1000;

// Why a run whose quantities went beyond every finite value cannot be an answer, naming the
// first of them; empty when all are finite.
std::string non_finite_quantity(const std::vector<QuantityStatistics>& quantities);

// The statistics of every quantity as samples come.
class TimeStatistics : public SampleConsumer {
public:
    TimeStatistics(std::vector<TimeColumn> columns, double rate);
    void take(const TimeSample& s) override;
    // Closes the last second of power.
    void finish();
    const std::vector<QuantityStatistics>& quantities() const { return q_; }

private:
    void record(QuantityStatistics& q, double value, double t, bool over);
    void close_window(size_t k);
    std::vector<TimeColumn> columns_;
    std::vector<QuantityStatistics> q_;
    double rate_ = 0;
    std::vector<double> window_sum_;  // of each power column
    long long window_n_ = 0;
    double window_start_ = 0;
};

}  // namespace lfsim
