// lfsim driver [DIR]: a driver from its data sheet (or a driver database): the whole
// Thiele-Small set on standard output, and driver_parameters.txt and drive.toml for DIR.
#pragma once

#include <string>

#include "cli/command_line.hpp"
#include "design/design_writer.hpp"
#include "driver/thiele_small.hpp"

namespace lfsim {

// The [driver] of a design file for the derived set, in the file's units; source says where the
// values come from ("from its data sheet", "Acme W8 of db.xml").
DriverDesign driver_design(const ThieleSmall& t, const std::string& source);

// Returns the exit status.
int run_driver_command(const CommandLine& line);

}  // namespace lfsim
