// The commands beside the run; each returns the exit status.
#pragma once

#include "app/command_line.hpp"

namespace lfsim {

int print_help();
int print_version();
int run_plot_command(const CommandLine& line);
int run_steady_command(const CommandLine& line);
int run_response_command(const CommandLine& line);
int run_convert_command(const CommandLine& line);
int run_driver_command(const CommandLine& line);
int run_duct_command(const CommandLine& line);
int run_optimise_command(const CommandLine& line);

}  // namespace lfsim
