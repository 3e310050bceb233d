#include "io/number_format.hpp"

#include <charconv>

namespace lfsim {

// std::to_chars in fixed notation with precision 6 rounds the exact binary value, ties to
// even, as glibc's printf does; it also spells -0, nan, -nan, inf and -inf the same way.
char* format_fixed6(char* out, double v) {
    return std::to_chars(out, out + max_fixed6_chars, v, std::chars_format::fixed, 6).ptr;
}

char* format_int(char* out, int v) { return std::to_chars(out, out + 12, v).ptr; }

void append_fixed6(std::string& out, double v) {
    char buf[max_fixed6_chars];
    out.append(buf, format_fixed6(buf, v));
}

void append_int(std::string& out, int v) {
    char buf[12];
    out.append(buf, format_int(buf, v));
}

std::string fixed_text(double v, int decimals) {
    char buf[max_fixed6_chars + 16];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals).ptr);
}

}  // namespace lfsim
