#include "cli/command_line.hpp"

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "io/nearest_name.hpp"
#include "io/number_format.hpp"
#include "io/text_reader.hpp"

namespace lfsim {

// As make -C does: each folder is taken relative to the one named before it.
std::string join_folder(const std::string& base, const std::string& folder) {
    if (folder.empty() || folder[0] == '/' || base == ".") return folder;
    return base + "/" + folder;
}

// The folder a command works in must exist before anything is read or written in it.
bool check_folder(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
        std::fprintf(stderr, "lfsim: %s: cannot work in this folder: %s\n", folder.c_str(), std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "lfsim: %s: is not a folder\n", folder.c_str());
        return false;
    }
    return true;
}

bool take_folder(FolderLock& lock, const std::string& folder, bool wait) {
    Status taken = lock.take(folder, wait, [](long pid, const std::string& shown) {
        std::fprintf(stderr, "lfsim: %s: waiting for lfsim (pid %ld), which is writing in this folder\n",
                     shown.c_str(), pid);
    });
    if (taken.ok()) return true;
    std::fprintf(stderr, "lfsim: %s: %s\n", taken.failure().subject.c_str(), taken.failure().what.c_str());
    return false;
}

namespace {

const std::vector<std::string_view> commands{"plot",     "steady",   "response", "convert", "driver", "drivers",
                                             "duct",     "optimise", "simulate", "new",     "box",
                                             "distortion", "compression", "maxspl", "sweep",
                                             "page",     "serve"};
const std::vector<std::string_view> long_options{"--directory", "--stored-step", "--exact-step", "--signal",
                                                 "--frequency",  "--from",        "--to",         "--per-octave",
                                                 "--quiet",      "--wait",        "--help",
                                                 "--version"};
// The menu's options in the order of their numbers.
const std::vector<std::string_view> signal_names{"sine", "sweep", "noise", "sequence"};

std::string_view command_name(Command c) {
    switch (c) {
    case Command::plot: return "plot";
    case Command::steady: return "steady";
    case Command::response: return "response";
    case Command::convert: return "convert";
    case Command::driver: return "driver";
    case Command::drivers: return "drivers";
    case Command::duct: return "duct";
    case Command::new_design: return "new";
    case Command::box: return "box";
    case Command::optimise: return "optimise";
    case Command::simulate: return "simulate";
    case Command::distortion: return "distortion";
    case Command::compression: return "compression";
    case Command::maxspl: return "maxspl";
    case Command::sweep: return "sweep";
    case Command::page: return "page";
    case Command::serve: return "serve";
    default: return "lfsim";
    }
}

std::string did_you_mean(std::string_view word, const std::vector<std::string_view>& candidates) {
    std::string near(nearest_slip(word, candidates));
    return near.empty() ? "" : "; did you mean '" + near + "'?";
}

// The value of an option given as "--name VALUE" or "--name=VALUE"; false when a is not this
// option. At the end of the arguments the value is missing and error says so.
bool option_value(const std::vector<std::string>& args, size_t& i, const std::string& name, const char* needs,
                  std::string& value, std::string& error) {
    const std::string& a = args[i];
    if (a.rfind(name + "=", 0) == 0) {
        value = a.substr(name.size() + 1);
        return true;
    }
    if (a != name) return false;
    if (i + 1 >= args.size()) error = "option '" + name + "' needs " + needs;
    else value = args[++i];
    return true;
}

// The menu answer of --signal: a name or the number the menu shows; -1 if it is neither.
int signal_number(const std::string& value) {
    for (size_t k = 0; k < signal_names.size(); ++k)
        if (value == signal_names[k] || value == std::to_string(k)) return static_cast<int>(k);
    return -1;
}

// The dialogue's own reading of a number: a frequency typed at the prompt reads as exactly this.
bool reads_as_one_number(const std::string& text) {
    TextReader reader("frequency", text);
    return reader.read_real().ok() && reader.at_end();
}

// --from HZ, --to HZ and --per-octave N, also as --from=HZ: 1 or 2 when args[i] is one of them
// (the arguments it took, i moved past them), -1 with error set when its value is wrong, 0 for
// any other argument.
int parse_response_option(const std::vector<std::string>& args, size_t& i, ResponseRange& range, std::string& error) {
    const std::string& a = args[i];
    const std::string name = a.substr(0, a.find('='));
    const bool frequency = name == "--from" || name == "--to";
    if (!frequency && name != "--per-octave") return 0;
    std::string value;
    int taken = 1;
    if (name.size() < a.size()) {
        value = a.substr(name.size() + 1);
    } else if (i + 1 < args.size()) {
        value = args[++i];
        taken = 2;
    } else {
        error = "option '" + name + "' needs " + (frequency ? "a frequency in Hz" : "a number of points per octave");
        return -1;
    }
    const char* begin = value.data();
    const char* end = begin + value.size();
    if (frequency) {
        double hz = 0;
        auto [ptr, ec] = std::from_chars(begin, end, hz);
        if (ec != std::errc() || ptr != end || !std::isfinite(hz) || !(hz > 0)) {
            error = "option '" + name + "' needs a frequency above 0 in Hz, found '" + value + "' (for example " +
                    name + " " + std::to_string(name == "--from" ? lowest_sequence_frequency : top_frequency) + ")";
            return -1;
        }
        (name == "--from" ? range.from_hz : range.to_hz) = hz;
    } else {
        int n = 0;
        auto [ptr, ec] = std::from_chars(begin, end, n);
        if (ec != std::errc() || ptr != end || n < 1 || n > max_per_octave) {
            error = "option '--per-octave' needs a whole number from 1 to " + std::to_string(max_per_octave) +
                    ", found '" + value + "' (for example --per-octave 48)";
            return -1;
        }
        range.per_octave = n;
    }
    return taken;
}

// An argument naming a design file rather than a folder.
bool is_design_file(const std::string& a) {
    const std::string suffix = ".toml";
    return a.size() > suffix.size() && a.compare(a.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string check_response_range(const ResponseRange& r) {
    if (r.to_hz < r.from_hz)
        return "--to " + significant_text(r.to_hz, 6) + " Hz is below --from " + significant_text(r.from_hz, 6) +
               " Hz; give a range that rises";
    const double points = std::floor(std::log2(r.to_hz / r.from_hz) * r.per_octave) + 1;
    if (points > max_response_points)
        return "--from " + significant_text(r.from_hz, 6) + " to " + significant_text(r.to_hz, 6) + " Hz at " +
               std::to_string(r.per_octave) + " per octave gives " + significant_text(points, 6) +
               " frequencies; at most " + std::to_string(max_response_points) +
               " fit: take fewer per octave or a narrower range";
    return {};
}

}  // namespace

ParseResult parse_command_line(const std::vector<std::string>& args) {
    ParseResult r;
    CommandLine& line = r.line;
    std::string subcommand_dir;
    bool have_subcommand_dir = false;
    bool exact_step = false;
    std::string frequency;
    bool have_signal = false, have_frequency = false;
    std::string response_option;  // the last --from, --to or --per-octave given
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string value;
        if (a == "-h" || a == "--help") {
            line.command = Command::help;
        } else if (a == "-V" || a == "--version") {
            line.command = Command::version;
        } else if (a == "-q" || a == "--quiet") {
            line.quiet = true;
        } else if (a == "--wait") {
            line.wait = true;
        } else if (a == "--stored-step") {
            line.stored_step = true;
        } else if (a == "--exact-step") {
            exact_step = true;  // the default since the stored step became an option of its own
        } else if (option_value(args, i, "--signal", "one of sine, sweep, noise, sequence (or 0 to 3)", value,
                                r.error)) {
            if (!r.error.empty()) return r;
            line.signal = signal_number(value);
            if (line.signal < 0) {
                r.error = "option '--signal' takes sine, sweep, noise or sequence (or 0, 1, 2, 3), not '" + value +
                          "'" + did_you_mean(value, signal_names);
                return r;
            }
            have_signal = true;
        } else if (option_value(args, i, "--frequency", "a frequency in Hz", value, r.error)) {
            if (!r.error.empty()) return r;
            if (!reads_as_one_number(value)) {
                r.error = "option '--frequency' takes a frequency in Hz as one number, such as 60 or 62.5, not '" +
                          value + "'";
                return r;
            }
            frequency = value;
            have_frequency = true;
        } else if (a == "-C" || a == "--directory") {
            if (i + 1 >= args.size()) {
                r.error = "option '" + a + "' needs a folder";
                return r;
            }
            line.directory = join_folder(line.directory, args[++i]);
        } else if (a.rfind("--directory=", 0) == 0) {
            line.directory = join_folder(line.directory, a.substr(12));
        } else if (a.size() > 2 && a.rfind("-C", 0) == 0 && a[2] != '-') {
            line.directory = join_folder(line.directory, a.substr(2));
        } else if (int taken = parse_response_option(args, i, line.response, r.error); taken != 0) {
            if (taken < 0) return r;
            response_option = a.substr(0, a.find('='));
        } else if (!a.empty() && a[0] == '-') {
            r.error = "unknown option '" + a + "'" + did_you_mean(a.substr(0, a.find('=')), long_options);
            return r;
        } else if (line.command == Command::run && (a == "driver" || a == "drivers" || a == "duct" || a == "optimise" ||
                                                    a == "simulate" || a == "new" || a == "box" ||
                                                    a == "distortion" || a == "compression" || a == "maxspl" || a == "sweep" ||
                                                    a == "page" || a == "serve")) {
            // A design helper, and simulate, parse their own options.
            line.command = a == "driver"     ? Command::driver
                           : a == "drivers"  ? Command::drivers
                           : a == "duct"     ? Command::duct
                           : a == "simulate" ? Command::simulate
                           : a == "new"      ? Command::new_design
                           : a == "box"      ? Command::box
                           : a == "distortion"  ? Command::distortion
                           : a == "compression" ? Command::compression
                           : a == "maxspl"      ? Command::maxspl
                           : a == "sweep"       ? Command::sweep
                           : a == "page"        ? Command::page
                           : a == "serve"       ? Command::serve
                                             : Command::optimise;
            line.helper_args.assign(args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        } else if (line.command == Command::run &&
                   (a == "plot" || a == "steady" || a == "response" || a == "convert")) {
            line.command = a == "plot"     ? Command::plot
                           : a == "steady" ? Command::steady
                           : a == "convert" ? Command::convert
                                            : Command::response;
        } else if ((line.command == Command::plot || line.command == Command::steady ||
                    line.command == Command::response) &&
                   is_design_file(a)) {
            if (have_subcommand_dir) {
                r.error = "'" + subcommand_dir + "' is a folder and '" + a +
                          "' a design file: give either one folder or design files";
                return r;
            }
            line.designs.push_back(a);
        } else if ((line.command == Command::plot || line.command == Command::steady ||
                    line.command == Command::response || line.command == Command::convert) &&
                   !have_subcommand_dir && line.designs.empty()) {
            subcommand_dir = a;
            have_subcommand_dir = true;
        } else if (line.command == Command::run && !have_subcommand_dir) {
            std::string near(nearest_slip(a, commands));
            r.error = "unknown command '" + a + "'" +
                      (near.empty() ? "; the commands are plot, steady, response, convert, driver, drivers, duct, optimise, simulate, new, box, "
                                      "distortion, compression, maxspl, sweep, page and serve, and a "
                                      "run takes no argument: name its folder with -C DIR"
                                    : "; did you mean '" + near + "'?");
            return r;
        } else {
            r.error = "unexpected argument '" + a + "'";
            return r;
        }
    }
    if (exact_step && line.stored_step) {
        r.error = "options '--stored-step' and '--exact-step' contradict each other; the exact step is the default, "
                  "so give '--stored-step' alone to step as lfsim 0.1 did";
        return r;
    }
    if ((have_signal || have_frequency) && line.command != Command::run && line.command != Command::help &&
        line.command != Command::version) {
        r.error = std::string("option '") + (have_signal ? "--signal" : "--frequency") +
                  "' answers the dialogue of a run, and '" + std::string(command_name(line.command)) +
                  "' asks nothing; leave it out";
        return r;
    }
    if (have_frequency && !have_signal) {
        r.error = "option '--frequency' answers the frequency question of a sine or a sweep; give '--signal sine' "
                  "or '--signal sweep' with it";
        return r;
    }
    if (have_frequency && line.signal >= 2) {
        r.error = "option '--frequency' answers the frequency question of a sine or a sweep, and '--signal " +
                  std::string(signal_names[static_cast<size_t>(line.signal)]) + "' asks none; leave it out";
        return r;
    }
    if (have_signal) line.answers = std::to_string(line.signal) + "\n";
    if (have_frequency) line.answers += frequency + "\n";
    // plot draws design files from the response it computes over the same range.
    const bool ranged = line.command == Command::response || (line.command == Command::plot && !line.designs.empty());
    if (!response_option.empty() && !ranged && line.command != Command::help && line.command != Command::version) {
        r.error = "option '" + response_option + "' belongs to the response command: lfsim response " + response_option +
                  " ...";
        return r;
    }
    if (ranged) {
        r.error = check_response_range(line.response);
        if (!r.error.empty()) return r;
    }
    if (have_subcommand_dir) line.directory = join_folder(line.directory, subcommand_dir);
    if (line.directory.empty()) r.error = "the folder name is empty";
    return r;
}

int thread_count(const char* setting, unsigned cores) {
    if (setting && *setting) {
        char* end = nullptr;
        errno = 0;
        long n = std::strtol(setting, &end, 10);
        if (errno == 0 && *end == '\0' && n >= 1) return n > max_threads ? max_threads : static_cast<int>(n);
    }
    if (cores == 0) return 1;  // the machine does not say
    // The run's own thread mostly hands out work and writes the results in order, so by default
    // every core gets a worker beside it: cores + 1 threads.
    return cores >= static_cast<unsigned>(max_threads) ? max_threads : static_cast<int>(cores) + 1;
}

unsigned usable_cores() {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        const int count = CPU_COUNT(&allowed);
        if (count > 0) return static_cast<unsigned>(count);
    }
    return std::thread::hardware_concurrency();
}

}  // namespace lfsim
