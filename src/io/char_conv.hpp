// Doubles to text and back as <charconv> converts them: correctly rounded, in the "C" locale,
// with no leading blanks or '+'. The C++ library of the WebAssembly build (LLVM 14's libc++)
// has only the integer conversions, so there these are made of strtod and snprintf, which its
// C library rounds exactly as well; everywhere else they are <charconv>'s own.
#pragma once

#include <charconv>

namespace lfsim {

// std::from_chars(first, last, v) in its general format.
std::from_chars_result read_double(const char* first, const char* last, double& v);
// std::to_chars(first, last, v, fixed, decimals), general with digits, and the shortest form.
char* write_fixed(char* first, char* last, double v, int decimals);
char* write_general(char* first, char* last, double v, int digits);
char* write_shortest(char* first, char* last, double v);

}  // namespace lfsim
