// A driver's whole Thiele-Small set in the units of a design file's [driver] table.
#pragma once

#include <string>

#include "design/design_writer.hpp"
#include "driver/thiele_small.hpp"

namespace lfsim {

// source says where the set comes from ("Acme W8 of db.xml", "from its data sheet").
DriverDesign driver_design_of(const ThieleSmall& t, const std::string& source);

}  // namespace lfsim
