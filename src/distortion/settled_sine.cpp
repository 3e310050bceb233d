/*
 * Drives the time model with a faded-in sine until its harmonics stop changing, then reports their
 * amplitudes, the coil power and whether the run stayed finite. settle_sine picks a sample rate
 * that fits a whole number of samples in a period, and SineWindows receives the samples, summing
 * each window of whole periods against the harmonics. After every window it compares the result
 * with the window before, and its enough() asks the run to end once settled or diverged. The
 * windows must start at a period's first sample after the fade, which start_at sets before the
 * run.
 */
#include "distortion/settled_sine.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "response/frequency_response.hpp"
#include "transient/time_run.hpp"

namespace lfsim {

namespace {

// The sine at the model's angular frequency with a raised-cosine start.
class FadedSine : public DriveSignal {
public:
    // The voltage is an rms value; the sine needs its peak, sqrt(2) times as large.
    FadedSine(double omega, double voltage, double fade)
        : peak_(std::sqrt(2.0) * voltage), w_(omega), fade_(fade) {}
    double at(double t) override {
        // The gain rises from 0 through 0.5 at half the fade to 1 at its end. Past that it must be
        // held at 1, as the cosine would bring it down again.
        const double g = t >= fade_ ? 1 : 0.5 * (1 - std::cos(std::numbers::pi * t / fade_));
        return peak_ * g * std::sin(w_ * t);
    }

private:
    double peak_, w_, fade_;
};

using Phasors = std::array<std::complex<double>, highest_harmonic + 1>;

// Sums the samples of a window against the harmonics: each channel's sum of v*exp(-i*h*2*pi*n/N)
// over whole periods, the angle taken from one table of a period so that the sums are exact
// in their angles.
class SineWindows : public SampleConsumer {
public:
    // Members are initialised in the order they are declared, not listed: drivers_ reads the
    // parameter re before it is moved from, and sums_ reads re_ after it is filled. Channel 0 is
    // the pressure, channel a + 1 the excursion of driver a.
    SineWindows(const VoltageModel& vm, std::vector<double> re, int period, int window_periods)
        : drivers_(static_cast<int>(re.size())), period_(period), window_(static_cast<long long>(period) * window_periods),
          loops_(driver_loops(vm, drivers_)), cosine_(static_cast<size_t>(period)), sine_(static_cast<size_t>(period)),
          re_(std::move(re)), sums_(re_.size() + 1), last_(sums_.size()), power_sum_(re_.size()),
          power_(re_.size()) {
        for (int n = 0; n < period; ++n) {
            const double a = 2 * std::numbers::pi * n / period;
            cosine_[static_cast<size_t>(n)] = std::cos(a);
            sine_[static_cast<size_t>(n)] = std::sin(a);
        }
    }

    void start_at(long long first) { first_ = first; }

    void take(const TimeSample& s) override {
        if (s.index < first_) return;
        // k is the place in the window, n the place in the period; first_ must fall on a period's
        // start for n to match the sine's phase.
        const long long k = (s.index - first_) % window_;
        const long long n = k % period_;
        channel(0, s.p, k, n);
        for (int a = 0; a < drivers_; ++a) {
            channel(a + 1, s.x[a], k, n);
            // The model numbers its currents by loop, so loops_ gives the one that runs through
            // this driver's coil.
            const double i = s.current[loops_[static_cast<size_t>(a)]];
            power_sum_[static_cast<size_t>(a)] += i * i;
            if (!std::isfinite(s.x[a])) finite_ = false;
        }
        if (!std::isfinite(s.p)) finite_ = false;
        if (k == window_ - 1) close_window();
    }
    bool enough() const override { return settled_ || !finite_; }

    bool settled() const { return settled_; }
    bool finite() const { return finite_; }
    int windows() const { return windows_; }
    // The peak amplitudes of the last whole window.
    Harmonics amplitudes(size_t channel) const {
        Harmonics h{};
        for (int k = 0; k <= highest_harmonic; ++k) h[k] = std::abs(last_[channel][k]);
        return h;
    }
    double power(int a) const { return power_[static_cast<size_t>(a)]; }

private:
    void channel(size_t c, double v, long long k, long long n) {
        if (k == 0) sums_[c] = Phasors{};
        for (int h = 0; h <= highest_harmonic; ++h) {
            // Harmonic h steps through the table h times as fast and wraps round: with 2000
            // samples a period, n = 1500 and h = 3 give 4500, which wraps to 500, a quarter turn.
            const size_t m = static_cast<size_t>((n * h) % period_);
            sums_[c][h] += std::complex<double>(v * cosine_[m], -v * sine_[m]);
        }
    }

    void close_window() {
        const double count = static_cast<double>(window_);
        // The first window has no earlier one to be compared with, so it can't count as still.
        bool still = windows_ >= 1;
        for (size_t c = 0; c < sums_.size(); ++c) {
            Phasors now{};
            now[0] = sums_[c][0] / count;
            // A sine of peak A sums to A*N/2 in size over N samples, so 2/N gives the peak back;
            // the mean above needs no factor 2.
            for (int h = 1; h <= highest_harmonic; ++h) now[h] = 2.0 * sums_[c][h] / count;
            // Each harmonic's change is measured against the fundamental, so a tiny harmonic need
            // not be steady relative to itself. The difference is between complex values, so a
            // drift in phase counts as movement too, and a NaN fails the negated comparison.
            const double scale = std::abs(now[1]);
            for (int h = 0; h <= highest_harmonic; ++h)
                if (!(std::abs(now[h] - last_[c][h]) <= settle_tolerance * scale)) still = false;
            last_[c] = now;
        }
        for (int a = 0; a < drivers_; ++a) {
            // Mean power as the mean of i^2 times the coil's resistance given at construction.
            power_[static_cast<size_t>(a)] = power_sum_[static_cast<size_t>(a)] / count * re_[static_cast<size_t>(a)];
            power_sum_[static_cast<size_t>(a)] = 0;
        }
        ++windows_;
        quiet_ = still ? quiet_ + 1 : 0;
        // Two still windows in a row are needed, so settling takes at least three windows.
        if (quiet_ >= 2) settled_ = true;
    }

    int drivers_;
    long long period_, window_;
    std::vector<int> loops_;
    std::vector<double> cosine_, sine_, re_;
    std::vector<Phasors> sums_, last_;
    std::vector<double> power_sum_, power_;
    long long first_ = 0;
    int windows_ = 0, quiet_ = 0;
    bool settled_ = false, finite_ = true;
};

}  // namespace

SettledSine settle_sine(const TimeDesign& design, double f, double voltage) {
    const double omega = model_omega(f);
    const double period_s = 2 * std::numbers::pi / omega;
    // Rounded up to whole samples, and the rate is then raised to match: 960.4 samples become 961,
    // and exactly 961 steps fill one period. Without this the windows would not hold whole periods
    // and the harmonics would leak into each other.
    const int period = static_cast<int>(std::ceil(samples_per_period_at_least * period_s));
    const double rate = period / period_s;
    const int window_periods = std::max(1, static_cast<int>(std::ceil(window_seconds / period_s)));
    const int drivers = static_cast<int>(design.design.drivers.size());
    const VoltageModel vm = time_model(design, rate);
    std::vector<double> re;
    for (int a = 0; a < drivers; ++a) re.push_back(a == 0 ? design.design.drive.re : design.design.drivers[a].coil.re);
    SineWindows windows(vm, re, period, window_periods);
    // Whole periods again, rounded up, so that measuring starts at phase 0 with the fade over.
    const long long fade = static_cast<long long>(std::ceil(fade_periods)) * period;
    windows.start_at(fade);
    // The longest run is the fade plus a whole number of windows, so a sine that never settles
    // still closes its last window.
    const long long cap = fade + static_cast<long long>(std::ceil(longest_settling / (window_periods * period_s))) *
                                     window_periods * period;
    FadedSine signal(omega, voltage, fade_periods * period_s);
    VoltageState state;
    run_in_time(vm, signal, cap, windows, state);

    SettledSine r;
    r.frequency = f;
    r.voltage = voltage;
    r.settled = windows.settled();
    // Without a closed window the amplitudes are only their initial zeros.
    r.finite = windows.finite() && windows.windows() > 0;
    r.seconds = static_cast<double>(fade + static_cast<long long>(windows.windows()) * window_periods * period) / rate;
    r.pressure = windows.amplitudes(0);
    for (int a = 0; a < drivers; ++a) {
        r.excursion.push_back(windows.amplitudes(static_cast<size_t>(a) + 1));
        r.coil_power.push_back(windows.power(a));
    }
    // What the tables derive must be finite too: amplitudes near the top of the doubles
    // overflow when squared for the THD.
    for (double v : r.pressure) r.finite = r.finite && std::isfinite(v);
    // The fundamental divides the THD and goes into the logarithm of the level, so it must be
    // above 0.
    r.finite = r.finite && r.pressure[1] > 0 && std::isfinite(thd_percent(r.pressure));
    for (const Harmonics& x : r.excursion) r.finite = r.finite && std::isfinite(thd_percent(x) + x[0]);
    r.ranges_left = ranges_left(vm, state);
    return r;
}

double thd_percent(const Harmonics& h) {
    double sum = 0;
    for (int k = 2; k <= highest_harmonic; ++k) sum += h[k] * h[k];
    return 100 * std::sqrt(sum) / h[1];
}

// Takes a peak pressure and divides by sqrt(2) for the rms value that levels refer to; twice the
// peak adds about 6.02 dB.
double spl_of_peak(double peak_pa) { return 20 * std::log10(peak_pa / std::sqrt(2.0) / p_ref); }

}  // namespace lfsim
