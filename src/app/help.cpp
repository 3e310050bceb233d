#include <cstdio>

#include "app/commands.hpp"

#ifndef LFSIM_VERSION
#define LFSIM_VERSION "0.0.0"
#endif

namespace lfsim {

int print_help() {
    std::fputs(
        "Usage: lfsim [OPTIONS]\n"
        "       lfsim steady [DIR]\n"
        "Predicts the low-frequency response of a loudspeaker driver working into air chambers\n"
        "joined by ducts. Run it in a folder holding driver_parameters.txt, analysis_option.txt\n"
        "and cases.txt, and answer the signal menu on standard input.\n"
        "'lfsim steady' writes the exact steady state of every case at 10..400 Hz to\n"
        "steady_out.csv and steady_case_results.csv, beside the run's own tables.\n"
        "\n"
        "Options:\n"
        "  -C, --directory DIR  run in DIR instead of the current folder\n"
        "      --exact-step     step every sequence simulation with the exact time step\n"
        "  -h, --help           show this text\n"
        "  -V, --version        show the version\n",
        stdout);
    return 0;
}

int print_version() {
    std::printf("lfsim %s\n", LFSIM_VERSION);
    return 0;
}

}  // namespace lfsim
