// One time step of the central-difference scheme: the fast kernel, and the plain reference,
// which forms every quantity with the expressions of the scheme in their order (the force term,
// sumx, then row by row xn and vc), and against which the kernel is proven bit for bit. Its
// update, two or four masses at a time, is element by element, so the lanes change no bit.
#pragma once

#include "simulation/step_lanes.hpp"
#include "simulation/step_product.hpp"
#include "state/model_state.hpp"

namespace lfsim {

// The arithmetic of one time step: the force term, sumx, xn and vc from xp and xc.
class StepKernel {
public:
    // Takes out of the loop what does not change during one simulation (Q, MP, MM, and the step
    // delta the simulation takes), formed with the same operations as inside the step, so that
    // no bit changes.
    StepKernel(const Model& m, double delta, StepLanes lanes);

    // sumx is written only to the history files: need_sumx says whether this step forms it.
    void advance(const Model& m, ModelData& d, bool need_sumx) const;
    // advance, then shift, in one pass over the masses: for a step whose state before the shift
    // nothing but vc is read from (no history row).
    void advance_and_shift(const Model& m, ModelData& d, bool need_sumx) const;

    // The shift at the end of a step: xp = xc, then xc = xn, for every mass.
    static void shift(const Model& m, ModelData& d);
    // sumv = vc[0]*R[0] plus vc[j]*R[j] for j from vvso+1, in increasing j.
    static double velocity_sum(const Model& m, const ModelData& d);

    // The reference step: force[0] = (2*delta)*delta/MP[0]*forte, sumx, then for each row
    // xn = Q*xc - (MM/MP)*xp + force and vc = (xc - xp)/delta.
    static void advance_reference(const Model& m, ModelData& d);

private:
    template <bool Shift>
    void step(const Model& m, ModelData& d, bool need_sumx) const;

    StepProduct product_;
    StepLanes lanes_;
    double delta_;
    double force_scale_;  // force[0] = (2*delta)*delta/MP[0] * forte
    alignas(32) MassVector damping_{};  // MM/MP
};

}  // namespace lfsim
