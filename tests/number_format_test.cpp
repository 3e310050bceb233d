#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>

#include "io/number_format.hpp"
#include "io/text_reader.hpp"
#include "numeric_support.hpp"

namespace lfsim {
namespace {

std::string printf_f(double v) {
    char buf[400];
    std::snprintf(buf, sizeof buf, "%f", v);
    return buf;
}

TEST(NumberFormat, FixedMatchesPrintfOnTrickyValues) {
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {0.0, -0.0, -1e-7, -4.9e-7, -5e-7, 5e-7, 0.0078125, 0.0000005, 0.0000015,
                             0.0000025, 2.5e-6, 1.0000005, 123456.5, 1e15, 1e22, 1e300, -1e300,
                             std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
                             inf, -inf, std::nan(""), -std::nan(""), 0.1, 0.7, 3.141592, 6.283184 * 6.283184};
    for (double v : values) {
        std::string ours;
        append_fixed6(ours, v);
        EXPECT_EQ(ours, printf_f(v)) << "value " << v;
    }
}

TEST(NumberFormat, FixedMatchesPrintfOnARangeOfMagnitudes) {
    // Deterministic spread over many magnitudes, both signs, and values close to ties.
    test::Noise noise(88172645463325252ULL);
    for (int i = 0; i < 200000; ++i) {
        const unsigned long long x = noise.next();
        double mant = static_cast<double>(x % 100000000ULL) / 1e8;
        int e = static_cast<int>((x >> 40) % 24) - 12;
        double v = mant * std::pow(10.0, e) * ((x >> 63) ? -1 : 1);
        if (i % 3 == 0) v = std::round(v * 2e6) / 2e6;  // exact or near halves of the last digit
        std::string ours;
        append_fixed6(ours, v);
        ASSERT_EQ(ours, printf_f(v)) << "value " << v;
    }
}

// A deterministic stream of test values: raw bit patterns over every exponent that the fast
// conversion handles, values near the ties of the sixth decimal, and ordinary magnitudes.
class ValueStream {
public:
    double next() {
        x_ = noise_.next();
        switch (x_ % 4) {
        case 0: {
            // Any sign and mantissa, exponents from 2^-80 to 2^40.
            unsigned long long exponent = 1023 - 80 + (x_ >> 20) % 121;
            unsigned long long bits = (x_ & 0x800fffffffffffffULL) | (exponent << 52);
            return std::bit_cast<double>(bits);
        }
        case 1: {
            // Within a few units in the last place of an exact half of a millionth.
            double half = (static_cast<double>((x_ >> 16) % 20000000) + 0.5) / 1e6;
            for (int i = static_cast<int>((x_ >> 8) % 7) - 3; i != 0; i += i > 0 ? -1 : 1)
                half = std::nextafter(half, i > 0 ? 1e300 : -1e300);
            return (x_ >> 63) ? -half : half;
        }
        case 2:
            // Dyadic values with few bits: the exact ties (odd multiples of 1/128 and finer).
            return static_cast<double>(static_cast<long long>((x_ >> 12) % 4000001) - 2000000) /
                   static_cast<double>(1u << ((x_ >> 4) % 12));
        default: {
            double mant = static_cast<double>(x_ % 100000000ULL) / 1e8;
            int e = static_cast<int>((x_ >> 40) % 24) - 12;
            return mant * std::pow(10.0, e) * ((x_ >> 63) ? -1 : 1);
        }
        }
    }

private:
    test::Noise noise_{0x9e3779b97f4a7c15ULL};
    unsigned long long x_ = 0;
};

std::string fast_text(double v) {
    char buf[max_fixed6_chars];
    return std::string(buf, format_fixed6(buf, v));
}

std::string reference_text(double v) {
    char buf[max_fixed6_chars];
    return std::string(buf, format_fixed6_reference(buf, v));
}

double read_text(const std::string& text) {
    TextReader reader("test", text);
    Read<double> r = reader.read_real();
    EXPECT_TRUE(r.ok()) << text;
    return r.value;
}

using test::same_bits;

TEST(NumberFormat, FastConversionMatchesTheReferenceOnMillionsOfValues) {
    ValueStream values;
    for (int i = 0; i < 3000000; ++i) {
        double v = values.next();
        ASSERT_EQ(fast_text(v), reference_text(v)) << "value " << v;
    }
}

TEST(NumberFormat, FastConversionMatchesAtItsLimitsAndEdges) {
    const double edges[] = {8589934592.0, std::nextafter(8589934592.0, 0.0), 8589934591.9999995,
                            -8589934591.9999995, 9999999999.999999, 4.9999999999999998e-7, 5e-7,
                            std::nextafter(5e-7, 1.0), std::nextafter(5e-7, 0.0), 1.5e-6, 2.5e-6,
                            0.0078125, 0.0234375, -0.0078125, 999999.9999995, 0.9999995, 9.9999995,
                            std::ldexp(1.0, -74), std::ldexp(1.0, -21), std::ldexp(1.0, -20),
                            std::numeric_limits<double>::min(), -std::numeric_limits<double>::denorm_min()};
    for (double v : edges) {
        EXPECT_EQ(fast_text(v), reference_text(v)) << "value " << v;
        EXPECT_EQ(fast_text(v), printf_f(v)) << "value " << v;
    }
}

TEST(NumberFormat, ReadBackEqualsReadingTheTextBitForBit) {
    ValueStream values;
    for (int i = 0; i < 1000000; ++i) {
        double v = values.next();
        double expected = read_text(reference_text(v));
        ASSERT_TRUE(same_bits(read_back_fixed6(v), expected)) << "value " << v;
        char buf[max_fixed6_chars];
        double back = 0;
        std::string text(buf, format_fixed6_read_back(buf, v, back));
        ASSERT_EQ(text, reference_text(v));
        ASSERT_TRUE(same_bits(back, expected)) << "value " << v;
    }
    const double inf = std::numeric_limits<double>::infinity();
    for (double v : {0.0, -0.0, -1e-9, 1e-9, 1e20, -1e300, inf, -inf, 8589934592.0}) {
        EXPECT_TRUE(same_bits(read_back_fixed6(v), read_text(reference_text(v)))) << "value " << v;
    }
    EXPECT_TRUE(std::isnan(read_back_fixed6(std::nan(""))));
    EXPECT_TRUE(same_bits(read_back_fixed6(-0.0), -0.0));
    EXPECT_TRUE(same_bits(read_back_fixed6(1.0 / (100 * 1024)), 0.00001));
}

TEST(NumberFormat, IntegersMatchPrintf) {
    for (int v : {0, -1, 7, 400, -2147483647 - 1, 2147483647}) {
        std::string ours;
        append_int(ours, v);
        char buf[20];
        std::snprintf(buf, sizeof buf, "%d", v);
        EXPECT_EQ(ours, buf);
    }
}

}  // namespace
}  // namespace lfsim
