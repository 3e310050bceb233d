// The command line: with no arguments lfsim runs the working folder, the dialogue on standard
// input; every option and command is added around that run and changes none of its bytes
// unless it says so (--stored-step, --signal, --frequency).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "io/folder_lock.hpp"
#include "state/model_state.hpp"

namespace lfsim {

enum class Command { run, help, version, plot, steady, response, convert, driver, drivers, duct, optimise, simulate, new_design, box,
                     distortion, compression, maxspl, sweep, page, serve };

// The frequencies of lfsim response: from*2^(k/per_octave) up to the last not above to.
struct ResponseRange {
    double from_hz = lowest_sequence_frequency;
    double to_hz = top_frequency;
    int per_octave = 48;
};

struct CommandLine {
    Command command = Command::run;
    std::string directory = ".";  // -C DIR, or the DIR of a subcommand
    bool quiet = false;           // no progress display
    bool wait = false;            // --wait: wait for another command writing in the folder
    bool stored_step = false;     // sequence simulations step with the step read back, as in 0.1
    int signal = -1;              // --signal: the menu answer 0..3, -1 when the console gives it
    // The console answers given as options (--signal, --frequency), one per line in the order
    // the dialogue asks them: read before standard input, as if typed first.
    std::string answers;
    ResponseRange response;       // --from, --to, --per-octave of the response command
    // Design files (arguments ending in .toml) of steady, response and plot, relative to directory.
    std::vector<std::string> designs;
    // The arguments after the name of a design helper (driver, duct, optimise) or of simulate,
    // which parses them.
    std::vector<std::string> helper_args;
};

struct ParseResult {
    CommandLine line;
    std::string error;  // empty when the arguments were understood
};

ParseResult parse_command_line(const std::vector<std::string>& args);

// Bounds of the response command's frequencies: a table of a million rows is the most a
// designer can mean.
inline constexpr int max_per_octave = 10000;
inline constexpr int max_response_points = 1000000;

// Threads for the analyses: the LFSIM_THREADS setting when it is a whole number from 1 on
// (at most max_threads), otherwise one worker per core beside the run's own thread.
inline constexpr int max_threads = 256;
int thread_count(const char* setting, unsigned cores);
// The cores this thread may run on, as nproc counts them: under taskset or a container's cpuset
// that is fewer than the machine has. 0 when the system says neither.
unsigned usable_cores();

// folder taken relative to base, as make -C does.
std::string join_folder(const std::string& base, const std::string& folder);
// Whether the folder a command works in exists and is a folder; if not, says so on standard
// error. Checked before anything is read or written in it.
bool check_folder(const std::string& folder);
// Takes the folder for a command that writes in it (io/folder_lock.hpp): held by another
// process, says so on standard error and returns false, or with wait says that it waits and
// returns once the folder is free.
bool take_folder(FolderLock& lock, const std::string& folder, bool wait);

}  // namespace lfsim
