/*
 * Advances a voltage model by one time step while keeping its energy ledger. rest_state sizes the
 * vectors of a state, and reference_step works the equations through in order. form_step_map
 * probes reference_step with unit states to get the sparse matrix and the vector b, so it has to
 * run on a model before step uses the linear map. A model with m.large.on leaves step at once for
 * large_signal_step. stored_energy reads a state without changing it.
 */
#include "transient/voltage_step.hpp"

#include "transient/large_signal_step.hpp"
#include "transient/step_parts.hpp"

namespace lfsim {

VoltageState rest_state(const VoltageModel& m) {
    VoltageState s;
    const size_t nd = static_cast<size_t>(m.ND), nl = m.loops.size();
    s.x.assign(nd, 0);
    s.xp.assign(nd, 0);
    s.xn_now.assign(nd, 0);
    s.v.assign(nd, 0);
    s.i_half.assign(nl, 0);
    s.current.assign(nl, 0);
    s.V_half.assign(m.chambers.size(), 0);
    s.z.assign(2 * m.filter.size(), 0);
    s.scratch_u.assign(nl, 0);
    s.scratch_x.assign(nd, 0);
    // z_now has the length of the step map's columns (x, xp, i_half, V_half) and z_next that of
    // its rows, which leave out xp because the old x takes its place. With 2 masses, 1 loop and 1
    // chamber that is 6 and 4.
    s.z_now.assign(2 * nd + nl + m.chambers.size(), 0);
    s.z_next.assign(nd + nl + m.chambers.size(), 0);
    if (m.large.on) large_signal_rest(m, s);
    return s;
}

namespace {

// The step for nd_ masses known when compiled (0: m.ND at run time), so that the small
// networks' loops unroll; every path does the same arithmetic in the same order. force (per
// mass, N) and volts (per loop, V), when given, act beside the model's own.
template <int nd_>
void step_masses(const VoltageModel& m, VoltageState& s, double e, const double* force, const double* volts) {
    // With nd_ above 0 this is a constant for the compiler, and it sets the matrix strides as well
    // as the loop bounds.
    const int nd = nd_ > 0 ? nd_ : m.ND;
    const int nl = static_cast<int>(m.loops.size()), nc = static_cast<int>(m.chambers.size());
    const double d = m.delta;
    // From here on e is the filtered voltage. volts is added further down, so it does not pass
    // through the filters.
    e = step_parts::filtered(m, s, e);
    s.e = e;
    // The loops' known part of the centred current: u = Rs^-1*(e + (2Le/d)*i-).
    double* __restrict u = s.scratch_u.data();
    const double* __restrict i_half = s.i_half.data();
    for (int l = 0; l < nl; ++l) {
        double sum = 0;
        for (int k = 0; k < nl; ++k)
            sum += m.Rs_inv[static_cast<size_t>(l * nl + k)] * ((volts ? e + volts[k] : e) + m.two_Le_d[k] * i_half[k]);
        u[l] = sum;
    }
    // x+ = P*x - Qx*x- + Fe*u + Fc*V-.
    double* __restrict xn = s.scratch_x.data();
    // x and xp have to keep their old values until the velocities and accelerations are formed,
    // which is why the new displacements go to scratch_x.
    double* __restrict x = s.x.data();
    double* __restrict xp = s.xp.data();
    double* __restrict vel = s.v.data();
    const double* __restrict P = m.P.data();
    const double* __restrict Qx = m.Qx.data();
    const double* __restrict Fe = m.Fe.data();
    const double* __restrict V_half = s.V_half.data();
    for (int a = 0; a < nd; ++a) {
        const double* row = P + a * nd;
        double sum = 0;
        for (int b = 0; b < nd; ++b) sum += row[b] * x[b];
        // With q_diagonal set, the diagonal entry of Qx alone is read, so the flag may be set just
        // when the other entries are zero.
        if (m.q_diagonal) {
            sum -= Qx[a * nd + a] * xp[a];
        } else {
            const double* q = Qx + a * nd;
            for (int b = 0; b < nd; ++b) sum -= q[b] * xp[b];
        }
        for (int l = 0; l < nl; ++l) sum += Fe[a * nl + l] * u[l];
        for (int c = 0; c < nc; ++c) sum += m.Fc[static_cast<size_t>(a * nc + c)] * V_half[c];
        if (force)
            for (int b = 0; b < nd; ++b) sum += m.Fm[static_cast<size_t>(a * nd + b)] * force[b];
        xn[a] = sum;
    }
    // The centred velocities, and the energy the masses' own damping takes.
    double damping = 0, mass_acceleration = 0;
    const double half_rate = 1 / (2 * d), rate_squared = 1 / (d * d);
    for (int a = 0; a < nd; ++a) {
        // Centred on t_n: with d = 0.5, xp = 1, x = 1.5 and xn = 3 the velocity is (3 - 1) * 1 =
        // 2, and the second difference below gives (3 - 3 + 1) * 4 = 4.
        const double v = (xn[a] - xp[a]) * half_rate;
        vel[a] = v;
        damping += m.C[a] * v * v;
        mass_acceleration += m.area[a] * ((xn[a] - 2 * x[a] + xp[a]) * rate_squared);
    }
    // The sum is a power at t_n, so one step of length d turns it into energy.
    s.loss_damping += d * damping;
    // The centred currents, the loops' next half-step currents, and the voltage's work.
    const double* __restrict RB = m.RB.data();
    for (int l = 0; l < nl; ++l) {
        // u leaves out the masses' motion; RB takes it off here, as the velocities are not known
        // until xn is.
        double ib = u[l];
        for (int a = 0; a < nd; ++a) ib -= RB[l * nd + a] * vel[a];
        s.current[l] = ib;
        // ib is the mean of the currents half a step behind and ahead, so the next one is its
        // mirror image: 1 behind and a mean of 2 give 3.
        s.i_half[l] = 2 * ib - s.i_half[l];
    }
    step_parts::account_coils(m, s, e);
    // The lossy chambers: the flow into the compliance, the pressure, the leak.
    double leak_flow = 0, chamber_loss = 0;
    for (int c = 0; c < nc; ++c) {
        const StepChamber& ch = m.chambers[c];
        double Q = 0;
        for (const ChamberWall& w : ch.walls) Q += w.sA * vel[w.mass];
        double& V = s.V_half[c];
        const double qc = (Q - ch.g_L * V / ch.C) / ch.D;
        const double p = ch.alpha * V + ch.beta * Q;
        chamber_loss += ch.R_AB * qc * qc + ch.g_L * p * p;
        leak_flow += ch.g_L * p;
        // V is a reference into the state and is written last, because qc and p above both need
        // the volume at the half step behind.
        V = V + d * qc;
    }
    s.loss_chambers += d * chamber_loss;
    // The new displacements are handed over as xn; this function itself writes neither x nor xp.
    step_parts::end_step(m, s, xn, mass_acceleration, leak_flow);
}

}  // namespace

void reference_step(const VoltageModel& m, VoltageState& s, double e, const double* force, const double* volts) {
    // A case must pass its own number as the template argument, since nd_ replaces m.ND
    // throughout. Other mass counts take the instance that reads m.ND.
    switch (m.ND) {
    case 1: return step_masses<1>(m, s, e, force, volts);
    case 2: return step_masses<2>(m, s, e, force, volts);
    case 3: return step_masses<3>(m, s, e, force, volts);
    case 4: return step_masses<4>(m, s, e, force, volts);
    case 5: return step_masses<5>(m, s, e, force, volts);
    default: return step_masses<0>(m, s, e, force, volts);
    }
}

void form_step_map(VoltageModel& m) {
    const int nd = m.ND, nl = static_cast<int>(m.loops.size()), nc = static_cast<int>(m.chambers.size());
    const int columns = 2 * nd + nl + nc, rows = nd + nl + nc;
    std::vector<std::vector<double>> A(static_cast<size_t>(rows), std::vector<double>(static_cast<size_t>(columns)));
    m.b.assign(static_cast<size_t>(rows), 0);
    // Column j of A is the step from the unit state j under no voltage; b the step from rest
    // under a unit voltage.
    for (int j = -1; j < columns; ++j) {
        // A fresh rest state for each probe keeps one column's result out of the next.
        VoltageState s = rest_state(m);
        if (j >= 0 && j < nd) s.x[j] = 1;
        else if (j >= nd && j < 2 * nd) s.xp[j - nd] = 1;
        else if (j >= 2 * nd && j < 2 * nd + nl) s.i_half[j - 2 * nd] = 1;
        else if (j >= 2 * nd + nl) s.V_half[j - 2 * nd - nl] = 1;
        reference_step(m, s, j < 0 ? 1 : 0);
        for (int r = 0; r < rows; ++r) {
            // s.x is read as the new displacement, so this relies on the step having moved xn into
            // it.
            const double v = r < nd ? s.x[r] : r < nd + nl ? s.i_half[r - nd] : s.V_half[r - nd - nl];
            if (j < 0) m.b[r] = v;
            else A[r][j] = v;
        }
    }
    // Row r holds the entries from row_start[r] up to row_start[r + 1]: rows with 2 and 1 nonzeros
    // give 0, 2, 3. Clearing the lists lets the map be formed again.
    m.row_start.assign(1, 0);
    m.column.clear();
    m.coefficient.clear();
    for (int r = 0; r < rows; ++r) {
        for (int j = 0; j < columns; ++j)
            if (A[r][j] != 0) {
                m.column.push_back(j);
                m.coefficient.push_back(A[r][j]);
            }
        m.row_start.push_back(static_cast<int>(m.column.size()));
    }
}

void step(const VoltageModel& m, VoltageState& s, double e) {
    if (m.large.on) return large_signal_step(m, s, e);
    // The filters act before the map, whose b was formed for the voltage behind them.
    e = step_parts::filtered(m, s, e);
    s.e = e;
    step_parts::linear_map(m, s, e);
    step_parts::finish_step(m, s, e);
}

double stored_energy(const VoltageModel& m, const VoltageState& s) {
    const int nd = m.ND;
    double kinetic = 0, potential = 0;
    for (int a = 0; a < nd; ++a) {
        // The difference over one step is the velocity at n - 1/2, the instant of i_half and
        // V_half, so the terms of the sum belong together.
        const double v = (s.x[a] - s.xp[a]) / m.delta;
        kinetic += m.M[a] * v * v;
        double row = 0;
        for (int b = 0; b < nd; ++b) row += m.K[static_cast<size_t>(a * nd + b)] * s.x[b];
        // The potential term multiplies the displacements of both steps instead of squaring one: K
        // = 4, x = 3 and xp = 2 give 24, halved below to 12.
        potential += s.xp[a] * row;
    }
    double magnetic = 0;
    for (size_t l = 0; l < m.loops.size(); ++l) magnetic += m.loops[l].Le * s.i_half[l] * s.i_half[l];
    double air = 0;
    for (size_t c = 0; c < m.chambers.size(); ++c) air += s.V_half[c] * s.V_half[c] / m.chambers[c].C;
    const double linear = kinetic / 2 + potential / 2 + magnetic / 2 + air / 2;
    return m.large.on ? linear + large_signal_stored(m, s) : linear;
}

}  // namespace lfsim
