// lfsim: low-frequency response of a driver working into chambers joined by ducts.
#include <cstdio>
#include <unistd.h>

#include "app/run.hpp"

int main() {
    lfsim::RunFiles run;
    lfsim::attach_console(run, stdin, STDOUT_FILENO, STDERR_FILENO);
    return lfsim::run_in_folder(run);
}
