// One design as a time run will step it: the driver's parameters, the model made ready to step
// at the output rate, the signal with the design's voltage where the options give none, and the
// number of output samples.
#pragma once

#include <string>

#include "design/design_inputs.hpp"
#include "simulate/simulate_options.hpp"
#include "transient/drive_signal.hpp"
#include "transient/voltage_model.hpp"

namespace lfsim {

struct SimulationPlan {
    DriverParameters driver;
    VoltageModel vm;
    SignalRequest signal;
    long long samples = 0;
};

// The plan of design d under options o; wav_path is where the signal's WAV file lies (its length
// is the run's when the options give none), the design's large-signal terms in the step. Fails
// for a design without a voice coil, or whose model is out of scale.
Status plan_simulation(const DesignCase& d, const SimulateOptions& o, const std::string& wav_path, SimulationPlan& p);

}  // namespace lfsim
