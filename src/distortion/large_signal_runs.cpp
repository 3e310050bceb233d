/*
 * Computes what the large-signal commands report, on top of settle_sine, the time run and the
 * frequency solve. Sweeps give each frequency to compute_points, and each point writes only its
 * own slot of a vector sized beforehand, so no lock is needed and results keep the order of the
 * frequencies. The search for the largest output calls probe at one voltage after another, and
 * probe judges each settled sine against the bounds. Noise heating is a single time run whose
 * consumer keeps the latest coil temperatures.
 */
#include "distortion/large_signal_runs.hpp"

#include <cmath>
#include <memory>

#include "distortion/parallel_points.hpp"
#include "response/frequency_response.hpp"
#include "transient/coil_temperature.hpp"
#include "transient/time_run.hpp"

namespace lfsim {

namespace {

// Used for the model's step, the signal and the sample count alike; they must agree for the run to
// last the seconds asked for.
constexpr double noise_rate = 48000;

// The coils' temperatures as the step heats them, at the last sample.
class CoilHeating : public SampleConsumer {
public:
    // vm is kept by reference and must outlive this object. A driver whose coil has no thermal
    // model keeps the starting temperature.
    CoilHeating(const Design& design, const VoltageModel& vm) : vm_(vm), T_(ambient_temperatures(design)) {}
    void take(const TimeSample& s) override {
        for (size_t k = 0; k < vm_.large.coils.size(); ++k) {
            const LargeSignalCoil& c = vm_.large.coils[k];
            if (!c.thermal) continue;
            // Coils and drivers are numbered apart: k counts the model's coils, c.driver says
            // whose slot the temperature belongs in.
            T_[static_cast<size_t>(c.driver)] = s.coil_temperature[k];
            if (!std::isfinite(s.coil_temperature[k])) finite_ = false;
        }
        if (!std::isfinite(s.p)) finite_ = false;
    }
    // Asks for the end of the run once a value is no longer finite; finite_ never turns back to
    // true.
    bool enough() const override { return !finite_; }
    NoiseHeat result() const { return {T_, finite_}; }

private:
    const VoltageModel& vm_;
    std::vector<double> T_;
    bool finite_ = true;
};

struct Probe {
    SettledSine sine;
    double coil_c = 0;
    std::string fails;  // empty within the bounds
};

// The order of the checks decides the reason reported: a diverged sine is unstable before its
// harmonics are looked at, and one over both bounds counts as thd.
Probe probe(const TimeDesign& t, const Design& file, double f, double voltage, const MaxOutputBounds& b) {
    Probe p{settle_sine(t, f, voltage), 0, ""};
    if (!p.sine.finite) {
        p.fails = "unstable";
        return p;
    }
    const std::vector<double> T = sine_coil_temperatures(file, p.sine);
    for (size_t k = 0; k < T.size(); ++k)
        if (file.drivers[k].thermal) p.coil_c = std::max(p.coil_c, T[k]);
    if (!(thd_percent(p.sine.pressure) <= b.thd_limit)) p.fails = "thd";
    else if (p.coil_c > b.coil_limit) p.fails = "coil";
    return p;
}

// Keeps lo as the highest voltage that passed and hi as the lowest that failed, 0 standing for
// none yet; best always belongs to lo and limit to hi.
MaxOutput search(const TimeDesign& t, const Design& file, double f, const MaxOutputBounds& b) {
    MaxOutput r;
    r.frequency = f;
    double lo = 0, hi = 0;
    std::optional<Probe> best;
    std::string limit;
    Probe first = probe(t, file, f, 1, b);
    if (first.fails.empty()) {
        lo = 1;
        best = first;
        for (;;) {
            const double next = std::min(2 * lo, b.max_voltage);
            // The ceiling is tried itself before the loop ends: with 200 V the steps are 1, 2, 4
            // up to 128, then 200, after which next equals lo.
            if (next <= lo) break;
            Probe p = probe(t, file, f, next, b);
            if (!p.fails.empty()) {
                hi = next;
                limit = p.fails;
                break;
            }
            lo = next;
            best = std::move(p);
        }
        if (hi == 0) limit = "max_voltage";
    } else {
        hi = 1;
        limit = first.fails;
        // Tries 0.5 down to 1/1024, ten halvings that are exact in binary, so the last one is
        // included.
        for (double v = 0.5; v >= lowest_search_voltage; v /= 2) {
            Probe p = probe(t, file, f, v, b);
            if (p.fails.empty()) {
                lo = v;
                best = std::move(p);
                break;
            }
            hi = v;
            limit = p.fails;
        }
    }
    // Without a passing voltage lo is 0 and the ratio below would divide by it; without a failing
    // one there is nothing to narrow.
    if (best && hi > 0) {
        while (hi / lo > search_ratio) {
            // The geometric mean takes the square root of the ratio hi/lo each time: from 2 it
            // falls to 1.414, 1.189 and so on, and seven probes bring it to about 1.005.
            const double mid = std::sqrt(lo * hi);
            Probe p = probe(t, file, f, mid, b);
            if (p.fails.empty()) {
                lo = mid;
                best = std::move(p);
            } else {
                hi = mid;
                limit = p.fails;
            }
        }
    }
    r.limit = limit;
    if (best) {
        r.at = best->sine;
        r.coil_c = best->coil_c;
    }
    return r;
}

}  // namespace

std::vector<SettledSine> distortion_sweep(const TimeDesign& design, const std::vector<double>& frequencies,
                                          double voltage, int threads, Progress* progress) {
    std::vector<SettledSine> out(frequencies.size());
    compute_points(
        frequencies.size(), threads, [&](size_t i) { out[i] = settle_sine(design, frequencies[i], voltage); },
        progress, "distortion");
    return out;
}

// The solve is linear, so its level moves with the voltage alone: ten times the drive voltage adds
// 20 dB.
double linear_spl(const TimeDesign& design, double f, double voltage) {
    const Drive& drive = design.design.drive;
    const ResponsePoint r = response_at(design.model.physical, design.driver, drive, f);
    return r.spl_db + 20 * std::log10(voltage / drive.voltage);
}

NoiseHeat heat_under_noise(const DesignCase& design, double voltage, double seconds) {
    const TimeDesign t = file_design(design);
    const VoltageModel vm = time_model(t, noise_rate);
    SignalRequest request;
    request.kind = SignalKind::noise;
    request.voltage = voltage;
    std::unique_ptr<DriveSignal> signal;
    NoiseHeat h;
    // A signal that can't be made is reported like a diverged run, with coil_c left empty, so
    // finite must be checked before coil_c is indexed.
    if (!make_drive_signal(request, "", seconds, noise_rate, signal).ok()) {
        h.finite = false;
        return h;
    }
    CoilHeating heating(t.design, vm);
    VoltageState state;
    run_in_time(vm, *signal, static_cast<long long>(std::llround(seconds * noise_rate)), heating, state);
    return heating.result();
}

// One entry per driver, in the design's order; sine.coil_power must hold as many.
std::vector<double> sine_coil_temperatures(const Design& design, const SettledSine& sine) {
    std::vector<double> T;
    for (size_t k = 0; k < design.drivers.size(); ++k) {
        const std::optional<CoilThermal>& th = design.drivers[k].thermal;
        T.push_back(th ? th->ambient + steady_rise(*th, sine.coil_power[k]) : 20.0);
    }
    return T;
}

std::vector<MaxOutput> max_output(const DesignCase& design, const std::vector<double>& frequencies,
                                  const MaxOutputBounds& bounds, int threads, Progress* progress) {
    // The sines run on a design held at its ambient temperatures, and probe derives the coil's
    // heat from their power afterwards.
    const TimeDesign t = held_design(design, ambient_temperatures(design.design));
    std::vector<MaxOutput> out(frequencies.size());
    compute_points(
        frequencies.size(), threads,
        [&](size_t i) { out[i] = search(t, design.design, frequencies[i], bounds); }, progress, "maxspl");
    // The linear figures come from the frequency solve on the file's own design, one by one after
    // the threads are done.
    const TimeDesign file = file_design(design);
    for (MaxOutput& m : out) {
        const ResponsePoint r = response_at(file.model.physical, file.driver, file.design.drive, m.frequency);
        m.linear_max_spl_db = r.max_spl_db;
        m.linear_limit = r.limit;
    }
    return out;
}

}  // namespace lfsim
