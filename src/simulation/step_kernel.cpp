#include "simulation/step_kernel.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "simulation/step_product.hpp"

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
void sum_pairs(const StepProduct::PairColumns& q, const MassVector& xc, int columns, two_doubles* sums) {
    two_doubles acc[P];
#pragma GCC unroll 16
    for (int p = 0; p < P; ++p) acc[p] = two_doubles{0.0, 0.0};
    for (int j = 0; j < columns; ++j) {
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

StepProduct::StepProduct(const Model& s) : ND_(s.ND), Q_(&s.Q) {
    // Rows with mostly non-zero coefficients are summed two at a time; in a small model every
    // row is, over every column, which needs no lists and no check of the displacements.
    const bool all_dense = ND_ <= small_model;
    std::vector<int> sparse;
    for (int first = 0; first < ND_; first += 2) {
        const bool has_second = first + 1 < ND_;
        int used = 0;
        for (int j = 0; j < ND_; ++j)
            if (s.Q[first][j] != 0 || (has_second && s.Q[first + 1][j] != 0)) ++used;
        if (all_dense || 2 * used > ND_) {
            const int p = pairs_++;
            pair_row_[2 * p] = first;
            pair_row_[2 * p + 1] = has_second ? first + 1 : -1;
        } else {
            sparse.push_back(first);
            if (has_second) sparse.push_back(first + 1);
        }
    }
    // The pairs run over the columns up to the last one that most of their rows use; what
    // their rows have beyond it follows as a list, after the pair's sum, in column order.
    int dense_rows = 0;
    for (int p = 0; p < pairs_; ++p) dense_rows += pair_row_[2 * p + 1] >= 0 ? 2 : 1;
    for (int j = 0; j < ND_; ++j) {
        int used = 0;
        for (int r = 0; r < 2 * pairs_; ++r)
            if (pair_row_[r] >= 0 && s.Q[pair_row_[r]][j] != 0) ++used;
        if (all_dense || 2 * used > dense_rows) pair_columns_ = j + 1;
    }
    for (int p = 0; p < pairs_; ++p)
        for (int j = 0; j < pair_columns_; ++j) {
            pair_q_[j][2 * p] = s.Q[pair_row_[2 * p]][j];
            pair_q_[j][2 * p + 1] = pair_row_[2 * p + 1] >= 0 ? s.Q[pair_row_[2 * p + 1]][j] : 0.0;
        }
    // The rest goes in lists, two rows at a time: each row's non-zero coefficients from a
    // column on, in column order, the shorter list of the two padded with zeros at its end
    // (adding +-0 to the finished sum changes nothing while the displacements are finite).
    auto nonzero = [&](int row, int from_column) {
        std::vector<int> columns;
        if (row < 0) return columns;
        for (int j = from_column; j < ND_; ++j)
            if (s.Q[row][j] != 0) columns.push_back(j);  // a nan coefficient is not zero and stays
        return columns;
    };
    auto add_lists = [&](int row0, int row1, int from_column, int pair) {
        const std::vector<int> c0 = nonzero(row0, from_column);
        const std::vector<int> c1 = nonzero(row1, from_column);
        if (from_column < ND_) drops_zeros_ = true;
        const size_t length = std::max(c0.size(), c1.size());
        if (pair >= 0 && length == 0) return;
        ListPair list{{row0, row1}, pair, static_cast<int>(list_column_.size() / 2), static_cast<int>(length)};
        for (size_t t = 0; t < length; ++t) {
            // A padding term repeats the other lane's column, so its load is an ordinary one.
            const int j0 = t < c0.size() ? c0[t] : c1[t];
            const int j1 = t < c1.size() ? c1[t] : j0;
            list_column_.push_back(j0);
            list_column_.push_back(j1);
            list_q_.push_back(t < c0.size() ? s.Q[row0][j0] : 0.0);
            list_q_.push_back(t < c1.size() ? s.Q[row1][j1] : 0.0);
        }
        lists_.push_back(list);
    };
    for (int p = 0; p < pairs_; ++p) add_lists(pair_row_[2 * p], pair_row_[2 * p + 1], pair_columns_, p);
    for (size_t r = 0; r < sparse.size(); r += 2) add_lists(sparse[r], r + 1 < sparse.size() ? sparse[r + 1] : -1, 0, -1);
}

double StepProduct::reference_row(const Model& m, const MassVector& xc, int i) { return row_times_state(m.Q[i], xc, m.ND); }

void StepProduct::apply(const MassVector& xc, MassVector& out) const {
    if (drops_zeros_) {
        // x - x is 0 for a finite x and nan for inf or nan.
        two_doubles probe = {0.0, 0.0};
        int j = 0;
        for (; j + 1 < ND_; j += 2) {
            const two_doubles x = load2(&xc[j]);
            probe = probe + (x - x);
        }
        bool finite = probe[0] == 0 && probe[1] == 0;
        if (j < ND_) finite = finite && std::isfinite(xc[j]);
        if (!finite) {
            for (int i = 0; i < ND_; ++i) out[i] = row_times_state((*Q_)[i], xc, ND_);
            return;
        }
    }
    two_doubles sums[max_pairs];
    kernels[pairs_](pair_q_, xc, pair_columns_, sums);
    const int* column = list_column_.data();
    const double* q = list_q_.data();
    for (const ListPair& list : lists_) {
        two_doubles acc = list.pair >= 0 ? sums[list.pair] : two_doubles{0.0, 0.0};
        for (int t = list.first; t < list.first + list.length; ++t) {
            const two_doubles x = {xc[column[2 * t]], xc[column[2 * t + 1]]};
            acc = acc + load2(q + 2 * t) * x;
        }
        if (list.pair >= 0) sums[list.pair] = acc;
        else {
            out[list.row[0]] = acc[0];
            if (list.row[1] >= 0) out[list.row[1]] = acc[1];
        }
    }
    for (int p = 0; p < pairs_; ++p) {
        out[pair_row_[2 * p]] = sums[p][0];
        if (pair_row_[2 * p + 1] >= 0) out[pair_row_[2 * p + 1]] = sums[p][1];
    }
}

StepKernel::StepKernel(const Model& m, double delta)
    : product_(m), delta_(delta), force_scale_((2 * delta) * delta / m.MP[0]) {
    for (int i = 0; i < m.ND; ++i) damping_[i] = m.MM[i] / m.MP[i];
}

void StepKernel::advance(const Model& m, ModelData& d, bool need_sumx) const {
    d.force[0] = force_scale_ * d.forte;
    if (need_sumx) {
        double sumx = 0;
        for (int j = 0; j < m.ND; ++j) sumx = sumx + d.xc[j] * m.R[j] * 1000;
        d.sumx = sumx;
    }
    product_.apply(d.xc, d.xn);
    // xn = Q*xc - (MM/MP)*xp + force and vc = (xc - xp)/delta, two masses at a time.
    const two_doubles delta = {delta_, delta_};
    int i = 0;
    for (; i + 1 < m.ND; i += 2) {
        const two_doubles xp = load2(&d.xp[i]);
        const two_doubles xc = load2(&d.xc[i]);
        store2(&d.xn[i], load2(&d.xn[i]) - load2(&damping_[i]) * xp + load2(&d.force[i]));
        store2(&d.vc[i], (xc - xp) / delta);
    }
    for (; i < m.ND; ++i) {
        d.xn[i] = d.xn[i] - damping_[i] * d.xp[i] + d.force[i];
        d.vc[i] = (d.xc[i] - d.xp[i]) / delta_;
    }
}

void StepKernel::shift(const Model& m, ModelData& d) {
    int i = 0;
    for (; i + 1 < m.ND; i += 2) {
        store2(&d.xp[i], load2(&d.xc[i]));
        store2(&d.xc[i], load2(&d.xn[i]));
    }
    for (; i < m.ND; ++i) {
        d.xp[i] = d.xc[i];
        d.xc[i] = d.xn[i];
    }
}

double StepKernel::velocity_sum(const Model& m, const ModelData& d) {
    double sum = d.vc[0] * m.R[0];
    for (int j = m.vvso + 1; j < m.ND; ++j) sum = sum + d.vc[j] * m.R[j];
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
