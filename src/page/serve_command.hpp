// lfsim serve [DIR] [--port N]: the design page over HTTP on this machine alone (127.0.0.1),
// with the design files of DIR in it, read again on every request. A build without the page
// (LFSIM_WEB off) says how to get one.
#pragma once

#include <string>
#include <vector>

#include "cli/command_line.hpp"
#include "page/page_command.hpp"

namespace lfsim {

// The design files of folder (names ending in .toml, in the order of their names) that read as
// designs; each that does not is a warning in skipped.
std::vector<PageDesign> folder_designs(const std::string& folder, std::vector<std::string>& skipped);

// Returns the exit status; it serves until interrupted.
int run_serve_command(const CommandLine& line);

}  // namespace lfsim
