// The lumped model of a design's network: the same kind of mass, damping and stiffness matrices
// as the run builds for a case record, from any chambers joined by the driver, ducts and
// passive radiators. A case record written as a design file gives the run's own numbers.
#pragma once

#include <string>
#include <vector>

#include "design/design_file.hpp"
#include "model/response_model.hpp"
#include "state/model_state.hpp"

namespace lfsim {

struct NetworkModel {
    // What the frequency-domain solve consumes. Mass 0 is the driver, then the ducts and the
    // radiators in the order of the file; a positive displacement moves the cone toward its front
    // and a duct's or radiator's air from `from` to `to`. area holds the area of every mass with a
    // side in the open, positive where a positive displacement moves air into the open.
    ResponseModel response;
    std::vector<std::string> mass_names;  // "driver", then each duct's and radiator's name
    // The weights of the velocity sum of steady, area over the driver's area: the masses of
    // area (or, with velocity_sum "all", every mass in its own positive direction).
    MassVector R{};
    double force = 1;  // N
    int bit = 10;
    std::vector<double> KS;  // each chamber's stiffness referred to the driver area, N/m
};

// The design must have been read (and so checked) by read_design.
NetworkModel network_model(const Design& design);

// The model as the model state the steady stages read: ND, K, M, C, R, b (with vvso 0, so that
// R alone chooses the masses of the velocity sum) and the time base of a sequence at the
// design's resolution bit.
Model network_state(const NetworkModel& model);

}  // namespace lfsim
