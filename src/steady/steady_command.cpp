#include <cstdio>

#include "app/commands.hpp"

namespace lfsim {

int run_steady_command(const CommandLine&) {
    std::fputs("lfsim: steady: the steady-state solver is not available in this build\n", stderr);
    return 2;
}

}  // namespace lfsim
