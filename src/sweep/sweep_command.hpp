// lfsim sweep SWEEP.toml [--task-index I --task-count N] | lfsim sweep --merge FILES...|FOLDER:
// every design of a sweep file summarised as one row of sweep_NAME.csv, over every core, or
// one interleaved share of them in a file of its own, and the shares joined into the table one
// run writes.
#pragma once

#include <memory>

#include "cli/command_line.hpp"
#include "io/file_system.hpp"

namespace lfsim {

int run_sweep_command(const CommandLine& line);
int run_sweep_command(const CommandLine& line, const std::shared_ptr<FileSystem>& files);

}  // namespace lfsim
