/*
 * Picks the vector width of a step: the environment setting and processor probe are captured once
 * per process, then a pure rule combines them with each model's size.
 */
#include "simulation/step_lanes.hpp"

#include <cstdlib>
#include <cstring>
#include <string>

namespace lfsim {

bool processor_has_avx() {
#if defined(__x86_64__) || defined(__i386__)
    // The compiler's probe asks the processor and whether the system saves the 256-bit registers.
    return __builtin_cpu_supports("avx");
#else
    return false;
#endif
}

StepLanes step_lanes(const char* setting, bool has_avx, int ND) {
    if (setting && std::strcmp(setting, "128") == 0) return StepLanes::two;
    if (setting && std::strcmp(setting, "256") == 0) return has_avx ? StepLanes::four : StepLanes::two;
    // Seven masses give two lanes; eight give four with AVX.
    return has_avx && ND > 7 ? StepLanes::four : StepLanes::two;
}

StepLanes run_step_lanes(int ND) {
    struct Run {
        bool set;
        // An owned copy, since getenv's buffer may change under a later setenv.
        std::string setting;
        bool has_avx;
    };
    // Initialised once, even under concurrent first calls; later environment changes have no
    // effect.
    static const Run run = [] {
        const char* setting = std::getenv("LFSIM_LANES");
        return Run{setting != nullptr, setting ? setting : "", processor_has_avx()};
    }();
    return step_lanes(run.set ? run.setting.c_str() : nullptr, run.has_avx, ND);
}

}  // namespace lfsim
