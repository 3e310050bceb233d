#include "transient/large_signal_step.hpp"

#include <cmath>

#include "io/number_format.hpp"
#include "transient/step_parts.hpp"

namespace lfsim {

namespace {

// An input of the linear map: a force on a mass or a voltage in a loop.
struct Input {
    bool force = true;
    int index = 0;  // the mass or the loop
};

// The response of x+, i+ and V+ to a unit of each input, from rest by the equations.
std::vector<double> responses(const VoltageModel& vm, const std::vector<Input>& inputs) {
    const int nd = vm.ND, nl = static_cast<int>(vm.loops.size()), nc = static_cast<int>(vm.chambers.size());
    const int rows = nd + nl + nc, n = static_cast<int>(inputs.size());
    std::vector<double> out(static_cast<size_t>(rows * n));
    for (int j = 0; j < n; ++j) {
        std::vector<double> force(static_cast<size_t>(nd)), volts(static_cast<size_t>(nl));
        (inputs[j].force ? force : volts)[static_cast<size_t>(inputs[j].index)] = 1;
        VoltageState s = rest_state(vm);
        reference_step(vm, s, 0, force.data(), volts.data());
        for (int r = 0; r < rows; ++r)
            out[static_cast<size_t>(r * n + j)] = r < nd ? s.x[r] : r < nd + nl ? s.i_half[r - nd] : s.V_half[r - nd - nl];
    }
    return out;
}

// Solves J*dy = r in place (r becomes dy), J n x n row-major, by elimination with the largest
// pivot of each column.
void solve_in_place(double* J, double* r, int n) {
    for (int c = 0; c < n; ++c) {
        int p = c;
        for (int k = c + 1; k < n; ++k)
            if (std::fabs(J[k * n + c]) > std::fabs(J[p * n + c])) p = k;
        if (p != c) {
            for (int k = 0; k < n; ++k) std::swap(J[c * n + k], J[p * n + k]);
            std::swap(r[c], r[p]);
        }
        for (int k = c + 1; k < n; ++k) {
            const double f = J[k * n + c] / J[c * n + c];
            if (f == 0) continue;
            for (int q = c; q < n; ++q) J[k * n + q] -= f * J[c * n + q];
            r[k] -= f * r[c];
        }
    }
    for (int c = n - 1; c >= 0; --c) {
        double sum = r[c];
        for (int k = c + 1; k < n; ++k) sum -= J[c * n + k] * r[k];
        r[c] = sum / J[c * n + c];
    }
}

// The inputs w at the unknowns y and their derivatives dw/dy (n x n): every coil's force on its
// cone and voltage in its loop, every coupled duct's force.
void evaluate(const VoltageModel& m, VoltageState& s, const double* y, double* w, double* dw) {
    const LargeSignalModel& L = m.large;
    LargeSignalState& g = s.large;
    const int n = static_cast<int>(L.row.size());
    const double half_rate = m.half_rate, rate = 2 * half_rate;
    for (int j = 0; j < n; ++j) w[j] = 0;
    for (int j = 0; j < n * n; ++j) dw[j] = 0;
    for (size_t k = 0; k < L.coils.size(); ++k) {
        const LargeSignalCoil& c = L.coils[k];
        const int xu = c.x_unknown, iu = c.i_unknown;
        const double i_minus = s.i_half[static_cast<size_t>(c.loop)];
        const double i_plus = iu >= 0 ? y[iu] : 0;
        const double ib = (i_plus + i_minus) / 2;
        if (xu >= 0) {
            const double x_behind = s.xp[static_cast<size_t>(c.mass)], x_next = y[xu];
            const double a = x_next * 1000, b = x_behind * 1000;  // mm
            double f = 0;
            if (c.kms) {
                f -= c.dU.divided(a, b);
                dw[xu * n + xu] -= g.half_stiffness[k];
            }
            if (c.le) {
                const double slope = c.dLe.divided(a, b);  // mH/mm = H/m
                const double L_next = c.dLe.value(a) * 1e-3;
                g.dLe_next[k] = L_next;
                g.dLe_slope[k] = slope;
                f += 0.5 * i_plus * i_minus * slope;
                dw[xu * n + iu] += 0.5 * i_minus * slope;
                const double Lh_next = (g.dLe_now[k] + L_next) / 2, Lh = (g.dLe_behind[k] + g.dLe_now[k]) / 2;
                w[iu] -= (Lh_next * i_plus - Lh * i_minus) * rate;
                dw[iu * n + iu] -= Lh_next * rate;
                dw[iu * n + xu] -= i_plus * slope * half_rate;
            }
            if (c.bl) {
                const double dB = g.dBl[k];
                f += dB * ib;
                dw[xu * n + iu] += dB / 2;
                w[iu] -= dB * ((x_next - x_behind) * half_rate);
                dw[iu * n + xu] -= dB * half_rate;
            }
            w[xu] += f;
        }
        if (c.thermal) {
            w[iu] -= g.dRe[k] * ib;
            dw[iu * n + iu] -= g.dRe[k] / 2;
        }
    }
    for (const LargeSignalDuct& p : L.ducts) {
        if (p.unknown < 0) continue;
        const double v = (y[p.unknown] - s.xp[static_cast<size_t>(p.mass)]) * half_rate;
        const double speed = std::fabs(v);
        w[p.unknown] = -p.c * v * speed;
        dw[p.unknown * n + p.unknown] = -2 * p.c * speed * half_rate;
    }
}

constexpr double newton_tolerance = 1e-13;
// A correction of the masses' x+ below this share of their excursion is taken with the inputs
// linearised about the guess: the loops' inputs are linear in their i+, so what is left is of
// the order of the correction times the Jacobian's approximations on x+, far below rounding of
// the energy.
constexpr double linear_enough = 1e-7;
constexpr int newton_limit = 12;

// The unknowns, from the last two steps' inputs extrapolated as the first guess; g.w[0..n) the
// inputs found.
void solve_unknowns(const VoltageModel& m, VoltageState& s) {
    const LargeSignalModel& L = m.large;
    LargeSignalState& g = s.large;
    const int n = static_cast<int>(L.row.size());
    if (n == 0) return;
    const double* next = s.z_next.data();
    double* __restrict y = g.y.data();
    double* __restrict y0 = g.y0.data();
    double* __restrict r = g.r.data();
    double* __restrict J = g.jacobian.data();
    double* __restrict dw = g.dw.data();
    double* __restrict w = g.w.data();
    double* __restrict w_behind = g.w_behind.data();
    const double* __restrict G = L.G.data();
    const int* row = L.row.data();
    for (int k = 0; k < n; ++k) {
        const double guess = 2 * w[k] - w_behind[k];
        w_behind[k] = w[k];
        w[k] = guess;
    }
    for (int j = 0; j < n; ++j) {
        y0[j] = next[row[j]];
        double sum = y0[j];
        for (int k = 0; k < n; ++k) sum += G[j * n + k] * w[k];
        y[j] = sum;
    }
    for (int iteration = 1;; ++iteration) {
        evaluate(m, s, y, w, dw);
        g.iterations += 1;
        bool done = true;
        for (int j = 0; j < n; ++j) {
            double sum = y0[j];
            for (int k = 0; k < n; ++k) sum += G[j * n + k] * w[k];
            r[j] = sum - y[j];
            const double held = row[j] < m.ND ? s.x[static_cast<size_t>(row[j])] : s.i_half[static_cast<size_t>(row[j] - m.ND)];
            if (!(std::fabs(r[j]) <= newton_tolerance * (std::fabs(y[j]) + std::fabs(held)))) done = false;
        }
        if (done || iteration == newton_limit) return;
        // (I - G*dw/dy)*dy = r.
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k) {
                double sum = j == k ? 1 : 0;
                for (int q = 0; q < n; ++q) sum -= G[j * n + q] * dw[q * n + k];
                J[j * n + k] = sum;
            }
        solve_in_place(J, r, n);
        bool linear = true;
        for (int j = 0; j < n; ++j) {
            y[j] += r[j];
            if (row[j] < m.ND &&
                !(std::fabs(r[j]) <= linear_enough * (std::fabs(y[j]) + std::fabs(s.x[static_cast<size_t>(row[j])]))))
                linear = false;
        }
        if (!linear) continue;
        // The inputs at y + dy to first order, so that y0 + G*w is y + dy to rounding.
        for (int j = 0; j < n; ++j) {
            double sum = w[j];
            for (int k = 0; k < n; ++k) sum += dw[j * n + k] * r[k];
            w[j] = sum;
        }
        for (size_t k = 0; k < L.coils.size(); ++k) {
            const LargeSignalCoil& c = L.coils[k];
            if (c.le) g.dLe_next[k] += g.dLe_slope[k] * r[c.x_unknown];
        }
        return;
    }
}

// The same for the most common design, one coil whose cone and loop are the only unknowns, in
// straight lines: the 2x2 Newton step by Cramer's rule.
void solve_one_coil(const VoltageModel& m, VoltageState& s) {
    const LargeSignalModel& L = m.large;
    LargeSignalState& g = s.large;
    const LargeSignalCoil& c = L.coils[0];
    const int xu = c.x_unknown, iu = c.i_unknown;
    const double* next = s.z_next.data();
    const double* G = L.G.data();
    const double gxx = G[xu * 2 + xu], gxi = G[xu * 2 + iu], gix = G[iu * 2 + xu], gii = G[iu * 2 + iu];
    double* w = g.w.data();
    double* w_behind = g.w_behind.data();
    double f = 2 * w[xu] - w_behind[xu], u = 2 * w[iu] - w_behind[iu];
    w_behind[xu] = w[xu];
    w_behind[iu] = w[iu];
    const double y0x = next[c.mass], y0i = next[m.ND + c.loop];
    double yx = y0x + gxx * f + gxi * u, yi = y0i + gix * f + gii * u;
    const double half_rate = m.half_rate, rate = 2 * half_rate;
    const double x_behind = s.xp[static_cast<size_t>(c.mass)], x_now = s.x[static_cast<size_t>(c.mass)];
    const double i_minus = s.i_half[static_cast<size_t>(c.loop)];
    const double dB = g.dBl[0], dRe = g.dRe[0];
    for (int iteration = 1;; ++iteration) {
        g.iterations += 1;
        const double i_plus = yi, ib = (i_plus + i_minus) / 2;
        const double a = yx * 1000, b = x_behind * 1000;
        double fx = 0, fi = 0, ux = 0, ui = 0, slope = 0;
        f = 0, u = 0;
        if (c.kms) {
            f -= c.dU.divided(a, b);
            fx -= g.half_stiffness[0];
        }
        if (c.le) {
            slope = c.dLe.divided(a, b);
            const double L_next = c.dLe.value(a) * 1e-3;
            g.dLe_next[0] = L_next;
            g.dLe_slope[0] = slope;
            f += 0.5 * i_plus * i_minus * slope;
            fi += 0.5 * i_minus * slope;
            const double Lh_next = (g.dLe_now[0] + L_next) / 2, Lh = (g.dLe_behind[0] + g.dLe_now[0]) / 2;
            u -= (Lh_next * i_plus - Lh * i_minus) * rate;
            ui -= Lh_next * rate;
            ux -= i_plus * slope * half_rate;
        }
        if (c.bl) {
            f += dB * ib;
            fi += dB / 2;
            u -= dB * ((yx - x_behind) * half_rate);
            ux -= dB * half_rate;
        }
        if (c.thermal) {
            u -= dRe * ib;
            ui -= dRe / 2;
        }
        const double rx = y0x + gxx * f + gxi * u - yx, ri = y0i + gix * f + gii * u - yi;
        const double Jxx = 1 - (gxx * fx + gxi * ux), Jxi = -(gxx * fi + gxi * ui);
        const double Jix = -(gix * fx + gii * ux), Jii = 1 - (gix * fi + gii * ui);
        const double per_det = 1 / (Jxx * Jii - Jxi * Jix);
        const double dx = (rx * Jii - Jxi * ri) * per_det, di = (Jxx * ri - Jix * rx) * per_det;
        yx += dx;
        yi += di;
        if (std::fabs(dx) <= linear_enough * (std::fabs(yx) + std::fabs(x_now)) || iteration == newton_limit) {
            w[xu] = f + fx * dx + fi * di;
            w[iu] = u + ux * dx + ui * di;
            if (c.le) g.dLe_next[0] += slope * dx;
            return;
        }
    }
}

}  // namespace

void add_large_signal(VoltageModel& vm, const PhysicalModel& model, const LargeSignalTerms& terms) {
    LargeSignalModel L;
    if (!terms.any()) {
        vm.large = L;
        return;
    }
    const int nd = vm.ND, nl = static_cast<int>(vm.loops.size());
    L.on = true;
    L.loop_unknown.assign(static_cast<size_t>(nl), -1);
    std::vector<Input> inputs;
    auto add_unknown = [&](bool force, int index) {
        inputs.push_back({force, index});
        L.row.push_back(force ? index : nd + index);
        return static_cast<int>(L.row.size()) - 1;
    };
    for (const DriverLargeSignal& t : terms.drivers) {
        LargeSignalCoil c;
        c.driver = t.driver;
        const ModelDriver* md = model.drivers.empty() ? nullptr : &model.drivers[static_cast<size_t>(t.driver)];
        c.mass = md ? md->mass : 0;
        c.name = md ? md->name : "driver";
        c.sign = md ? md->polarity : 1;
        c.Re = t.driver == 0 ? vm.first_Re : md->Re;
        for (int l = 0; l < nl; ++l)
            for (const CoilMass& coil : vm.loops[static_cast<size_t>(l)].coils)
                if (coil.mass == c.mass) c.loop = l;
        c.bl = t.series.bl.has_value();
        c.kms = t.series.kms.has_value();
        c.le = t.series.le.has_value();
        if (c.bl) c.dBl = change_of(*t.series.bl);
        if (c.le) c.dLe = change_of(*t.series.le);
        if (c.kms) c.dU = potential_of(*t.series.kms);
        c.thermal = t.thermal;
        if (c.thermal) c.heat = thermal_step(*c.thermal, vm.delta);
        if (c.bl || c.kms || c.le) c.x_unknown = add_unknown(true, c.mass);
        if (c.bl || c.le || c.thermal) {
            int& loop = L.loop_unknown[static_cast<size_t>(c.loop)];
            if (loop < 0) loop = add_unknown(false, c.loop);
            c.i_unknown = loop;
        }
        L.coils.push_back(c);
    }
    const int coil_unknowns = static_cast<int>(L.row.size());
    for (const DuctFlowLoss& t : terms.ducts) {
        LargeSignalDuct p;
        p.mass = t.mass;
        p.c = t.k * model.air.rho * t.area / 2;
        p.unknown = add_unknown(true, t.mass);
        L.ducts.push_back(p);
    }
    // A duct that no other unknown's response reaches, nor it theirs, is solved alone.
    const int all = static_cast<int>(inputs.size());
    const std::vector<double> full = responses(vm, inputs);
    auto response_of = [&](int j, int k) { return full[static_cast<size_t>(L.row[j] * all + k)]; };
    std::vector<int> order;  // the Newton unknowns, then the lone ducts
    std::vector<bool> alone(static_cast<size_t>(all), false);
    for (int j = coil_unknowns; j < all; ++j) {
        bool coupled = false;
        for (int k = 0; k < all; ++k)
            if (k != j && (response_of(j, k) != 0 || response_of(k, j) != 0)) coupled = true;
        alone[static_cast<size_t>(j)] = !coupled;
    }
    for (int j = 0; j < all; ++j)
        if (!alone[static_cast<size_t>(j)]) order.push_back(j);
    const int n = static_cast<int>(order.size());
    for (int j = 0; j < all; ++j)
        if (alone[static_cast<size_t>(j)]) order.push_back(j);
    std::vector<int> place(static_cast<size_t>(all));
    for (int q = 0; q < all; ++q) place[static_cast<size_t>(order[static_cast<size_t>(q)])] = q;
    const int rows = nd + nl + static_cast<int>(vm.chambers.size());
    L.inputs = all;
    L.response.assign(static_cast<size_t>(rows * all), 0);
    for (int r = 0; r < rows; ++r)
        for (int q = 0; q < all; ++q)
            L.response[static_cast<size_t>(r * all + q)] = full[static_cast<size_t>(r * all + order[static_cast<size_t>(q)])];
    std::vector<int> row(static_cast<size_t>(n));
    for (int q = 0; q < n; ++q) row[static_cast<size_t>(q)] = L.row[static_cast<size_t>(order[static_cast<size_t>(q)])];
    L.G.assign(static_cast<size_t>(n * n), 0);
    for (int j = 0; j < n; ++j)
        for (int k = 0; k < n; ++k)
            L.G[static_cast<size_t>(j * n + k)] = L.response[static_cast<size_t>(row[static_cast<size_t>(j)] * all + k)];
    for (LargeSignalCoil& c : L.coils) {
        if (c.x_unknown >= 0) c.x_unknown = place[static_cast<size_t>(c.x_unknown)];
        if (c.i_unknown >= 0) c.i_unknown = place[static_cast<size_t>(c.i_unknown)];
    }
    for (int& loop : L.loop_unknown)
        if (loop >= 0) loop = place[static_cast<size_t>(loop)];
    for (LargeSignalDuct& p : L.ducts) {
        const int q = place[static_cast<size_t>(p.unknown)];
        if (q < n) {
            p.unknown = q;
        } else {
            p.unknown = -1;
            p.g = L.response[static_cast<size_t>(p.mass * all + q)];
        }
    }
    L.row = row;
    L.one_coil = n == 2 && L.coils.size() == 1 && L.coils[0].x_unknown >= 0 && L.coils[0].i_unknown >= 0;
    vm.large = L;
}

void large_signal_rest(const VoltageModel& m, VoltageState& s) {
    const LargeSignalModel& L = m.large;
    LargeSignalState& g = s.large;
    g = {};
    const size_t n = L.row.size(), coils = L.coils.size();
    g.w.assign(static_cast<size_t>(L.inputs), 0);
    g.w_behind.assign(static_cast<size_t>(L.inputs), 0);
    g.y.assign(n, 0);
    g.y0.assign(n, 0);
    g.r.assign(n, 0);
    g.jacobian.assign(n * n, 0);
    g.dw.assign(n * n, 0);
    for (std::vector<double>* v : {&g.dLe_now, &g.dLe_behind, &g.low, &g.high, &g.dBl, &g.half_stiffness, &g.dRe,
                                   &g.dLe_next, &g.dLe_slope, &g.coil_temperature, &g.coil_resistance})
        v->assign(coils, 0);
    g.temperature.assign(coils, CoilTemperature{});
    for (size_t k = 0; k < coils; ++k) {
        const LargeSignalCoil& c = L.coils[k];
        if (!c.thermal) continue;
        g.temperature[k] = at_ambient(*c.thermal);
        g.coil_temperature[k] = g.temperature[k].Tv;
        g.coil_resistance[k] = coil_resistance(*c.thermal, c.Re, g.temperature[k].Tv);
    }
}

void large_signal_step(const VoltageModel& m, VoltageState& s, double e) {
    const LargeSignalModel& L = m.large;
    LargeSignalState& g = s.large;
    const double d = m.delta;
    e = step_parts::filtered(m, s, e);
    s.e = e;
    step_parts::linear_map(m, s, e);
    // What the step takes at x_n and at its start.
    for (size_t k = 0; k < L.coils.size(); ++k) {
        const LargeSignalCoil& c = L.coils[k];
        const double x = s.x[static_cast<size_t>(c.mass)];
        if (x < g.low[k]) g.low[k] = x;
        if (x > g.high[k]) g.high[k] = x;
        if (c.bl) g.dBl[k] = c.sign * c.dBl.value(x * 1000);
        if (c.kms) g.half_stiffness[k] = 500 * c.dU.curvature(x * 1000);
        if (c.thermal) g.dRe[k] = g.coil_resistance[k] - c.Re;
    }
    if (L.one_coil) solve_one_coil(m, s);
    else solve_unknowns(m, s);
    // The ducts that stand alone, in closed form.
    const int n = static_cast<int>(L.row.size());
    double* next = s.z_next.data();
    int lone = n;
    for (const LargeSignalDuct& p : L.ducts) {
        if (p.unknown >= 0) continue;
        const double v0 = (next[p.mass] - s.xp[static_cast<size_t>(p.mass)]) * m.half_rate;
        const double a = p.g * p.c * m.half_rate, speed0 = std::fabs(v0);
        const double speed = 2 * speed0 / (1 + std::sqrt(1 + 4 * a * speed0));
        g.w[static_cast<size_t>(lone++)] = v0 < 0 ? p.c * speed * speed : -p.c * speed * speed;
    }
    // The inputs' response on every state.
    const int rows = static_cast<int>(s.z_next.size()), inputs = L.inputs;
    for (int j = 0; j < inputs; ++j) {
        const double wj = g.w[static_cast<size_t>(j)];
        if (wj == 0) continue;
        for (int r = 0; r < rows; ++r) next[r] += L.response[static_cast<size_t>(r * inputs + j)] * wj;
    }
    for (size_t k = 0; k < L.coils.size(); ++k)
        if (L.coils[k].le) {
            g.dLe_behind[k] = g.dLe_now[k];
            g.dLe_now[k] = g.dLe_next[k];
        }
    step_parts::finish_step(m, s, e);
    // The ducts' flow losses at the speeds the step took; the coils' heat.
    lone = n;
    double ports = 0;
    for (const LargeSignalDuct& p : L.ducts) {
        const int j = p.unknown >= 0 ? p.unknown : lone++;
        ports -= g.w[static_cast<size_t>(j)] * s.v[static_cast<size_t>(p.mass)];
    }
    s.loss_ports += d * ports;
    for (size_t k = 0; k < L.coils.size(); ++k) {
        const LargeSignalCoil& c = L.coils[k];
        if (!c.thermal) continue;
        const double i = s.current[static_cast<size_t>(c.loop)];
        s.loss_coils += d * (g.dRe[k] * i * i);
        const double before = g.temperature[k].Tv;
        advance(c.heat, i * i * g.coil_resistance[k], g.temperature[k]);
        g.coil_temperature[k] = (before + g.temperature[k].Tv) / 2;
        g.coil_resistance[k] = coil_resistance(*c.thermal, c.Re, g.temperature[k].Tv);
    }
}

double large_signal_stored(const VoltageModel& m, const VoltageState& s) {
    const LargeSignalModel& L = m.large;
    const LargeSignalState& g = s.large;
    double potential = 0, magnetic = 0;
    for (size_t k = 0; k < L.coils.size(); ++k) {
        const LargeSignalCoil& c = L.coils[k];
        const size_t a = static_cast<size_t>(c.mass);
        if (c.kms) potential += (c.dU.value(s.x[a] * 1000) + c.dU.value(s.xp[a] * 1000)) * 1e-3 / 2;
        if (c.le) {
            const double i = s.i_half[static_cast<size_t>(c.loop)];
            magnetic += (g.dLe_behind[k] + g.dLe_now[k]) / 2 * i * i / 2;
        }
    }
    return potential + magnetic;
}

std::vector<RangeLeft> ranges_left(const VoltageModel& m, const VoltageState& s) {
    std::vector<RangeLeft> out;
    const LargeSignalModel& L = m.large;
    for (size_t k = 0; k < L.coils.size() && k < s.large.low.size(); ++k) {
        const LargeSignalCoil& c = L.coils[k];
        const double low = s.large.low[k] * 1000, high = s.large.high[k] * 1000;
        const struct {
            bool on;
            const char* name;
            const ExcursionFunction* f;
        } series[] = {{c.bl, "bl", &c.dBl}, {c.kms, "kms", &c.dU}, {c.le, "le", &c.dLe}};
        for (const auto& t : series) {
            if (!t.on || (low >= t.f->from && high <= t.f->to)) continue;
            const double below = t.f->from - low, above = high - t.f->to;
            out.push_back({c.name, t.name, t.f->from, t.f->to, below > above ? low : high});
        }
    }
    return out;
}

void warn_ranges_left(RunContext& run, const std::string& design, const VoltageModel& m, const VoltageState& s) {
    warn_ranges_left(run, design, ranges_left(m, s));
}

void warn_ranges_left(RunContext& run, const std::string& design, const std::vector<RangeLeft>& left) {
    for (const RangeLeft& r : left) {
        if (!run.warned_once.insert(design + "\n" + r.driver + "\n" + r.series).second) continue;
        const char* what = r.series == "bl" ? "Bl(x)" : r.series == "kms" ? "Kms(x)" : "Le(x)";
        run.warn(design, "driver " + r.driver + ": the excursion reached " + significant_text(r.reached, 4) +
                             " mm, beyond the fit of " + what + " from " + significant_text(r.from, 4) + " to " +
                             significant_text(r.to, 4) + " mm (" + r.series + "_from, " + r.series +
                             "_to), where the value is held at the range's end; lower the voltage, or widen the "
                             "fit to cover the excursion");
    }
}

}  // namespace lfsim
