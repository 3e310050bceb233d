// The page's answers computed by the program's own build, for the browser test to compare the
// WebAssembly build's with: design_session_probe DESIGN.toml [FROM TO PER_OCTAVE] prints the
// response JSON of design_response_json for the file, named as given.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "web/design_session.hpp"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 5) {
        std::fprintf(stderr, "usage: design_session_probe DESIGN.toml [FROM TO PER_OCTAVE]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "design_session_probe: cannot open %s\n", argv[1]);
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    const double from = argc == 5 ? std::atof(argv[2]) : 10, to = argc == 5 ? std::atof(argv[3]) : 400;
    const int per_octave = argc == 5 ? std::atoi(argv[4]) : 48;
    std::cout << lfsim::design_response_json(text.str(), argv[1], from, to, per_octave) << "\n";
    return 0;
}
