// lfsim: low-frequency response of a driver working into chambers joined by ducts.
#include <fcntl.h>
#include <malloc.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "app/run_folder.hpp"
#include "box/box_command.hpp"
#include "cli/command_line.hpp"
#include "cli/help.hpp"
#include "cli/interrupts.hpp"
#include "convert/convert_command.hpp"
#include "distortion/large_signal_command.hpp"
#include "driver/driver_command.hpp"
#include "driver/drivers_command.hpp"
#include "duct/duct_command.hpp"
#include "new/new_command.hpp"
#include "optimise/optimise_command.hpp"
#include "page/page_command.hpp"
#include "page/serve_command.hpp"
#include "sweep/sweep_command.hpp"
#include "plot/plot_command.hpp"
#include "response/response_command.hpp"
#include "simulate/simulate_command.hpp"
#include "steady/steady_command.hpp"

namespace {

// A standard stream that the caller closed would be the descriptor of the next file opened, and
// the console text would land in a result file. A read-only placeholder keeps its place: reads
// see the end of the input, and writes fail and are reported.
void hold_closed_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) (void)::open("/dev/null", O_RDONLY);
}

// Every simulation of a sequence takes buffers of some hundred KiB and gives them back when it
// ends, hundreds of times a case, on every thread that runs a case. By default the C library
// returns such memory to the system at once and the next simulation faults its pages in again,
// which costs more system time than the simulation's own text; kept, it is used again. What
// the run holds at its peak stays the same.
void keep_freed_memory() {
    (void)mallopt(M_MMAP_THRESHOLD, 32 << 20);
    (void)mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

// A command that works in a folder: interrupts are watched while it runs, the folder must
// exist before anything is read or written in it, and it writes there alone: a second command
// that would write in the same folder stops, or with --wait waits (a run, plot, steady,
// response and convert all write there).
int in_folder(const lfsim::CommandLine& line, int (*command)(const lfsim::CommandLine&)) {
    lfsim::InterruptWatch watch;
    lfsim::FolderLock lock;
    return lfsim::check_folder(line.directory) && lfsim::take_folder(lock, line.directory, line.wait) ? command(line)
                                                                                                      : 1;
}

template <lfsim::LargeSignalCommand command>
int large_signal(const lfsim::CommandLine& line) {
    return lfsim::run_large_signal_command(command, line);
}

// Runs what the command line asks for; returns the exit status.
int run_command(const lfsim::CommandLine& line) {
    using lfsim::Command;
    switch (line.command) {
    case Command::help: return lfsim::print_help();
    case Command::version: return lfsim::print_version();
    case Command::plot: return in_folder(line, lfsim::run_plot_command);
    case Command::steady: return in_folder(line, lfsim::run_steady_command);
    case Command::response: return in_folder(line, lfsim::run_response_command);
    case Command::convert: return in_folder(line, lfsim::run_convert_command);
    case Command::driver: {
        lfsim::InterruptWatch watch;
        return lfsim::run_driver_command(line);
    }
    case Command::drivers: return lfsim::run_drivers_command(line);
    case Command::duct: return lfsim::run_duct_command(line);
    case Command::new_design: return lfsim::run_new_command(line);
    case Command::box: return lfsim::run_box_command(line);
    case Command::page: return lfsim::run_page_command(line);
    case Command::serve: return lfsim::run_serve_command(line);
    case Command::optimise: return lfsim::run_optimise_command(line);  // its watch clears its progress line
    case Command::simulate: return in_folder(line, lfsim::run_simulate_command);
    case Command::distortion: return in_folder(line, large_signal<lfsim::LargeSignalCommand::distortion>);
    case Command::compression: return in_folder(line, large_signal<lfsim::LargeSignalCommand::compression>);
    case Command::maxspl: return in_folder(line, large_signal<lfsim::LargeSignalCommand::maxspl>);
    case Command::sweep: return lfsim::run_sweep_command(line);  // its watch clears its progress line
    case Command::run: break;
    }
    // The run watches interrupts itself, with the progress line and the console it clears.
    lfsim::FolderLock lock;
    return lfsim::check_folder(line.directory) && lfsim::take_folder(lock, line.directory, line.wait)
               ? lfsim::run_the_folder(line)
               : 1;
}

}  // namespace

int main(int argc, char** argv) {
    hold_closed_standard_streams();
    keep_freed_memory();
    lfsim::ParseResult parsed = lfsim::parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "lfsim: %s\nTry 'lfsim --help' for more information.\n", parsed.error.c_str());
        return 2;
    }
    return run_command(parsed.line);
}
