// One time step of the central-difference scheme: the fast kernel, and the plain reference,
// which forms every quantity with the expressions of the scheme in their order (the force term,
// sumx, then row by row xn and vc), and against which the kernel is proven bit for bit.
//
// The product Q*xc: each row is summed from +0 in increasing column. A running sum that starts
// at +0 is never -0, and adding a +-0 term to a sum that is not -0 leaves it unchanged; so a
// term whose coefficient is zero may be added or dropped as long as its displacement is finite
// (0 * inf and 0 * nan are nan, not zero). The rows with many non-zero coefficients are
// therefore summed two at a time over every column, zeros included (always exact), and the
// others over their non-zero coefficients only (exact while every displacement is finite; a
// step whose displacements are not all finite is formed by the reference rows instead).
#pragma once

#include <array>
#include <vector>

#include "state/model_state.hpp"

namespace lfsim {

class StepProduct {
public:
    // Keeps a reference to m's step matrix: m must outlive the product.
    explicit StepProduct(const Model& m);

    // out[i] = sum over j = 0..ND-1 of Q[i][j] * xc[j], for i = 0..ND-1.
    void apply(const MassVector& xc, MassVector& out) const;

    // Row i summed from +0 in increasing column, zero coefficients skipped unless the
    // displacement they multiply is not finite (row_times_state). The reference for apply(),
    // which equals it bit for bit.
    static double reference_row(const Model& m, const MassVector& xc, int i);

    static constexpr int max_pairs = (max_masses + 1) / 2;
    static constexpr int small_model = 13;  // masses up to which every row goes in a pair
    using PairColumns = std::array<std::array<double, 2 * max_pairs>, max_masses>;

private:
    int ND_ = 0;
    const MassMatrix* Q_;  // the model's, for the steps whose displacements are not all finite
    // Rows summed in pairs over columns 0..pair_columns_-1, zeros included: pair p holds rows
    // pair_row_[2p] and pair_row_[2p+1] (-1 for none), its coefficients of column j at
    // pair_q_[j][2p], [2p+1].
    int pairs_ = 0;
    int pair_columns_ = 0;
    std::array<int, 2 * max_pairs> pair_row_{};
    alignas(16) PairColumns pair_q_{};
    // Lists of non-zero coefficients in column order, two rows at a time: the columns of the
    // paired rows beyond pair_columns_, continuing their pair's sums, and the other rows,
    // summed from +0. Term t of a list has columns list_column_[2t], [2t+1] and coefficients
    // list_q_[2t], [2t+1] for its two rows.
    struct ListPair {
        int row[2];  // -1 for none
        int pair;    // the pair continued, or -1
        int first;   // first term
        int length;
    };
    std::vector<ListPair> lists_;
    std::vector<int> list_column_;
    std::vector<double> list_q_;
    bool drops_zeros_ = false;  // some zero coefficient is left out: exact for finite xc only
};

// The arithmetic of one time step: the force term, sumx, xn and vc from xp and xc.
class StepKernel {
public:
    // Takes out of the loop what does not change during one simulation (Q, MP, MM, and the step
    // delta the simulation takes), formed with the same operations as inside the step, so that
    // no bit changes.
    StepKernel(const Model& m, double delta);

    // sumx is written only to the history files: need_sumx says whether this step forms it.
    void advance(const Model& m, ModelData& d, bool need_sumx) const;

    // The shift at the end of a step: xp = xc, then xc = xn, for every mass.
    static void shift(const Model& m, ModelData& d);
    // sumv = vc[0]*R[0] plus vc[j]*R[j] for j from vvso+1, in increasing j.
    static double velocity_sum(const Model& m, const ModelData& d);

    // The reference step: force[0] = (2*delta)*delta/MP[0]*forte, sumx, then for each row
    // xn = Q*xc - (MM/MP)*xp + force and vc = (xc - xp)/delta.
    static void advance_reference(const Model& m, ModelData& d);

private:
    StepProduct product_;
    double delta_;
    double force_scale_;  // force[0] = (2*delta)*delta/MP[0] * forte
    alignas(16) MassVector damping_{};  // MM/MP
};

}  // namespace lfsim
