// A sine from rest to its steady state, and the harmonics of its pressure and excursions.
//
// The sample rate makes a period a whole number of samples: N = ceil(48000/f) samples a period,
// the rate N*f (48 to 48.2 kHz over 20-200 Hz), f the frequency the model turns at. The voltage
// fades in over four periods (a raised cosine, as simulate's sine), then the run is cut into
// windows of W whole periods, W the fewest that last at least 0.1 s. Each window gives the
// complex amplitude of the harmonics 0 (the mean) to 5 of every channel (the pressure and each
// driver's excursion) by exact sums over its whole periods. The run has settled when, for two
// window changes in a row, no harmonic of any channel has moved by more than settle_tolerance
// of its channel's fundamental; the last window is the result. A transient that decays with a
// time constant tau leaves at most about settle_tolerance*tau/(W/f) in it.
#pragma once

#include <array>
#include <complex>
#include <vector>

#include "distortion/time_design.hpp"
#include "transient/large_signal_step.hpp"

namespace lfsim {

inline constexpr int highest_harmonic = 5;
inline constexpr double samples_per_period_at_least = 48000;  // per second of period: the rate's floor
inline constexpr double fade_periods = 4;
inline constexpr double window_seconds = 0.1;
inline constexpr double settle_tolerance = 1e-9;
inline constexpr double longest_settling = 30;  // s of simulated time before giving up

// Peak amplitudes of the harmonics 1..5 (index 1..5) and the mean (index 0) of one channel.
using Harmonics = std::array<double, highest_harmonic + 1>;

struct SettledSine {
    double frequency = 0;  // Hz, as asked
    double voltage = 0;    // V rms
    Harmonics pressure{};  // Pa
    std::vector<Harmonics> excursion;  // m, per driver
    std::vector<double> coil_power;    // W, the mean power into each driver's Re over the window
    double seconds = 0;    // simulated until settled (or the cap)
    bool settled = false;
    bool finite = true;
    std::vector<RangeLeft> ranges_left;  // the fits the excursion left
};

// The sine of `voltage` V rms at f Hz in the design, run until settled or longest_settling.
SettledSine settle_sine(const TimeDesign& design, double f, double voltage);

// THD of a channel, %: sqrt(sum of harmonics 2..5 squared) over the fundamental.
double thd_percent(const Harmonics& h);
// A level in dB SPL of a peak pressure amplitude.
double spl_of_peak(double peak_pa);

}  // namespace lfsim
