// A model built by the case pipeline from small input texts, for kernel tests and benchmarks.
#pragma once

#include "state/model_state.hpp"

namespace lfsim::test {

// A case of n sub-chambers (plausible, all different sizes) under a sine of F Hz at the given
// resolution bit, as the case pipeline leaves it for its first time step.
struct BuiltModel {
    Model model;
    ModelData data;
};
BuiltModel built_model(int n, double F = 100, int bit = 10);

}  // namespace lfsim::test
