// The vector lanes of the time step: two or four doubles that the compiler keeps in one vector
// register, each lane rounded on its own, exactly as the scalar operation is. For the files of
// the step only; the four-double lanes are used only inside functions compiled for AVX (LFSIM_AVX),
// which run only on a processor that has it (usable_lanes).
#pragma once

#include "simulation/step_lanes.hpp"

namespace lfsim {

typedef double two_doubles __attribute__((vector_size(16)));
typedef double four_doubles __attribute__((vector_size(32)));

#if defined(__x86_64__) || defined(__i386__)
#define LFSIM_AVX __attribute__((target("avx")))
#define LFSIM_HAS_AVX_PATH 1
#else
#define LFSIM_AVX
#define LFSIM_HAS_AVX_PATH 0
#endif

template <class V>
constexpr int lanes_of = sizeof(V) / sizeof(double);

// The bodies of the kernels are written once for either width and inlined into the functions
// of each width, so that the four-double lanes are compiled for AVX only.
template <class V>
[[gnu::always_inline]] inline void load(V& v, const double* p) {
    __builtin_memcpy(&v, p, sizeof v);
}

template <class V>
[[gnu::always_inline]] inline void store(double* p, const V& v) {
    __builtin_memcpy(p, &v, sizeof v);
}

// The lanes asked for, or two where the processor has no wider ones.
inline StepLanes usable_lanes(StepLanes lanes) {
    return LFSIM_HAS_AVX_PATH && processor_has_avx() ? lanes : StepLanes::two;
}

}  // namespace lfsim
