#include "simulation/step_kernel.hpp"

#include <cmath>
#include <utility>

namespace lfsim {

namespace {

// Two doubles that the compiler keeps in one vector register; each lane is rounded on its own,
// exactly as two scalar operations are.
typedef double two_doubles __attribute__((vector_size(16)));

two_doubles load2(const double* p) {
    two_doubles v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

void store2(double* p, two_doubles v) { __builtin_memcpy(p, &v, sizeof v); }

template <int P>
void sum_pairs(const StepProduct::PairColumns& q, const MassVector& xc, int ND, two_doubles* sums) {
    two_doubles acc[P];
#pragma GCC unroll 16
    for (int p = 0; p < P; ++p) acc[p] = two_doubles{0.0, 0.0};
    for (int j = 0; j < ND; ++j) {
        const two_doubles x = {xc[j], xc[j]};
        const double* column = q[j].data();
#pragma GCC unroll 16
        for (int p = 0; p < P; ++p) acc[p] = acc[p] + load2(column + 2 * p) * x;
    }
#pragma GCC unroll 16
    for (int p = 0; p < P; ++p) sums[p] = acc[p];
}

using PairKernel = void (*)(const StepProduct::PairColumns&, const MassVector&, int, two_doubles*);

template <int... P>
constexpr std::array<PairKernel, sizeof...(P)> pair_kernels(std::integer_sequence<int, P...>) {
    return {&sum_pairs<P>...};
}

constexpr auto kernels = pair_kernels(std::make_integer_sequence<int, StepProduct::max_pairs + 1>{});

}  // namespace

StepProduct::StepProduct(const ModelState& s) : ND_(s.ND) {
    row_start_.push_back(0);
    for (int first = 0; first < ND_; first += 2) {
        const bool has_second = first + 1 < ND_;
        int used = 0;
        for (int j = 0; j < ND_; ++j)
            if (s.Q[first][j] != 0 || (has_second && s.Q[first + 1][j] != 0)) ++used;
        if (2 * used > ND_) {
            // Mostly non-zero: summed over every column, two rows at a time.
            const int p = pairs_++;
            pair_row_[2 * p] = first;
            pair_row_[2 * p + 1] = has_second ? first + 1 : -1;
            for (int j = 0; j < ND_; ++j) {
                pair_q_[j][2 * p] = s.Q[first][j];
                pair_q_[j][2 * p + 1] = has_second ? s.Q[first + 1][j] : 0.0;
            }
            continue;
        }
        for (int i = first; i < first + (has_second ? 2 : 1); ++i) {
            sparse_row_.push_back(i);
            for (int j = 0; j < ND_; ++j) {
                // A nan coefficient is not zero and stays in the list.
                if (s.Q[i][j] == 0) continue;
                column_.push_back(j);
                coefficient_.push_back(s.Q[i][j]);
            }
            row_start_.push_back(static_cast<int>(column_.size()));
        }
    }
}

double StepProduct::reference_row(const ModelState& s, int i) {
    double sum = 0;
    for (int j = 0; j < s.ND; ++j)
        if (s.Q[i][j] != 0 || !std::isfinite(s.xc[j])) sum = sum + s.Q[i][j] * s.xc[j];
    return sum;
}

void StepProduct::apply(const ModelState& s, MassVector& out) const {
    if (!sparse_row_.empty()) {
        bool finite = true;
        for (int j = 0; j < ND_; ++j) finite &= std::isfinite(s.xc[j]);
        if (!finite) {
            for (int i = 0; i < ND_; ++i) out[i] = reference_row(s, i);
            return;
        }
    }
    two_doubles sums[max_pairs];
    kernels[pairs_](pair_q_, s.xc, ND_, sums);
    for (int p = 0; p < pairs_; ++p) {
        out[pair_row_[2 * p]] = sums[p][0];
        if (pair_row_[2 * p + 1] >= 0) out[pair_row_[2 * p + 1]] = sums[p][1];
    }
    const int* column = column_.data();
    const double* coefficient = coefficient_.data();
    for (size_t r = 0; r < sparse_row_.size(); ++r) {
        double sum = 0;
        for (int p = row_start_[r]; p < row_start_[r + 1]; ++p) sum = sum + coefficient[p] * s.xc[column[p]];
        out[sparse_row_[r]] = sum;
    }
}

StepKernel::StepKernel(const ModelState& s) : product_(s), force_scale_((2 * s.delta) * s.delta / s.MP[0]) {
    for (int i = 0; i < s.ND; ++i) damping_[i] = s.MM[i] / s.MP[i];
}

void StepKernel::advance(ModelState& s, bool need_sumx) const {
    s.force[0] = force_scale_ * s.forte;
    if (need_sumx) {
        s.sumx = 0;
        for (int j = 0; j < s.ND; ++j) s.sumx = s.sumx + s.xc[j] * s.R[j] * 1000;
    }
    product_.apply(s, s.xn);
    // xn = Q*xc - (MM/MP)*xp + force and vc = (xc - xp)/delta, two masses at a time.
    const two_doubles delta = {s.delta, s.delta};
    int i = 0;
    for (; i + 1 < s.ND; i += 2) {
        const two_doubles xp = load2(&s.xp[i]);
        const two_doubles xc = load2(&s.xc[i]);
        store2(&s.xn[i], load2(&s.xn[i]) - load2(&damping_[i]) * xp + load2(&s.force[i]));
        store2(&s.vc[i], (xc - xp) / delta);
    }
    for (; i < s.ND; ++i) {
        s.xn[i] = s.xn[i] - damping_[i] * s.xp[i] + s.force[i];
        s.vc[i] = (s.xc[i] - s.xp[i]) / s.delta;
    }
}

void StepKernel::advance_reference(ModelState& s) {
    s.force[0] = (2 * s.delta) * s.delta / s.MP[0] * s.forte;
    s.sumx = 0;
    for (int j = 0; j < s.ND; ++j) s.sumx = s.sumx + s.xc[j] * s.R[j] * 1000;
    for (int i = 0; i < s.ND; ++i) {
        double xn = StepProduct::reference_row(s, i);
        s.xn[i] = xn - (s.MM[i] / s.MP[i]) * s.xp[i] + s.force[i];
        s.vc[i] = (s.xc[i] - s.xp[i]) / s.delta;
    }
}

}  // namespace lfsim
