// The width of the vector lanes the time step runs in: two doubles (128 bits, which every
// x86-64 processor has) or four (256 bits, AVX). Each lane is rounded on its own, exactly as the
// scalar operation is, and no multiply is fused with an add, so the width changes the speed of
// a step and never a bit of it.
#pragma once

namespace lfsim {

enum class StepLanes { two = 2, four = 4 };

// Whether this processor, and the system that runs on it, executes 256-bit AVX instructions.
bool processor_has_avx();

// The lanes for a model of ND masses under a setting of LFSIM_LANES: "128" the two-double
// lanes, "256" the four-double ones where the processor has them, and anything else (unset
// included) the four-double lanes from more than seven masses on where the processor has them.
// Below that the groups of four rows are mostly empty and the two-double step is as fast.
StepLanes step_lanes(const char* setting, bool has_avx, int ND);

// The lanes of this run for a model of ND masses, from the environment and the processor, which
// are read once.
StepLanes run_step_lanes(int ND);

}  // namespace lfsim
