#include "io/number_format.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "io/char_conv.hpp"
#include "io/format_pattern.hpp"
#include "io/text_reader.hpp"

namespace lfsim {

namespace {

// Below 2^33 a value times 10^6 stays below 2^53: the six-decimal rounding is an exact integer
// count of millionths, and that count is exactly a double. Larger or non-finite values take the
// general conversion.
constexpr double fast_limit = 8589934592.0;

// The count of millionths that "%f" prints for a finite a, 0 <= a < fast_limit. With
// a = mant * 2^e exactly, a * 10^6 = mant * 10^6 * 2^e is shifted right by -e and the bits
// shifted out round it half to even: the rounding of the exact binary value that printf and
// std::to_chars both do.
std::uint64_t millionths(double a) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &a, sizeof bits);
    const int biased = static_cast<int>(bits >> 52);
    if (biased == 0) return 0;  // zero or subnormal, far below half a millionth
    const std::uint64_t mant = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int e = biased - 1075;
    if (e >= 0) return (mant << e) * 1000000;  // a whole number below 2^33
    const int shift = -e;
    // a < 2^(53 - shift); from shift 74 on that is below 2^-21, under half a millionth.
    if (shift >= 74) return 0;
    const unsigned __int128 scaled = static_cast<unsigned __int128>(mant) * 1000000;
    std::uint64_t q = static_cast<std::uint64_t>(scaled >> shift);
    const unsigned __int128 rest = scaled - (static_cast<unsigned __int128>(q) << shift);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    if (rest > half || (rest == half && (q & 1) != 0)) ++q;
    return q;
}

constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

char* two_digits(char* out, unsigned v) {
    std::memcpy(out, digit_pairs + 2 * v, 2);
    return out + 2;
}

std::uint64_t pair_bits(unsigned v) {
    std::uint16_t pair;
    std::memcpy(&pair, digit_pairs + 2 * v, 2);
    return pair;
}

// Whole part (below 2^33), point and six decimals of a count of millionths.
char* write_millionths(char* out, std::uint64_t m) {
    std::uint64_t whole = m / 1000000;
    unsigned frac = static_cast<unsigned>(m % 1000000);
    if constexpr (std::endian::native == std::endian::little) {
        // Most numbers of the history are below 10: digit, point and decimals in one store.
        if (whole < 10) {
            const unsigned high = frac / 10000;
            const unsigned rest = frac % 10000;
            const std::uint64_t word = ('0' + whole) | std::uint64_t{'.'} << 8 | pair_bits(high) << 16 |
                                       pair_bits(rest / 100) << 32 | pair_bits(rest % 100) << 48;
            std::memcpy(out, &word, 8);
            return out + 8;
        }
    }
    if (whole < 10) {
        *out++ = static_cast<char>('0' + whole);
    } else {
        char digits[12];
        char* p = digits + sizeof digits;
        while (whole >= 100) {
            p -= 2;
            std::memcpy(p, digit_pairs + 2 * (whole % 100), 2);
            whole /= 100;
        }
        if (whole >= 10) {
            p -= 2;
            std::memcpy(p, digit_pairs + 2 * whole, 2);
        } else {
            *--p = static_cast<char>('0' + whole);
        }
        const size_t n = static_cast<size_t>(digits + sizeof digits - p);
        std::memcpy(out, p, n);
        out += n;
    }
    *out++ = '.';
    out = two_digits(out, frac / 10000);
    out = two_digits(out, frac / 100 % 100);
    return two_digits(out, frac % 100);
}

}  // namespace

char* format_fixed6(char* out, double v) {
    const double a = std::fabs(v);
    if (!(a < fast_limit)) return format_fixed6_reference(out, v);
    // printf keeps the sign of a negative value that rounds to zero: -0.000000.
    if (std::signbit(v)) *out++ = '-';
    return write_millionths(out, millionths(a));
}

// std::to_chars in fixed notation with precision 6 rounds the exact binary value, ties to
// even, as glibc's printf does; it also spells -0, nan, -nan, inf and -inf the same way.
char* format_fixed6_reference(char* out, double v) {
    return write_fixed(out, out + max_fixed6_chars, v, 6);
}

char* format_int(char* out, int v) { return std::to_chars(out, out + 12, v).ptr; }

namespace format_detail {
void pattern_does_not_fit_its_arguments() {}
}  // namespace format_detail

void append_pattern(std::string& out, std::string_view pattern, const FormatValue* values) {
    size_t literal = 0;  // start of the literal text not yet appended
    for (size_t p = 0; p < pattern.size(); ++p) {
        if (pattern[p] != '%') continue;
        out.append(pattern.substr(literal, p - literal));
        char conversion = pattern[++p];
        if (conversion == 'l') conversion = pattern[++p];
        if (conversion == '%') out.push_back('%');
        else if (conversion == 'd') append_int(out, (values++)->i);
        else append_fixed6(out, (values++)->d);
        literal = p + 1;
    }
    out.append(pattern.substr(literal));
}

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
    return std::string(buf, write_fixed(buf, buf + sizeof buf, v, decimals));
}

std::string shortest_text(double v) {
    char buf[64];
    return std::string(buf, write_shortest(buf, buf + sizeof buf, v));
}

void append_fixed(std::string& out, double v, int decimals) { out += fixed_text(v, decimals); }

void append_significant(std::string& out, double v, int digits) {
    char buf[64];
    out.append(buf, write_general(buf, buf + sizeof buf, v, digits));
}

std::string significant_text(double v, int digits) {
    std::string out;
    append_significant(out, v, digits);
    return out;
}

char* format_fixed6_read_back(char* out, double v, double& back) {
    const double a = std::fabs(v);
    if (!(a < fast_limit)) {
        back = read_back_fixed6(v);
        return format_fixed6_reference(out, v);
    }
    const std::uint64_t m = millionths(a);
    const double magnitude = static_cast<double>(m) / 1e6;
    back = std::signbit(v) ? -magnitude : magnitude;
    if (std::signbit(v)) *out++ = '-';
    return write_millionths(out, m);
}

double read_back_fixed6(double v) {
    const double a = std::fabs(v);
    if (a < fast_limit) {
        // The count and 10^6 are exact doubles, so their quotient is the double nearest to
        // the decimal text, which is what a correctly rounding reader returns.
        const double back = static_cast<double>(millionths(a)) / 1e6;
        return std::signbit(v) ? -back : back;
    }
    char buf[max_fixed6_chars];
    TextReader reader("", std::string(buf, format_fixed6_reference(buf, v)));
    return reader.read_real().value;
}

}  // namespace lfsim
