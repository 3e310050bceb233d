// printf-exact text for the two conversions the program writes: "%f" and "%d".
#pragma once

#include <string>

namespace lfsim {

// Longest "%f" text of a double: 309 integer digits, sign, point and six decimals.
inline constexpr int max_fixed6_chars = 320;

// Writes v as printf("%f") does into out (at least max_fixed6_chars long); returns the end.
char* format_fixed6(char* out, double v);
// The same text by the general conversion of the standard library: the reference the fast
// conversion above is checked against.
char* format_fixed6_reference(char* out, double v);
char* format_int(char* out, int v);

void append_fixed6(std::string& out, double v);
void append_int(std::string& out, int v);

// Fixed-point text with the given number of decimals (at most 16), as "%.*f" writes it; for messages.
std::string fixed_text(double v, int decimals);
// The shortest text that reads back as v ("1.3", "100", "1e-300", "nan"); for messages that
// quote a value as the user would have written it.
std::string shortest_text(double v);
// The same appended to out, and the text "%.*g" writes (digits significant digits, 1 to 17):
// the designer's tables and their console lines.
void append_fixed(std::string& out, double v, int decimals);
void append_significant(std::string& out, double v, int digits);
std::string significant_text(double v, int digits);
// The number that a reader of v's "%f" text gets back ("%lf"): v rounded to six decimals,
// then to the nearest double.
double read_back_fixed6(double v);
// Writes v as format_fixed6 does and returns read_back_fixed6(v), converting only once.
char* format_fixed6_read_back(char* out, double v, double& back);

}  // namespace lfsim
