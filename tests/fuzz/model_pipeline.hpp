// The stages of one case after its record is read, as the case loop runs them, for the targets
// that drive the readers one at a time.
#pragma once

#include "fuzz_support.hpp"
#include "input/case_record.hpp"
#include "input/time_base.hpp"
#include "model/mass_vectors.hpp"
#include "model/step_matrices.hpp"
#include "model/step_stability.hpp"
#include "simulation/divergence.hpp"
#include "simulation/recursion.hpp"

namespace lfsim::fuzz {

// Builds the model of the case just read and, if that is accepted, simulates it once when its
// time base is no longer than max_rows steps. Returns false where the run would stop.
inline bool build_and_step(ModelState& s, RunFiles& run, int max_rows) {
    if (!set_time_base(s, run).ok()) return false;
    if (!build_vectors(s, run).ok()) return false;
    build_matrices(s, run);
    if (!check_before_stepping(s, run).ok()) return false;
    check_model(s);
    if (s.n_rows > max_rows) return true;
    if (!recursion(s, run).ok()) return false;
    warn_once_if_not_finite(s, run);
    return true;
}

}  // namespace lfsim::fuzz
