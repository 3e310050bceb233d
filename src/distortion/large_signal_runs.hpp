// The numbers of the large-signal commands: a settled sine at every frequency, the compression
// against the frequency solve, the coil's temperature after a programme of pink noise, and the
// largest output within a distortion and a coil temperature. Numbers in, numbers out.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "distortion/settled_sine.hpp"
#include "io/progress.hpp"

namespace lfsim {

// The sine at each frequency, side by side on `threads` threads.
std::vector<SettledSine> distortion_sweep(const TimeDesign& design, const std::vector<double>& frequencies,
                                          double voltage, int threads, Progress* progress);

// The SPL the frequency solve gives at f Hz and `voltage` V rms: response's level at the
// design's [drive] voltage scaled by the voltage.
double linear_spl(const TimeDesign& design, double f, double voltage);

// Each driver's coil temperature (degC) at the end of `seconds` of pink noise of `voltage` V rms
// (simulate's noise of seed 1 at 48000 samples/s), as the step heats it: the two-node model of
// its thermal table under P = i^2*Re(Tv), its resistance following its temperature; a driver
// without a thermal table stays at 20 degC. finite is false when the run diverged.
struct NoiseHeat {
    std::vector<double> coil_c;
    bool finite = true;
};
NoiseHeat heat_under_noise(const DesignCase& design, double voltage, double seconds);

// The coil temperature a sine would settle each driver at: its thermal table's ambient plus the
// mean power into its cold Re times Rtv + Rtm (20 degC without a table).
std::vector<double> sine_coil_temperatures(const Design& design, const SettledSine& sine);

// The largest output at one frequency within the bounds: THD of the pressure at most
// thd_limit %, every coil with a thermal table at most coil_limit degC.
struct MaxOutput {
    double frequency = 0;
    std::optional<SettledSine> at;  // the loudest sine found within the bounds; none below the lowest voltage tried
    double coil_c = 0;              // the hottest coil there
    std::string limit;              // what stops it: thd, coil, unstable, or max_voltage
    std::optional<double> linear_max_spl_db;  // response's largest within its limits
    std::string linear_limit;
};
struct MaxOutputBounds {
    double thd_limit = 10, coil_limit = 150, max_voltage = 200;
};
// Doubles the voltage from 1 V (or halves it) until a bound is crossed, then halves the
// bracket on a logarithmic scale until its ends lie within 1 % of each other.
inline constexpr double lowest_search_voltage = 1.0 / 1024;
inline constexpr double search_ratio = 1.01;
std::vector<MaxOutput> max_output(const DesignCase& design, const std::vector<double>& frequencies,
                                  const MaxOutputBounds& bounds, int threads, Progress* progress);

}  // namespace lfsim
