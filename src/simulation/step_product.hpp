// One row of the step matrix Q times the current displacements, the inner product of every
// time step.
#pragma once

#include <cmath>

#include "state/model_state.hpp"

namespace lfsim {

// Q is mostly zeros (each duct mass couples to at most its chamber's masses). The running sum
// starts at +0, and adding +-0 to a sum that started at +0 never changes it (+0 + -0 is +0), so
// skipping exact zero coefficients leaves the sum bit-identical. A zero times an infinite or
// nan displacement is nan, not zero, so such a term is kept.
inline double row_times_state(const std::array<double, max_masses>& q, const MassVector& xc, int ND) {
    double sum = 0;
    for (int j = 0; j < ND; ++j)
        if (q[j] != 0 || !std::isfinite(xc[j])) sum = sum + q[j] * xc[j];
    return sum;
}

}  // namespace lfsim
