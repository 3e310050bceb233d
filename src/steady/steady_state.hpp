// The exact steady state of the lumped model under a sine on the driver, and what the
// single-bin analysis of one second of it gives.
#pragma once

#include <complex>
#include <vector>

#include <Eigen/Dense>

#include "state/model_state.hpp"

namespace lfsim {

// The harmonic response of the first nd masses of a model to a force of amplitude `force` on
// mass 0 at angular frequency omega: X solves D*X = force*e0 with the dynamic stiffness
// D = K - omega^2*diag(M) + i*omega*diag(C), by Eigen's LU with partial pivoting. With
// `derivative`, dX = dX/domega = -D^-1*(dD/domega)*X from the same factors, where
// dD/domega = -2*omega*diag(M) + i*diag(C); otherwise dX is empty.
struct HarmonicResponse {
    Eigen::VectorXcd X;
    Eigen::VectorXcd dX;
};
HarmonicResponse harmonic_response(int nd, const MassMatrix& K, const MassVector& M, const MassVector& C,
                                   double omega, double force, bool derivative = false);

// Complex displacement amplitudes X of every mass under the force b*sin(omega*t) on the driver,
// x_i(t) = Im(X_i*e^(i*omega*t)). Needs K, M and C of the case (after build_matrices).
std::vector<std::complex<double>> steady_displacements(const ModelState& s, double omega);

// Complex amplitude S of the velocity sum under the force b*sin(omega*t) on the driver, so that
// sumv(t) = Im(S*e^(i*omega*t)): solves (K - omega^2*diag(M) + i*omega*diag(C))*X = b*e0 and sums
// R[j]*i*omega*X[j] over the masses the recursion sums (the driver and masses vvso+1..ND-1).
// Needs K, M, C, R of the case (after build_matrices) and the vvso the case runs with.
std::complex<double> steady_velocity_sum(const ModelState& s, double omega);

// Sets frequenza, dftr, dfti, phase, dftp and dftl as point_dft would for a perfectly steady
// response at the whole frequency f over a one-second window.
void steady_bin(ModelState& s, int f);

}  // namespace lfsim
