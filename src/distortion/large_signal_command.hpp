// lfsim distortion, compression and maxspl: design files driven by sines to their steady
// state, each frequency on a thread of its own, and their tables written beside them.
#pragma once

#include <memory>

#include "cli/command_line.hpp"
#include "distortion/large_signal_options.hpp"
#include "io/file_system.hpp"

namespace lfsim {

int run_large_signal_command(LargeSignalCommand command, const CommandLine& line);
int run_large_signal_command(LargeSignalCommand command, const CommandLine& line,
                             const std::shared_ptr<FileSystem>& files);

}  // namespace lfsim
