/*
 * Turns a physical model, a coil circuit and a drive into the constant coefficients of one
 * explicit time step. Callers reduce the drivers to current loops first, because the model is
 * built on that circuit. The step length follows from the highest natural frequency, and every
 * later matrix depends on it. Centred currents and chamber pressures are then eliminated, leaving
 * damping on the masses plus terms known from the previous half step, so x+ needs no solving at
 * run time.
 */
#include "transient/voltage_model.hpp"

#include <cmath>

#include <Eigen/Dense>

#include "model/natural_frequencies.hpp"
#include "transient/voltage_step.hpp"

namespace lfsim {

namespace {

// s = c*(1 - z^-1)/(1 + z^-1), c = 2/d: the trapezoidal rule on the section's states, which
// keeps it stable for any step and maps s = i*w to the unit circle.
StepSection bilinear(const FilterSection& f, double delta) {
    // Numerator and denominator are both multiplied by (1 + z^-1)^2, and dividing by A0 makes the
    // leading feedback coefficient 1.
    const double c = 2 / delta, cc = c * c;
    const double B0 = f.b0 + f.b1 * c + f.b2 * cc, B1 = 2 * f.b0 - 2 * f.b2 * cc, B2 = f.b0 - f.b1 * c + f.b2 * cc;
    const double A0 = f.a0 + f.a1 * c + f.a2 * cc, A1 = 2 * f.a0 - 2 * f.a2 * cc, A2 = f.a0 - f.a1 * c + f.a2 * cc;
    return {B0 / A0, B1 / A0, B2 / A0, A1 / A0, A2 / A0};
}

}  // namespace

// With omega_max 60000 rad/s at 48000 samples/s, 1.25/0.5 = 2.5 rounds up to 3 steps. The upper
// clamp keeps the cast within int.
int substeps_for(double omega_max, double rate, int at_least) {
    const double needed = std::ceil(omega_max / rate / step_margin);
    const int n = needed < 1 ? 1 : needed > 1e6 ? 1000000 : static_cast<int>(needed);
    return n < at_least ? at_least : n;
}

CoilCircuit coil_circuit(const PhysicalModel& model, const DriverParameters& first, const Drive& drive) {
    CoilCircuit circuit;
    circuit.shared_R = drive.rg;
    circuit.first_Re = first.Re;
    // A model without drivers still gets one loop, made from `first` on mass 0 with positive
    // polarity.
    const size_t n = model.drivers.empty() ? 1 : model.drivers.size();
    for (size_t k = 0; k < n; ++k) {
        const bool is_first = k == 0;
        const ModelDriver* d = model.drivers.empty() ? nullptr : &model.drivers[k];
        const double Re = is_first ? first.Re : d->Re, Le = is_first ? first.Le : d->Le;
        const double Bl = (d ? d->polarity : 1) * (is_first ? first.Bl : d->Bl);
        const int mass = d ? d->mass : 0;
        // Later coils in series join loop 0, which keeps the first driver's name: two 6 ohm coils
        // give R = 12.
        if (drive.wiring == Wiring::series && k > 0) {
            CoilLoop& loop = circuit.loops[0];
            loop.R = loop.R + Re;
            loop.Le = loop.Le + Le;
            loop.coils.push_back({mass, Bl});
            continue;
        }
        CoilLoop loop;
        loop.R = Re;
        loop.Le = Le;
        loop.coils.push_back({mass, Bl});
        loop.name = d ? d->name : "driver";
        circuit.loops.push_back(loop);
    }
    return circuit;
}

VoltageModel voltage_model(const PhysicalModel& model, const CoilCircuit& circuit, const Drive& drive, double rate,
                           int substeps_at_least) {
    const std::vector<CoilLoop>& loops = circuit.loops;
    using Eigen::MatrixXd;
    VoltageModel v;
    const int nd = model.ND;
    v.ND = nd;
    v.rate = rate;
    const std::vector<double> omegas = natural_angular_frequencies(model);
    v.omega_max = omegas.empty() ? 0 : omegas.back();
    v.substeps = substeps_for(v.omega_max, rate, substeps_at_least);
    v.delta = 1 / (rate * v.substeps);
    const double d = v.delta;
    v.half_rate = 1 / (2 * d);
    v.rate_squared = 1 / (d * d);
    v.loops = loops;
    v.first_Re = circuit.first_Re;
    const int nl = static_cast<int>(loops.size());

    MatrixXd K(nd, nd), Ct = MatrixXd::Zero(nd, nd), M = MatrixXd::Zero(nd, nd);
    for (int a = 0; a < nd; ++a) {
        for (int b = 0; b < nd; ++b) K(a, b) = model.K[a][b];
        M(a, a) = model.M[a];
        Ct(a, a) = model.C[a];
        v.M[a] = model.M[a];
        v.C[a] = model.C[a];
        v.area[a] = model.area[a];
    }

    // The loops: Rs = R + 2Le/d, the coupling B (loops x masses).
    MatrixXd R = MatrixXd::Zero(nl, nl), B = MatrixXd::Zero(nl, nd);
    for (int l = 0; l < nl; ++l) {
        // The shared resistance fills every entry, since each loop's current drops voltage in all
        // of them: two 4 ohm loops with 1 ohm shared give rows (5, 1) and (1, 5).
        for (int k = 0; k < nl; ++k) R(l, k) = circuit.shared_R;
        R(l, l) += loops[l].R;
        for (const CoilMass& c : loops[l].coils) B(l, c.mass) += c.Bl;
    }
    MatrixXd Rs = R;
    v.two_Le_d.resize(nl);
    for (int l = 0; l < nl; ++l) {
        // Substituting i+ = 2*ib - i- turns Le*(i+ - i-)/d into (2Le/d)*(ib - i-), so the
        // inductance acts as a resistance plus a known voltage.
        v.two_Le_d[l] = 2 * loops[l].Le / d;
        Rs(l, l) += v.two_Le_d[l];
    }
    const MatrixXd Rs_inv = Rs.inverse();
    const MatrixXd RB = Rs_inv * B;
    Ct += B.transpose() * RB;

    // A lossy chamber's air spring leaves K and lives in its state.
    const int nc = static_cast<int>(model.losses.chambers.size());
    MatrixXd W = MatrixXd::Zero(nc, nd);
    for (int c = 0; c < nc; ++c) {
        const ChamberLoss& l = model.losses.chambers[c];
        StepChamber s;
        s.walls = l.walls;
        s.C = l.C;
        s.R_AB = l.R_AB ? *l.R_AB : 0;
        s.g_L = l.R_AL ? 1 / *l.R_AL : 0;
        // Eliminating qc = Q - g_L*p from p = V-/C + h*qc gives p = (V-/C + h*Q)/D; alpha equals
        // 1/(C*D), and without a leak D is 1.
        const double h = d / (2 * s.C) + s.R_AB;
        s.D = 1 + s.g_L * h;
        s.alpha = (1 - s.g_L * h / s.D) / s.C;
        s.beta = h / s.D;
        for (const ChamberWall& w : l.walls) W(c, w.mass) += w.sA;
        // The volume state now supplies this stiffness, so leaving it in K would count the spring
        // twice.
        K -= W.row(c).transpose() * W.row(c) / s.C;
        Ct += s.beta * W.row(c).transpose() * W.row(c);
        v.chambers.push_back(s);
    }

    // The equation of motion times 2d^2 puts 2M + d*Ct in front of x+; the same factor gives the
    // 2d^2 on the forces below.
    const MatrixXd A = 2 * M + d * Ct;
    bool diagonal = true;
    for (int a = 0; a < nd; ++a)
        for (int b = 0; b < nd; ++b)
            if (a != b && Ct(a, b) != 0) diagonal = false;
    v.q_diagonal = diagonal;
    MatrixXd A_inv = MatrixXd::Zero(nd, nd);
    // Reciprocals keep the off-diagonal zeros exact, which a step using only Qx's diagonal relies
    // on.
    if (diagonal)
        for (int a = 0; a < nd; ++a) A_inv(a, a) = 1 / A(a, a);
    else
        A_inv = A.inverse();
    const MatrixXd P = A_inv * (2 * (2 * M - d * d * K));
    const MatrixXd Qx = A_inv * (2 * M - d * Ct);
    const MatrixXd Fe = A_inv * (2 * d * d) * B.transpose();
    MatrixXd Fc(nd, nc);
    // Only the alpha*V- part of the pressure appears here, pushing back on the walls; the beta
    // part is already in Ct.
    for (int c = 0; c < nc; ++c) Fc.col(c) = A_inv * (2 * d * d) * (-v.chambers[c].alpha * W.row(c).transpose());

    auto flat = [](const MatrixXd& m) {
        std::vector<double> out(static_cast<size_t>(m.rows() * m.cols()));
        // Copied by element because Eigen stores matrices by column by default, while the step
        // reads rows.
        for (int r = 0; r < m.rows(); ++r)
            for (int c = 0; c < m.cols(); ++c) out[static_cast<size_t>(r * m.cols() + c)] = m(r, c);
        return out;
    };
    v.P = flat(P);
    v.Qx = flat(Qx);
    v.Fe = flat(Fe);
    v.Fc = flat(Fc);
    v.Fm = flat(A_inv * (2 * d * d));
    v.Rs_inv = flat(Rs_inv);
    v.RB = flat(RB);
    v.Rloop = flat(R);
    v.K = flat(K);
    const double solid = drive.space == Space::half ? two_pi : 2 * two_pi;
    v.pressure_per_volume_acceleration = model.air.rho / (solid * drive.distance);
    // Needs the matrices, loops and chambers above filled in, as the map is formed from those
    // equations.
    form_step_map(v);
    for (const FilterSection& f : drive.filter) v.filter.push_back(bilinear(f, d));
    return v;
}

}  // namespace lfsim
