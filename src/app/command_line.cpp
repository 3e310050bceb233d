#include "app/command_line.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app/commands.hpp"
#include "app/run.hpp"

namespace lfsim {

ParseResult parse_command_line(const std::vector<std::string>& args) {
    ParseResult r;
    CommandLine& line = r.line;
    bool have_subcommand_dir = false;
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
            line.directory = args[++i];
        } else if (a.rfind("--directory=", 0) == 0) {
            line.directory = a.substr(12);
        } else if (a.size() > 2 && a.rfind("-C", 0) == 0 && a[2] != '-') {
            line.directory = a.substr(2);
        } else if (!a.empty() && a[0] == '-') {
            r.error = "unknown option '" + a + "'";
            return r;
        } else if (line.command == Command::run && (a == "plot" || a == "steady")) {
            line.command = a == "plot" ? Command::plot : Command::steady;
        } else if ((line.command == Command::plot || line.command == Command::steady) && !have_subcommand_dir) {
            line.directory = a;
            have_subcommand_dir = true;
        } else {
            r.error = "unexpected argument '" + a + "'";
            return r;
        }
    }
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
    return cores > static_cast<unsigned>(max_threads) ? max_threads : static_cast<int>(cores);
}

int run_command(const CommandLine& line) {
    switch (line.command) {
    case Command::help: return print_help();
    case Command::version: return print_version();
    case Command::plot: return run_plot_command(line);
    case Command::steady: return run_steady_command(line);
    case Command::run: break;
    }
    RunFiles run;
    run.folder = line.directory;
    run.settings.exact_step = line.exact_step;
    run.settings.threads = thread_count(std::getenv("LFSIM_THREADS"), std::thread::hardware_concurrency());
    attach_console(run, stdin, STDOUT_FILENO, STDERR_FILENO);
    return run_in_folder(run);
}

}  // namespace lfsim
