// The product Q*xc of every time step: one row of it the plain way, and the fast product.
//
// Each row is summed from +0 in increasing column. A running sum that starts at +0 is never -0,
// and adding a +-0 term to a sum that is not -0 leaves it unchanged; so a term whose coefficient
// is zero may be added or dropped as long as its displacement is finite (0 * inf and 0 * nan are
// nan, not zero). The fast product therefore sums the rows with many non-zero coefficients a
// group of rows at a time (two or four, the width of the lanes) over the columns most of them
// use, zeros included (always exact), and the rest over their non-zero coefficients only (exact
// while every displacement is finite; a step whose displacements are not all finite is formed
// by the reference rows instead). Every lane adds its own row's terms in the row's own column
// order, so neither the grouping nor the width of the lanes changes a sum.
#pragma once

#include <array>
#include <cmath>
#include <vector>

#include "simulation/step_lanes.hpp"
#include "state/model_state.hpp"

namespace lfsim {

// Q is mostly zeros (each duct mass couples to at most its chamber's masses). The running sum
// starts at +0, and adding +-0 to a sum that started at +0 never changes it (+0 + -0 is +0), so
// skipping exact zero coefficients leaves the sum bit-identical. A zero times an infinite or
// nan displacement is nan, not zero, so such a term is kept.
inline double row_times_state(const std::array<double, max_masses>& q, const MassVector& xc, int ND) {
    double sum = 0;
    for (int j = 0; j < ND; ++j)
        if (q[j] != 0 || !std::isfinite(xc[j])) sum = sum + q[j] * xc[j];
    return sum;
}

class StepProduct {
public:
    // Keeps a reference to m's step matrix: m must outlive the product.
    explicit StepProduct(const Model& m, StepLanes lanes);

    // out[i] = sum over j = 0..ND-1 of Q[i][j] * xc[j], for i = 0..ND-1.
    void apply(const MassVector& xc, MassVector& out) const;

    // Row i summed from +0 in increasing column, zero coefficients skipped unless the
    // displacement they multiply is not finite (row_times_state). The reference for apply(),
    // which equals it bit for bit.
    static double reference_row(const Model& m, const MassVector& xc, int i);

    // The lanes asked for, or two where the processor has no wider ones.
    StepLanes lanes() const { return static_cast<StepLanes>(layout_.lanes); }

    static constexpr int max_lanes = 4;
    static constexpr int max_group_rows = (max_masses + max_lanes - 1) / max_lanes * max_lanes;  // 28
    static constexpr int small_model = 13;  // masses up to which every row goes in a group
    using GroupColumns = std::array<std::array<double, max_group_rows>, max_masses>;

    // How the rows are summed, W = lanes rows at a time. Rows summed in groups over columns
    // 0..group_columns-1, zeros included: group g holds rows group_row[W*g + l] for l = 0..W-1
    // (-1 for none), its coefficients of column j at group_q[j][W*g + l].
    struct Layout {
        int lanes = 2;
        int ND = 0;
        bool in_order = false;  // every row in a group, in order, over every column: no lists
        int groups = 0;
        int group_columns = 0;
        std::array<int, max_group_rows> group_row{};
        alignas(32) GroupColumns group_q{};
        // Lists of non-zero coefficients in column order, W rows at a time: the columns of the
        // grouped rows beyond group_columns, continuing their group's sums, and the other rows,
        // summed from +0. Term t of a list has columns list_column[W*t + l] and coefficients
        // list_q[W*t + l] for its rows.
        struct List {
            int row[max_lanes];  // -1 for none
            int group;           // the group continued, or -1
            int first;           // first term
            int length;
        };
        std::vector<List> lists;
        std::vector<int> list_column;
        std::vector<double> list_q;
        // In the four-double lanes, every row in a group in order and one term more for each
        // group: its displacements the four consecutive ones from tail_start[g], or (-1) those
        // of the columns tail_column[4g + l], its coefficients tail_q[4g + l].
        bool tail = false;
        std::vector<int> tail_start;
        std::vector<int> tail_column;
        std::vector<double> tail_q;
    };

private:
    int ND_ = 0;
    const MassMatrix* Q_;  // the model's, for the steps whose displacements are not all finite
    Layout layout_;
    bool drops_zeros_ = false;  // some zero coefficient is left out: exact for finite xc only
};

}  // namespace lfsim
