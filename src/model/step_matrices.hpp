#pragma once

#include "run/run_files.hpp"
#include "state/model_state.hpp"

namespace lfsim {

// Assembles the chamber stiffnesses, the standard and actual stiffness matrices and the step
// matrix Q, and puts the case at rest.
void build_matrices(ModelState& s, RunFiles& run);

}  // namespace lfsim
