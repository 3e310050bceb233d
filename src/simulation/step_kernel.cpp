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

// The lists of one group; L is their length, or 0 for any length.
template <int L>
void StepProduct::sum_lists(const ListGroup& g, const MassVector& xc, MassVector& out) {
    const int length = L > 0 ? L : g.length;
    const int* column = g.column.data();
    const double* coefficient = g.coefficient.data();
    for (size_t r = 0; r < g.row.size(); ++r, column += length, coefficient += length) {
        double sum = g.continues ? out[g.row[r]] : 0.0;
        for (int t = 0; t < length; ++t) sum = sum + coefficient[t] * xc[column[t]];
        out[g.row[r]] = sum;
    }
}

StepProduct::StepProduct(const ModelState& s) : ND_(s.ND) {
    // Rows with mostly non-zero coefficients are summed two at a time.
    std::vector<int> sparse;
    for (int first = 0; first < ND_; first += 2) {
        const bool has_second = first + 1 < ND_;
        int used = 0;
        for (int j = 0; j < ND_; ++j)
            if (s.Q[first][j] != 0 || (has_second && s.Q[first + 1][j] != 0)) ++used;
        if (2 * used > ND_) {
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
        if (2 * used > dense_rows) pair_columns_ = j + 1;
    }
    for (int p = 0; p < pairs_; ++p)
        for (int j = 0; j < pair_columns_; ++j) {
            pair_q_[j][2 * p] = s.Q[pair_row_[2 * p]][j];
            pair_q_[j][2 * p + 1] = pair_row_[2 * p + 1] >= 0 ? s.Q[pair_row_[2 * p + 1]][j] : 0.0;
        }
    auto add_list = [&](int row, int from_column, bool continues) {
        std::vector<int> columns;
        for (int j = from_column; j < ND_; ++j)
            if (s.Q[row][j] != 0) columns.push_back(j);  // a nan coefficient is not zero and stays
        // Zeros are dropped wherever a list stands for columns.
        if (from_column < ND_) drops_zeros_ = true;
        const int length = static_cast<int>(columns.size());
        if (continues && length == 0) return;
        ListGroup* group = nullptr;
        for (ListGroup& g : groups_)
            if (g.length == length && g.continues == continues) group = &g;
        if (!group) {
            groups_.push_back(ListGroup{length, continues, {}, {}, {}});
            group = &groups_.back();
        }
        group->row.push_back(row);
        for (int j : columns) {
            group->column.push_back(j);
            group->coefficient.push_back(s.Q[row][j]);
        }
    };
    for (int r = 0; r < 2 * pairs_; ++r)
        if (pair_row_[r] >= 0) add_list(pair_row_[r], pair_columns_, true);
    for (int row : sparse) add_list(row, 0, false);
}

double StepProduct::reference_row(const ModelState& s, int i) {
    double sum = 0;
    for (int j = 0; j < s.ND; ++j)
        if (s.Q[i][j] != 0 || !std::isfinite(s.xc[j])) sum = sum + s.Q[i][j] * s.xc[j];
    return sum;
}

void StepProduct::apply(const ModelState& s, MassVector& out) const {
    if (drops_zeros_) {
        // x - x is 0 for a finite x and nan for inf or nan.
        two_doubles probe = {0.0, 0.0};
        int j = 0;
        for (; j + 1 < ND_; j += 2) {
            const two_doubles x = load2(&s.xc[j]);
            probe = probe + (x - x);
        }
        bool finite = probe[0] == 0 && probe[1] == 0;
        if (j < ND_) finite = finite && std::isfinite(s.xc[j]);
        if (!finite) {
            for (int i = 0; i < ND_; ++i) out[i] = reference_row(s, i);
            return;
        }
    }
    two_doubles sums[max_pairs];
    kernels[pairs_](pair_q_, s.xc, pair_columns_, sums);
    for (int p = 0; p < pairs_; ++p) {
        out[pair_row_[2 * p]] = sums[p][0];
        if (pair_row_[2 * p + 1] >= 0) out[pair_row_[2 * p + 1]] = sums[p][1];
    }
    for (const ListGroup& g : groups_) {
        switch (g.length) {
        case 1: sum_lists<1>(g, s.xc, out); break;
        case 2: sum_lists<2>(g, s.xc, out); break;
        case 3: sum_lists<3>(g, s.xc, out); break;
        default: sum_lists<0>(g, s.xc, out); break;
        }
    }
}

StepKernel::StepKernel(const ModelState& s) : product_(s), force_scale_((2 * s.delta) * s.delta / s.MP[0]) {
    for (int i = 0; i < s.ND; ++i) damping_[i] = s.MM[i] / s.MP[i];
}

void StepKernel::advance(ModelState& s, bool need_sumx) const {
    s.force[0] = force_scale_ * s.forte;
    if (need_sumx) {
        double sumx = 0;
        for (int j = 0; j < s.ND; ++j) sumx = sumx + s.xc[j] * s.R[j] * 1000;
        s.sumx = sumx;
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

void StepKernel::shift(ModelState& s) {
    int i = 0;
    for (; i + 1 < s.ND; i += 2) {
        store2(&s.xp[i], load2(&s.xc[i]));
        store2(&s.xc[i], load2(&s.xn[i]));
    }
    for (; i < s.ND; ++i) {
        s.xp[i] = s.xc[i];
        s.xc[i] = s.xn[i];
    }
}

double StepKernel::velocity_sum(const ModelState& s) {
    double sum = s.vc[0] * s.R[0];
    for (int j = s.vvso + 1; j < s.ND; ++j) sum = sum + s.vc[j] * s.R[j];
    return sum;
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
