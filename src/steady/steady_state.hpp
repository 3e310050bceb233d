// The exact steady state of the lumped model under a sine on the driver, and what the
// single-bin analysis of one second of it gives.
#pragma once

#include <complex>

#include "state/model_state.hpp"

namespace lfsim {

// Complex amplitude S of the velocity sum under the force b*sin(omega*t) on the driver, so that
// sumv(t) = Im(S*e^(i*omega*t)): solves (K - omega^2*diag(M) + i*omega*diag(C))*X = b*e0 and sums
// R[j]*i*omega*X[j] over the masses the recursion sums (the driver and masses vvso+1..ND-1).
// Needs K, M, C, R of the case and the vvso it runs with (as the case pipeline leaves them).
std::complex<double> steady_velocity_sum(const Model& s, double omega);

// Sets frequenza, dftr, dfti, phase, dftp and dftl as point_dft would for a perfectly steady
// response at the whole frequency f over a one-second window.
void steady_bin(const Model& m, ModelData& d, int f);

}  // namespace lfsim
