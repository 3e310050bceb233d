#include "app/command_line.hpp"

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "app/commands.hpp"
#include "app/interrupts.hpp"
#include "app/progress_line.hpp"
#include "app/run.hpp"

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

}  // namespace

ParseResult parse_command_line(const std::vector<std::string>& args) {
    ParseResult r;
    CommandLine& line = r.line;
    std::string subcommand_dir;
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
            line.directory = join_folder(line.directory, args[++i]);
        } else if (a.rfind("--directory=", 0) == 0) {
            line.directory = join_folder(line.directory, a.substr(12));
        } else if (a.size() > 2 && a.rfind("-C", 0) == 0 && a[2] != '-') {
            line.directory = join_folder(line.directory, a.substr(2));
        } else if (!a.empty() && a[0] == '-') {
            r.error = "unknown option '" + a + "'";
            return r;
        } else if (line.command == Command::run && (a == "plot" || a == "steady")) {
            line.command = a == "plot" ? Command::plot : Command::steady;
        } else if ((line.command == Command::plot || line.command == Command::steady) && !have_subcommand_dir) {
            subcommand_dir = a;
            have_subcommand_dir = true;
        } else {
            r.error = "unexpected argument '" + a + "'";
            return r;
        }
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
    case Command::plot: {
        InterruptWatch watch;
        return check_folder(line.directory) ? run_plot_command(line) : 1;
    }
    case Command::steady: {
        InterruptWatch watch;
        return check_folder(line.directory) ? run_steady_command(line) : 1;
    }
    case Command::run: break;
    }
    if (!check_folder(line.directory)) return 1;
    std::unique_ptr<ProgressLine> display = line.quiet ? nullptr : terminal_progress();
    RunFiles run;
    // Before the run starts any thread; ends before the display and the files go.
    InterruptWatch watch([&display, &run] {
        if (display) display->silence();
        // Interrupted at a prompt on the terminal: the message takes a line of its own.
        if (run.console.mid_line() && ::isatty(STDOUT_FILENO) && ::isatty(STDERR_FILENO))
            if (::write(STDERR_FILENO, "\n", 1) < 0) return;
    });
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
