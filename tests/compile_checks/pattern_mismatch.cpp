// Compiled by the tests with one of the mismatches below selected: each must fail to compile,
// and for the reason the checked pattern gives (see tests/CMakeLists.txt).
#include "io/text_sink.hpp"

void write(lfsim::TextSink& sink) {
#if MISMATCH == 0
    sink.put("%d\t%f\n", 1, 2.5);  // fits: this one must compile
#elif MISMATCH == 1
    sink.put("%d\n", 2.5);  // a double for %d
#elif MISMATCH == 2
    sink.put("%f\n", 2);  // an int for %f
#elif MISMATCH == 3
    sink.put("%d %d\n", 1);  // a conversion without its argument
#elif MISMATCH == 4
    sink.put("%f\n", 2.5, 3.5);  // an argument without its conversion
#endif
}
