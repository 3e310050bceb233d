#include "simulation/step_lanes.hpp"

#include <cstdlib>
#include <cstring>

namespace lfsim {

bool processor_has_avx() {
#if defined(__x86_64__) || defined(__i386__)
    // The compiler's probe asks the processor and whether the system saves the 256-bit registers.
    return __builtin_cpu_supports("avx");
#else
    return false;
#endif
}

StepLanes step_lanes(const char* setting, bool has_avx) {
    if (setting && std::strcmp(setting, "128") == 0) return StepLanes::two;
    return has_avx ? StepLanes::four : StepLanes::two;
}

StepLanes run_step_lanes() {
    static const StepLanes lanes = step_lanes(std::getenv("LFSIM_LANES"), processor_has_avx());
    return lanes;
}

}  // namespace lfsim
