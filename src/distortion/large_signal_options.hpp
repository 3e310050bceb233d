// The command lines of lfsim distortion, compression and maxspl: the design files, the
// frequencies, and each command's voltages and bounds.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lfsim {

enum class LargeSignalCommand { distortion, compression, maxspl };

struct LargeSignalOptions {
    LargeSignalCommand command = LargeSignalCommand::distortion;
    std::vector<std::string> designs;  // relative to the working folder
    double from = 20, to = 200;        // Hz
    int per_octave = 12;
    std::optional<double> voltage;     // distortion: V rms; default the design's [drive] voltage
    std::vector<double> voltages;      // compression: V rms, in the order given
    double noise_seconds = 60;         // compression: the pink noise that heats the coil
    double thd_limit = 10;             // maxspl: %
    double coil_limit = 150;           // maxspl: degC, for a driver with a thermal table
    double max_voltage = 200;          // maxspl: the search's ceiling, V rms
    bool quiet = false, wait = false, help = false;
};

const char* command_word(LargeSignalCommand c);

// Parses the arguments after the command's name; false with error set (a usage error).
bool parse_large_signal_args(LargeSignalCommand command, const std::vector<std::string>& args,
                             LargeSignalOptions& options, std::string& error);

}  // namespace lfsim
