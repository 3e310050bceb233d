// The width of the vector lanes the time step runs in: two doubles (128 bits, which every
// x86-64 processor has) or four (256 bits, AVX). Each lane is rounded on its own, exactly as the
// scalar operation is, and no multiply is fused with an add, so the width changes the speed of
// a step and never a bit of it.
#pragma once

namespace lfsim {

enum class StepLanes { two = 2, four = 4 };

// Whether this processor, and the system that runs on it, executes 256-bit AVX instructions.
bool processor_has_avx();

// The lanes a setting of LFSIM_LANES asks for: "128" the two-double lanes, anything else (unset
// included) the widest the processor has.
StepLanes step_lanes(const char* setting, bool has_avx);

// The lanes of this run, from the environment and the processor, told once.
StepLanes run_step_lanes();

}  // namespace lfsim
