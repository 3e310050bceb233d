#include "steady/steady_state.hpp"

#include "spectrum/fourier.hpp"

namespace lfsim {

HarmonicResponse harmonic_response(int nd, const MassMatrix& K, const MassVector& M, const MassVector& C,
                                   double omega, double force, bool derivative) {
    using complex = std::complex<double>;
    Eigen::MatrixXcd D(nd, nd);
    for (int i = 0; i < nd; ++i)
        for (int j = 0; j < nd; ++j) D(i, j) = K[i][j];
    for (int i = 0; i < nd; ++i) D(i, i) += complex(-omega * omega * M[i], omega * C[i]);
    Eigen::PartialPivLU<Eigen::MatrixXcd> lu = D.partialPivLu();
    Eigen::VectorXcd f = Eigen::VectorXcd::Zero(nd);
    f(0) = force;
    HarmonicResponse r;
    r.X = lu.solve(f);
    if (derivative) {
        // D*X = f with f constant: D*dX = -(dD/domega)*X, and dD/domega is diagonal.
        Eigen::VectorXcd rhs(nd);
        for (int i = 0; i < nd; ++i) rhs(i) = -complex(-2 * omega * M[i], C[i]) * r.X(i);
        r.dX = lu.solve(rhs);
    }
    return r;
}

std::vector<std::complex<double>> steady_displacements(const ModelState& s, double omega) {
    Eigen::VectorXcd X = harmonic_response(s.ND, s.K, s.M, s.C, omega, s.b).X;
    return std::vector<std::complex<double>>(X.data(), X.data() + s.ND);
}

std::complex<double> steady_velocity_sum(const ModelState& s, double omega) {
    using complex = std::complex<double>;
    Eigen::VectorXcd X = harmonic_response(s.ND, s.K, s.M, s.C, omega, s.b).X;
    const complex i_omega(0, omega);
    complex sum = i_omega * X(0) * s.R[0];
    for (int j = s.vvso + 1; j < s.ND; ++j) sum += i_omega * X(j) * s.R[j];
    return sum;
}

void steady_bin(ModelState& s, int f) {
    // The excitation's angle is F*6.283184*t, so the model's angular frequency carries the same
    // six-decimal 2*pi.
    std::complex<double> S = steady_velocity_sum(s, f * two_pi);
    // Over N samples of whole cycles, with a_k = f*6.283184*k/N, sum cos(a_k)*sin(a_k + p) is
    // (N/2)*sin(p) and sum sin(a_k)*sin(a_k + p) is (N/2)*cos(p). For sumv = |S|*sin(a_k + arg S)
    // and the weights 2*pi/N that gives dftr = pi*Im(S) and dfti = -pi*Re(S): an amplitude A
    // gives a magnitude pi*A.
    s.frequenza = f;
    s.dftr = pi * S.imag();
    s.dfti = -pi * S.real();
    finish_bin(s);
}

}  // namespace lfsim
