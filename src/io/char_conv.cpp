#include "io/char_conv.hpp"

#ifdef __EMSCRIPTEN__
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#endif

namespace lfsim {

#ifndef __EMSCRIPTEN__

std::from_chars_result read_double(const char* first, const char* last, double& v) {
    return std::from_chars(first, last, v);
}
char* write_fixed(char* first, char* last, double v, int decimals) {
    return std::to_chars(first, last, v, std::chars_format::fixed, decimals).ptr;
}
char* write_general(char* first, char* last, double v, int digits) {
    return std::to_chars(first, last, v, std::chars_format::general, digits).ptr;
}
char* write_shortest(char* first, char* last, double v) { return std::to_chars(first, last, v).ptr; }

#else

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

bool word_at(const char* p, const char* last, const char* word) {
    const size_t n = std::strlen(word);
    if (static_cast<size_t>(last - p) < n) return false;
    for (size_t i = 0; i < n; ++i)
        if ((p[i] | 0x20) != word[i]) return false;
    return true;
}

// snprintf into [first, last); the text is cut where it does not fit, as to_chars would refuse it.
char* printed(char* first, char* last, const char* text, size_t n) {
    if (n > static_cast<size_t>(last - first)) n = static_cast<size_t>(last - first);
    std::memcpy(first, text, n);
    return first + n;
}

}  // namespace

std::from_chars_result read_double(const char* first, const char* last, double& v) {
    // The longest prefix of the form from_chars accepts: [-] digits [. digits] [e [+-] digits],
    // or inf, infinity, nan, nan(chars).
    const char* p = first;
    if (p < last && *p == '-') ++p;
    const char* end = nullptr;
    if (word_at(p, last, "infinity")) end = p + 8;
    else if (word_at(p, last, "inf")) end = p + 3;
    else if (word_at(p, last, "nan")) {
        end = p + 3;
        if (end < last && *end == '(') {
            const char* q = end + 1;
            while (q < last && (digit(*q) || std::isalpha(static_cast<unsigned char>(*q)) || *q == '_')) ++q;
            if (q < last && *q == ')') end = q + 1;
        }
    } else {
        const char* q = p;
        size_t digits = 0;
        while (q < last && digit(*q)) ++q, ++digits;
        if (q < last && *q == '.') {
            ++q;
            while (q < last && digit(*q)) ++q, ++digits;
        }
        if (digits == 0) return {first, std::errc::invalid_argument};
        end = q;
        if (q < last && (*q == 'e' || *q == 'E')) {
            const char* e = q + 1;
            if (e < last && (*e == '+' || *e == '-')) ++e;
            if (e < last && digit(*e)) {
                while (e < last && digit(*e)) ++e;
                end = e;
            }
        }
    }
    const std::string text(first, end);
    errno = 0;
    const double parsed = std::strtod(text.c_str(), nullptr);
    if (errno == ERANGE && (std::isinf(parsed) || parsed == 0)) return {end, std::errc::result_out_of_range};
    v = parsed;
    return {end, std::errc()};
}

char* write_fixed(char* first, char* last, double v, int decimals) {
    char text[400];
    const int n = std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return printed(first, last, text, static_cast<size_t>(n));
}

char* write_general(char* first, char* last, double v, int digits) {
    char text[64];
    const int n = std::snprintf(text, sizeof text, "%.*g", digits, v);
    return printed(first, last, text, static_cast<size_t>(n));
}

// The fewest significant digits that read back as v, written fixed or with an exponent,
// whichever is shorter (fixed on a tie).
char* write_shortest(char* first, char* last, double v) {
    char text[400];
    if (!std::isfinite(v) || v == 0) {
        const int n = std::isnan(v) ? std::snprintf(text, sizeof text, "%s", std::signbit(v) ? "-nan" : "nan")
                                    : std::snprintf(text, sizeof text, "%g", v);
        return printed(first, last, text, static_cast<size_t>(n));
    }
    int digits = 1;
    char scientific[64];
    for (; digits <= 17; ++digits) {
        std::snprintf(scientific, sizeof scientific, "%.*e", digits - 1, v);
        if (std::strtod(scientific, nullptr) == v) break;
    }
    const int exponent = std::atoi(std::strchr(scientific, 'e') + 1);
    const int decimals = digits - 1 - exponent > 0 ? digits - 1 - exponent : 0;
    const int n = std::snprintf(text, sizeof text, "%.*f", decimals, v);
    const size_t s = std::strlen(scientific);
    if (static_cast<size_t>(n) <= s) return printed(first, last, text, static_cast<size_t>(n));
    return printed(first, last, scientific, s);
}

#endif

}  // namespace lfsim
