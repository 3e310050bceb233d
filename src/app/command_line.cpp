#include "app/command_line.hpp"

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "app/commands.hpp"
#include "app/progress_line.hpp"
#include "app/run.hpp"
#include "io/number_format.hpp"

namespace lfsim {

namespace {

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
                    name + " " + (name == "--from" ? "10" : "400") + ")";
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
    std::string response_option;  // the last --from, --to or --per-octave given
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-h" || a == "--help") {
            line.command = Command::help;
        } else if (a == "-V" || a == "--version") {
            line.command = Command::version;
        } else if (a == "-q" || a == "--quiet") {
            line.quiet = true;
        } else if (a == "--exact-step") {
            line.exact_step = true;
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
            r.error = "unknown option '" + a + "'";
            return r;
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
        } else {
            r.error = "unexpected argument '" + a + "'";
            return r;
        }
    }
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

int run_command(const CommandLine& line) {
    switch (line.command) {
    case Command::help: return print_help();
    case Command::version: return print_version();
    case Command::plot: return check_folder(line.directory) ? run_plot_command(line) : 1;
    case Command::steady: return check_folder(line.directory) ? run_steady_command(line) : 1;
    case Command::response: return check_folder(line.directory) ? run_response_command(line) : 1;
    case Command::convert: return check_folder(line.directory) ? run_convert_command(line) : 1;
    case Command::run: break;
    }
    if (!check_folder(line.directory)) return 1;
    std::unique_ptr<ProgressLine> display = line.quiet ? nullptr : terminal_progress();
    RunFiles run;
    run.folder = line.directory;
    run.settings.exact_step = line.exact_step;
    run.settings.threads = thread_count(std::getenv("LFSIM_THREADS"), usable_cores());
    attach_console(run, stdin, STDOUT_FILENO, STDERR_FILENO);
    if (display) {
        run.progress = display.get();
        run.console.before_write([&display] { display->clear(); });
        run.diagnostics.before_write([&display] { display->clear(); });
    }
    return run_in_folder(run);
}

}  // namespace lfsim
