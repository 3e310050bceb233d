#pragma once

#include "run/run_files.hpp"
#include "state/model_state.hpp"

namespace lfsim {

// Converts the chamber volumes to m^3, forms the area ratios and duct masses, and the vectors
// MP = 2M + delta*C and MM = 2M - delta*C of the central-difference scheme.
// Fails when a negative duct damping outweighs a duct's air mass at the time step (MP <= 0).
Status build_vectors(ModelState& s, RunFiles& run);

}  // namespace lfsim
