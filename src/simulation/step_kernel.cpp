#include "simulation/step_kernel.hpp"

#include "simulation/vector_lanes.hpp"

namespace lfsim {

namespace {

// xn = Q*xc - (MM/MP)*xp + force and vc = (xc - xp)/delta, mass by mass, W masses at a time;
// with Shift, then xp = xc and xc = xn while they are in registers.
template <class V, bool Shift>
[[gnu::always_inline]] inline void update_in_lanes(int ND, const MassVector& damping, double delta, ModelData& d) {
    constexpr int W = lanes_of<V>;
    int i = 0;
    for (; i + W <= ND; i += W) {
        V xp, xc, xn, mm, force;
        load(xp, &d.xp[i]);
        load(xc, &d.xc[i]);
        load(xn, &d.xn[i]);
        load(mm, &damping[i]);
        load(force, &d.force[i]);
        xn = xn - mm * xp + force;
        store(&d.xn[i], xn);
        store(&d.vc[i], (xc - xp) / delta);
        if (Shift) {
            store(&d.xp[i], xc);
            store(&d.xc[i], xn);
        }
    }
    for (; i < ND; ++i) {
        d.xn[i] = d.xn[i] - damping[i] * d.xp[i] + d.force[i];
        d.vc[i] = (d.xc[i] - d.xp[i]) / delta;
        if (Shift) {
            d.xp[i] = d.xc[i];
            d.xc[i] = d.xn[i];
        }
    }
}

template <bool Shift>
void update_in_pairs(int ND, const MassVector& damping, double delta, ModelData& d) {
    update_in_lanes<two_doubles, Shift>(ND, damping, delta, d);
}

template <bool Shift>
LFSIM_AVX void update_in_quads(int ND, const MassVector& damping, double delta, ModelData& d) {
    update_in_lanes<four_doubles, Shift>(ND, damping, delta, d);
}

}  // namespace

StepKernel::StepKernel(const Model& m, double delta, StepLanes lanes)
    : product_(m, lanes), lanes_(product_.lanes()), delta_(delta), force_scale_((2 * delta) * delta / m.MP[0]) {
    for (int i = 0; i < m.ND; ++i) damping_[i] = m.MM[i] / m.MP[i];
}

template <bool Shift>
void StepKernel::step(const Model& m, ModelData& d, bool need_sumx) const {
    d.force[0] = force_scale_ * d.forte;
    if (need_sumx) {
        double sumx = 0;
        for (int j = 0; j < m.ND; ++j) sumx = sumx + d.xc[j] * m.R[j] * 1000;
        d.sumx = sumx;
    }
    product_.apply(d.xc, d.xn);
    if (lanes_ == StepLanes::four) update_in_quads<Shift>(m.ND, damping_, delta_, d);
    else update_in_pairs<Shift>(m.ND, damping_, delta_, d);
}

void StepKernel::advance(const Model& m, ModelData& d, bool need_sumx) const { step<false>(m, d, need_sumx); }

void StepKernel::advance_and_shift(const Model& m, ModelData& d, bool need_sumx) const { step<true>(m, d, need_sumx); }

void StepKernel::shift(const Model& m, ModelData& d) {
    int i = 0;
    for (; i + 1 < m.ND; i += 2) {
        two_doubles xc, xn;
        load(xc, &d.xc[i]);
        load(xn, &d.xn[i]);
        store(&d.xp[i], xc);
        store(&d.xc[i], xn);
    }
    for (; i < m.ND; ++i) {
        d.xp[i] = d.xc[i];
        d.xc[i] = d.xn[i];
    }
}

double StepKernel::velocity_sum(const Model& m, const ModelData& d) {
    double sum = d.vc[0] * m.R[0];
    int j = m.vvso + 1;
    for (; j < m.ND; ++j) sum = sum + d.vc[j] * m.R[j];
    return sum;
}

void StepKernel::advance_reference(const Model& m, ModelData& d) {
    d.force[0] = (2 * d.delta) * d.delta / m.MP[0] * d.forte;
    d.sumx = 0;
    for (int j = 0; j < m.ND; ++j) d.sumx = d.sumx + d.xc[j] * m.R[j] * 1000;
    for (int i = 0; i < m.ND; ++i) {
        double xn = StepProduct::reference_row(m, d.xc, i);
        d.xn[i] = xn - (m.MM[i] / m.MP[i]) * d.xp[i] + d.force[i];
        d.vc[i] = (d.xc[i] - d.xp[i]) / d.delta;
    }
}

}  // namespace lfsim
