// lfsim: low-frequency response of a driver working into chambers joined by ducts.
#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.hpp"

int main(int argc, char** argv) {
    lfsim::ParseResult parsed = lfsim::parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "lfsim: %s\nTry 'lfsim --help' for more information.\n", parsed.error.c_str());
        return 2;
    }
    return lfsim::run_command(parsed.line);
}
