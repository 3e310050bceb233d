#include <cstdio>

#include "app/commands.hpp"

namespace lfsim {

int run_plot_command(const CommandLine&) {
    std::fputs("lfsim: plot: charts are not available in this build\n", stderr);
    return 2;
}

}  // namespace lfsim
