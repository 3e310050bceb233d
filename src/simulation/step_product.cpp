#include "simulation/step_product.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "simulation/vector_lanes.hpp"

namespace lfsim {

namespace {

// The displacements of one term of a list, lane by lane, built in registers: lanes stored one
// by one and loaded as a whole would wait for the stores to drain.
[[gnu::always_inline]] inline void gather(two_doubles& x, const MassVector& xc, const int* column) {
    x = two_doubles{xc[column[0]], xc[column[1]]};
}

[[gnu::always_inline]] inline void gather(four_doubles& x, const MassVector& xc, const int* column) {
    x = four_doubles{xc[column[0]], xc[column[1]], xc[column[2]], xc[column[3]]};
}

// The dense part of the product: G groups of rows over the first columns, each lane a row.
template <class V, int G>
[[gnu::always_inline]] inline void sum_groups(const StepProduct::GroupColumns& q, const MassVector& xc, int columns,
                                              V* sums) {
    constexpr int W = lanes_of<V>;
    V acc[G];
#pragma GCC unroll 16
    for (int g = 0; g < G; ++g) acc[g] = V{};
    for (int j = 0; j < columns; ++j) {
        const double x = xc[j];
        const double* column = q[j].data();
#pragma GCC unroll 16
        for (int g = 0; g < G; ++g) {
            V c;
            load(c, column + W * g);
            acc[g] = acc[g] + c * x;
        }
    }
#pragma GCC unroll 16
    for (int g = 0; g < G; ++g) sums[g] = acc[g];
}

// A model summed wholly in groups, rows 0..ND-1 in order over every column: the sums go
// straight from the registers to their rows.
template <class V, int G>
[[gnu::always_inline]] inline void sum_rows_in_order(const StepProduct::GroupColumns& q, const MassVector& xc, int ND,
                                                     MassVector& out) {
    constexpr int W = lanes_of<V>;
    V sums[G];
    sum_groups<V, G>(q, xc, ND, sums);
#pragma GCC unroll 16
    for (int g = 0; g < G; ++g) {
        if (W * g + W <= ND) store(&out[W * g], sums[g]);
        else
            for (int l = 0; W * g + l < ND; ++l) out[W * g + l] = sums[g][l];
    }
}

// The same in the four-double lanes with one more term for each group beyond the groups'
// columns: each row's one non-zero coefficient there, or a zero after its sum.
template <int G>
[[gnu::always_inline]] inline void sum_rows_in_order_with_tail(const StepProduct::Layout& s, const MassVector& xc,
                                                               MassVector& out) {
    four_doubles sums[G];
    sum_groups<four_doubles, G>(s.group_q, xc, s.group_columns, sums);
    const int* start = s.tail_start.data();
    const int* column = s.tail_column.data();
    const double* q = s.tail_q.data();
#pragma GCC unroll 16
    for (int g = 0; g < G; ++g) {
        four_doubles x, c;
        if (start[g] >= 0) load(x, &xc[start[g]]);
        else gather(x, xc, column + 4 * g);
        load(c, q + 4 * g);
        sums[g] = sums[g] + c * x;
    }
#pragma GCC unroll 16
    for (int g = 0; g < G; ++g) {
        if (4 * g + 4 <= s.ND) store(&out[4 * g], sums[g]);
        else
            for (int l = 0; 4 * g + l < s.ND; ++l) out[4 * g + l] = sums[g][l];
    }
}

// The sums of W rows to their places. The rows of a group or of a list of rows outside the
// groups are consecutive, from a multiple of W; only the one with the last row can have fewer
// than W. Stored whole, they are loaded whole by the update without waiting.
template <class V>
[[gnu::always_inline]] inline void put_rows(MassVector& out, const int* rows, const V& sums) {
    constexpr int W = lanes_of<V>;
    if (rows[W - 1] >= 0) store(&out[rows[0]], sums);
    else
        for (int l = 0; l < W && rows[l] >= 0; ++l) out[rows[l]] = sums[l];
}

// The lists after the dense part, then every row's sum to its place.
template <class V, class DenseSums>
[[gnu::always_inline]] inline void product_in_lanes(const StepProduct::Layout& s, DenseSums dense, const MassVector& xc,
                                                    MassVector& out) {
    constexpr int W = lanes_of<V>;
    V sums[StepProduct::max_group_rows / W];
    dense(s.group_q, xc, s.group_columns, sums);
    const int* column = s.list_column.data();
    const double* q = s.list_q.data();
    for (const StepProduct::Layout::List& list : s.lists) {
        V acc = list.group >= 0 ? sums[list.group] : V{};
        for (int t = list.first; t < list.first + list.length; ++t) {
            V x, c;
            gather(x, xc, column + W * t);
            load(c, q + W * t);
            acc = acc + c * x;
        }
        if (list.group >= 0) sums[list.group] = acc;
        else put_rows(out, list.row, acc);
    }
    for (int g = 0; g < s.groups; ++g) put_rows(out, &s.group_row[W * g], sums[g]);
}

// One function of each width for each number of groups, so that the accumulators stay in
// registers.
template <int G>
void sum_pairs(const StepProduct::GroupColumns& q, const MassVector& xc, int columns, two_doubles* sums) {
    sum_groups<two_doubles, G>(q, xc, columns, sums);
}

template <int G>
LFSIM_AVX void sum_quads(const StepProduct::GroupColumns& q, const MassVector& xc, int columns, four_doubles* sums) {
    sum_groups<four_doubles, G>(q, xc, columns, sums);
}

template <int G>
void rows_in_pairs(const StepProduct::GroupColumns& q, const MassVector& xc, int ND, MassVector& out) {
    sum_rows_in_order<two_doubles, G>(q, xc, ND, out);
}

template <int G>
LFSIM_AVX void rows_in_quads(const StepProduct::GroupColumns& q, const MassVector& xc, int ND, MassVector& out) {
    sum_rows_in_order<four_doubles, G>(q, xc, ND, out);
}

template <int G>
LFSIM_AVX void rows_in_quads_with_tail(const StepProduct::Layout& s, const MassVector& xc, MassVector& out) {
    sum_rows_in_order_with_tail<G>(s, xc, out);
}

using TailKernel = void (*)(const StepProduct::Layout&, const MassVector&, MassVector&);

template <int... G>
constexpr std::array<TailKernel, sizeof...(G)> quad_tail_kernels(std::integer_sequence<int, G...>) {
    return {&rows_in_quads_with_tail<G>...};
}

template <class V>
using DenseKernel = void (*)(const StepProduct::GroupColumns&, const MassVector&, int, V*);
using RowsKernel = void (*)(const StepProduct::GroupColumns&, const MassVector&, int, MassVector&);

template <int... G>
constexpr std::array<DenseKernel<two_doubles>, sizeof...(G)> pair_kernels(std::integer_sequence<int, G...>) {
    return {&sum_pairs<G>...};
}

template <int... G>
constexpr std::array<DenseKernel<four_doubles>, sizeof...(G)> quad_kernels(std::integer_sequence<int, G...>) {
    return {&sum_quads<G>...};
}

template <int... G>
constexpr std::array<RowsKernel, sizeof...(G)> pair_rows_kernels(std::integer_sequence<int, G...>) {
    return {&rows_in_pairs<G>...};
}

template <int... G>
constexpr std::array<RowsKernel, sizeof...(G)> quad_rows_kernels(std::integer_sequence<int, G...>) {
    return {&rows_in_quads<G>...};
}

constexpr auto pairs = pair_kernels(std::make_integer_sequence<int, StepProduct::max_group_rows / 2 + 1>{});
constexpr auto quads = quad_kernels(std::make_integer_sequence<int, StepProduct::max_group_rows / 4 + 1>{});
constexpr auto pair_rows = pair_rows_kernels(std::make_integer_sequence<int, StepProduct::max_group_rows / 2 + 1>{});
constexpr auto quad_rows = quad_rows_kernels(std::make_integer_sequence<int, StepProduct::max_group_rows / 4 + 1>{});
constexpr auto quad_tails = quad_tail_kernels(std::make_integer_sequence<int, StepProduct::max_group_rows / 4 + 1>{});

void product_in_pairs(const StepProduct::Layout& s, const MassVector& xc, MassVector& out) {
    if (s.in_order) pair_rows[s.groups](s.group_q, xc, s.group_columns, out);
    else product_in_lanes<two_doubles>(s, pairs[s.groups], xc, out);
}

LFSIM_AVX void product_in_quads(const StepProduct::Layout& s, const MassVector& xc, MassVector& out) {
    if (s.tail) quad_tails[s.groups](s, xc, out);
    else if (s.in_order) quad_rows[s.groups](s.group_q, xc, s.group_columns, out);
    else product_in_lanes<four_doubles>(s, quads[s.groups], xc, out);
}

// Whether the first ND displacements are all finite: x - x is 0 for a finite x and nan for
// inf or nan.
template <class V>
[[gnu::always_inline]] inline bool all_finite(const MassVector& xc, int ND) {
    constexpr int W = lanes_of<V>;
    V probe{};
    int j = 0;
    for (; j + W <= ND; j += W) {
        V x;
        load(x, &xc[j]);
        probe = probe + (x - x);
    }
    // Every lane and every term is 0 or nan, and so is their sum.
    double sum = 0;
    for (; j < ND; ++j) sum = sum + (xc[j] - xc[j]);
#pragma GCC unroll 4
    for (int l = 0; l < W; ++l) sum = sum + probe[l];
    return sum == 0;
}

bool finite_in_pairs(const MassVector& xc, int ND) { return all_finite<two_doubles>(xc, ND); }

LFSIM_AVX bool finite_in_quads(const MassVector& xc, int ND) { return all_finite<four_doubles>(xc, ND); }

}  // namespace

StepProduct::StepProduct(const Model& s, StepLanes lanes) : ND_(s.ND), Q_(&s.Q) {
    Layout& L = layout_;
    const int W = static_cast<int>(usable_lanes(lanes));
    L.lanes = W;
    // Groups of rows with mostly non-zero coefficients are summed W at a time; in a small
    // model every row is, over every column, which needs no lists and no check of the
    // displacements. In the four-double lanes every row of any model is, in order: over the
    // columns most rows use, then, where no row has more than one non-zero coefficient
    // beyond them, one term more (the models the run builds: the chambers' columns, then one
    // duct each), and otherwise over every column.
    const bool small = ND_ <= small_model;
    const bool all_dense = small || W == 4;
    L.ND = ND_;
    std::vector<int> sparse;
    for (int first = 0; first < ND_; first += W) {
        const int rows = std::min(W, ND_ - first);
        int used = 0;
        for (int j = 0; j < ND_; ++j) {
            bool any = false;
            for (int r = 0; r < rows; ++r) any = any || s.Q[first + r][j] != 0;
            if (any) ++used;
        }
        if (all_dense || 2 * used > ND_) {
            const int g = L.groups++;
            for (int l = 0; l < W; ++l) L.group_row[W * g + l] = l < rows ? first + l : -1;
        } else {
            for (int r = 0; r < rows; ++r) sparse.push_back(first + r);
        }
    }
    // The groups run over the columns up to the last one that most of their rows use; what
    // their rows have beyond it follows as a list, after the group's sum, in column order.
    int dense_rows = 0;
    for (int r = 0; r < W * L.groups; ++r) dense_rows += L.group_row[r] >= 0 ? 1 : 0;
    for (int j = 0; j < ND_; ++j) {
        int used = 0;
        for (int r = 0; r < W * L.groups; ++r)
            if (L.group_row[r] >= 0 && s.Q[L.group_row[r]][j] != 0) ++used;
        if (small || 2 * used > dense_rows) L.group_columns = j + 1;
    }
    std::vector<int> tail(static_cast<size_t>(ND_), -1);  // a row's column beyond the groups'
    if (W == 4 && !small) {
        for (int i = 0; i < ND_ && L.group_columns < ND_; ++i)
            for (int j = L.group_columns; j < ND_; ++j)
                if (s.Q[i][j] != 0) {  // a nan coefficient is not zero and stays
                    if (tail[i] >= 0) L.group_columns = ND_;  // two: every column instead
                    tail[i] = j;
                }
        L.tail = L.group_columns < ND_;
        drops_zeros_ = L.tail;
    }
    for (int r = 0; r < W * L.groups; ++r)
        for (int j = 0; j < L.group_columns; ++j) L.group_q[j][r] = L.group_row[r] >= 0 ? s.Q[L.group_row[r]][j] : 0.0;
    if (L.tail) {
        for (int g = 0; g < L.groups; ++g) {
            // Where the terms lie on one diagonal, column = row + offset, their four
            // displacements are consecutive and loaded at once. A padding lane of a row then
            // multiplies the diagonal's displacement, which must be one of the model's (finite
            // whenever the tail is used), and a lane with no row (past the last) only has to
            // read within the state. Otherwise they are gathered, a padding lane reading
            // column 0.
            int offset = 0;
            bool found = false, diagonal = true;
            for (int i = 4 * g; i < 4 * g + 4; ++i) {
                if (i >= ND_ || tail[i] < 0) continue;
                if (found && tail[i] - i != offset) diagonal = false;
                offset = tail[i] - i;
                found = true;
            }
            for (int i = 4 * g; i < 4 * g + 4; ++i)
                if (i + offset < 0 || i + offset >= (i < ND_ ? ND_ : max_masses)) diagonal = false;
            L.tail_start.push_back(diagonal ? 4 * g + offset : -1);
            for (int i = 4 * g; i < 4 * g + 4; ++i) {
                const bool term = i < ND_ && tail[i] >= 0;
                L.tail_column.push_back(term ? tail[i] : 0);
                L.tail_q.push_back(term ? s.Q[i][tail[i]] : 0.0);
            }
        }
        L.in_order = true;
        return;
    }
    // The rest goes in lists, W rows at a time: each row's non-zero coefficients from a column
    // on, in column order, the shorter lists padded with zeros at their end (adding +-0 to the
    // finished sum changes nothing while the displacements are finite).
    auto nonzero = [&](int row, int from_column) {
        std::vector<int> columns;
        if (row < 0) return columns;
        for (int j = from_column; j < ND_; ++j)
            if (s.Q[row][j] != 0) columns.push_back(j);  // a nan coefficient is not zero and stays
        return columns;
    };
    auto add_lists = [&](const int* rows, int from_column, int group) {
        std::vector<int> c[max_lanes];
        size_t length = 0;
        for (int l = 0; l < W; ++l) {
            c[l] = nonzero(rows[l], from_column);
            length = std::max(length, c[l].size());
        }
        if (from_column < ND_) drops_zeros_ = true;
        if (group >= 0 && length == 0) return;
        Layout::List list{{-1, -1, -1, -1}, group, static_cast<int>(L.list_column.size()) / W, static_cast<int>(length)};
        for (int l = 0; l < W; ++l) list.row[l] = rows[l];
        for (size_t t = 0; t < length; ++t) {
            // A padding term repeats the column of a lane that has a term, so its load is an
            // ordinary one.
            int some_column = 0;
            for (int l = W - 1; l >= 0; --l)
                if (t < c[l].size()) some_column = c[l][t];
            for (int l = 0; l < W; ++l) {
                const bool term = t < c[l].size();
                L.list_column.push_back(term ? c[l][t] : some_column);
                L.list_q.push_back(term ? s.Q[rows[l]][c[l][t]] : 0.0);
            }
        }
        L.lists.push_back(list);
    };
    for (int g = 0; g < L.groups; ++g) add_lists(&L.group_row[W * g], L.group_columns, g);
    for (size_t r = 0; r < sparse.size(); r += W) {
        int rows[max_lanes] = {-1, -1, -1, -1};
        for (int l = 0; l < W && r + l < sparse.size(); ++l) rows[l] = sparse[r + l];
        add_lists(rows, 0, -1);
    }
    L.in_order = all_dense;
}

double StepProduct::reference_row(const Model& m, const MassVector& xc, int i) { return row_times_state(m.Q[i], xc, m.ND); }

void StepProduct::apply(const MassVector& xc, MassVector& out) const {
    const bool four = layout_.lanes == 4;
    if (drops_zeros_ && !(four ? finite_in_quads(xc, ND_) : finite_in_pairs(xc, ND_))) {
        for (int i = 0; i < ND_; ++i) out[i] = row_times_state((*Q_)[i], xc, ND_);
        return;
    }
    if (four) product_in_quads(layout_, xc, out);
    else product_in_pairs(layout_, xc, out);
}

}  // namespace lfsim
