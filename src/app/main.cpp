// lfsim: low-frequency response of a driver working into chambers joined by ducts.
#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.hpp"

namespace {

// A standard stream that the caller closed would be the descriptor of the next file opened, and
// the console text would land in a result file. A read-only placeholder keeps its place: reads
// see the end of the input, and writes fail and are reported.
void hold_closed_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) (void)::open("/dev/null", O_RDONLY);
}

}  // namespace

int main(int argc, char** argv) {
    hold_closed_standard_streams();
    lfsim::ParseResult parsed = lfsim::parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "lfsim: %s\nTry 'lfsim --help' for more information.\n", parsed.error.c_str());
        return 2;
    }
    return lfsim::run_command(parsed.line);
}
