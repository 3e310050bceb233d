// lfsim driver [DIR]: a driver from its data sheet (or a driver database): the whole
// Thiele-Small set on standard output, and driver_parameters.txt and drive.toml for DIR.
#pragma once

#include "cli/command_line.hpp"

namespace lfsim {

// Returns the exit status.
int run_driver_command(const CommandLine& line);

}  // namespace lfsim
