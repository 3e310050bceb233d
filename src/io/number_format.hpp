// printf-exact text for the two conversions the program writes: "%f" and "%d".
#pragma once

#include <string>

namespace lfsim {

// Longest "%f" text of a double: 309 integer digits, sign, point and six decimals.
inline constexpr int max_fixed6_chars = 320;

// Writes v as printf("%f") does into out (at least max_fixed6_chars long); returns the end.
char* format_fixed6(char* out, double v);
char* format_int(char* out, int v);

void append_fixed6(std::string& out, double v);
void append_int(std::string& out, int v);

// Fixed-point text with the given number of decimals (at most 16), as "%.*f" writes it; for messages.
std::string fixed_text(double v, int decimals);

}  // namespace lfsim
