// The parts of a step under a voltage that the linear step and the large-signal step share:
// the drive filters, the linear map of the state, and the end of a step once x+ and the other
// states are found (velocities, currents, chambers, the ledger, the shift). Internal to
// src/transient/; every path does the same arithmetic in the same order.
#pragma once

#include "transient/voltage_step.hpp"

namespace lfsim::step_parts {

// The drive filters on the voltage, transposed direct form II, section after section.
[[gnu::always_inline]] inline double filtered(const VoltageModel& m, VoltageState& s, double e) {
    for (size_t k = 0; k < m.filter.size(); ++k) {
        const StepSection& f = m.filter[k];
        double& z1 = s.z[2 * k];
        double& z2 = s.z[2 * k + 1];
        const double y = f.B0 * e + z1;
        z1 = f.B1 * e - f.A1 * y + z2;
        z2 = f.B2 * e - f.A2 * y;
        e = y;
    }
    return e;
}

// The voltage's work over the step and what the loops' resistances take, from the centred
// currents.
[[gnu::always_inline]] inline void account_coils(const VoltageModel& m, VoltageState& s, double e) {
    const int nl = static_cast<int>(m.loops.size());
    double work = 0, coils = 0;
    for (int l = 0; l < nl; ++l) work += e * s.current[l];
    for (int l = 0; l < nl; ++l)
        for (int k = 0; k < nl; ++k) coils += s.current[l] * m.Rloop[static_cast<size_t>(l * nl + k)] * s.current[k];
    s.work += m.delta * work;
    s.loss_coils += m.delta * coils;
}

// The end of a step, x+ found: the pressure at t_(n-1) (the masses' part at n - 1, the leaks'
// flow differenced about it), and the shift that makes x+ the state.
[[gnu::always_inline]] inline void end_step(const VoltageModel& m, VoltageState& s, const double* xn, double mass_acceleration, double leak_flow) {
    s.pressure_behind = m.pressure_per_volume_acceleration *
                        (s.mass_acceleration_behind + (leak_flow - s.leak_flow_behind2) * m.half_rate);
    s.mass_acceleration_behind = mass_acceleration;
    s.leak_flow_behind2 = s.leak_flow_behind;
    s.leak_flow_behind = leak_flow;
    for (int a = 0; a < m.ND; ++a) {
        s.xn_now[a] = s.x[a];
        s.xp[a] = s.x[a];
        s.x[a] = xn[a];
    }
    ++s.n;
}

// z+ = A*z + b*e into s.z_next: x+, then i+, then V+.
[[gnu::always_inline]] inline void linear_map(const VoltageModel& m, VoltageState& s, double e) {
    const int nd = m.ND, nl = static_cast<int>(m.loops.size()), nc = static_cast<int>(m.chambers.size());
    double* __restrict z = s.z_now.data();
    double* __restrict x = s.x.data();
    double* __restrict xp = s.xp.data();
    for (int a = 0; a < nd; ++a) z[a] = x[a], z[nd + a] = xp[a];
    for (int l = 0; l < nl; ++l) z[2 * nd + l] = s.i_half[l];
    for (int c = 0; c < nc; ++c) z[2 * nd + nl + c] = s.V_half[c];
    // z+ = A*z + b*e, each row summed in increasing column from its first non-zero term.
    double* __restrict next = s.z_next.data();
    const int rows = nd + nl + nc;
    const int* __restrict start = m.row_start.data();
    const int* __restrict column = m.column.data();
    const double* __restrict coefficient = m.coefficient.data();
    for (int r = 0; r < rows; ++r) {
        double sum = 0;
        for (int k = start[r]; k < start[r + 1]; ++k) sum += coefficient[k] * z[column[k]];
        next[r] = sum + m.b[r] * e;
    }
}

// The rest of the step from s.z_next (e the voltage after the filters).
[[gnu::always_inline]] inline void finish_step(const VoltageModel& m, VoltageState& s, double e) {
    const int nd = m.ND, nl = static_cast<int>(m.loops.size()), nc = static_cast<int>(m.chambers.size());
    const double d = m.delta;
    const double* next = s.z_next.data();
    double* __restrict x = s.x.data();
    double* __restrict xp = s.xp.data();
    const double* xn = next;
    // The centred velocities, the energy the masses' own damping takes, the radiated volume's
    // acceleration.
    double damping = 0, mass_acceleration = 0;
    const double half_rate = m.half_rate, rate_squared = m.rate_squared;
    for (int a = 0; a < nd; ++a) {
        const double v = (xn[a] - xp[a]) * half_rate;
        s.v[a] = v;
        damping += m.C[a] * v * v;
        mass_acceleration += m.area[a] * ((xn[a] - 2 * x[a] + xp[a]) * rate_squared);
    }
    s.loss_damping += d * damping;
    // The centred currents and the voltage's work, the resistances' share.
    for (int l = 0; l < nl; ++l) {
        const double i_next = next[nd + l];
        s.current[l] = (i_next + s.i_half[l]) / 2;
        s.i_half[l] = i_next;
    }
    account_coils(m, s, e);
    // The lossy chambers: the flow into the compliance, the pressure, the leak.
    double leak_flow = 0, chamber_loss = 0;
    for (int c = 0; c < nc; ++c) {
        const StepChamber& ch = m.chambers[c];
        double Q = 0;
        for (const ChamberWall& w : ch.walls) Q += w.sA * s.v[w.mass];
        double& V = s.V_half[c];
        const double V_next = next[nd + nl + c];
        const double qc = (V_next - V) / d;
        const double p = ch.alpha * V + ch.beta * Q;
        chamber_loss += ch.R_AB * qc * qc + ch.g_L * p * p;
        leak_flow += ch.g_L * p;
        V = V_next;
    }
    s.loss_chambers += d * chamber_loss;
    end_step(m, s, xn, mass_acceleration, leak_flow);
}

}  // namespace lfsim::step_parts
