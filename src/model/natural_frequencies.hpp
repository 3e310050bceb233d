#pragma once

#include <vector>

#include "state/model_state.hpp"

namespace lfsim {

// Natural angular frequencies [rad/s] of the undamped model of the current case: the square
// roots of the generalised eigenvalues of K against diag(M), in increasing order, exactly 0 for
// a mode that meets no stiffness. Needs K and M of the case (after build_matrices).
std::vector<double> natural_angular_frequencies(const Model& s);

// The explicit central-difference step is stable while delta * omega_max < 2.
double highest_angular_frequency(const Model& s);

}  // namespace lfsim
