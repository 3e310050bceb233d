// A design as the large-signal commands step it: its own file, or a copy whose voice coils are
// held at given temperatures (their resistance raised as copper's is, the thermal tables left
// out, so that nothing heats during the run).
#pragma once

#include <optional>
#include <vector>

#include "design/design_inputs.hpp"
#include "transient/voltage_model.hpp"

namespace lfsim {

struct TimeDesign {
    Design design;
    NetworkModel model;
    DriverParameters driver;  // the first driver's, as response takes it
};

// The design as its file gives it.
TimeDesign file_design(const DesignCase& d);

// The design with each driver that has a thermal table held at held_c[k] degC (a driver
// without one keeps its re); Bl stays what the cold coil gives (from qes at the file's re).
TimeDesign held_design(const DesignCase& d, const std::vector<double>& held_c);

// The temperatures at which the coils sit before anything heats them: each thermal table's
// ambient (t0 for a driver without one, where the file's re holds).
std::vector<double> ambient_temperatures(const Design& design);

// The model ready to step at `rate`.
VoltageModel time_model(const TimeDesign& t, double rate);

// The loop that carries each driver's current, in the order of the drivers.
std::vector<int> driver_loops(const VoltageModel& vm, int drivers);

}  // namespace lfsim
