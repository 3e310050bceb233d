#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "io/number_format.hpp"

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
    unsigned long long x = 88172645463325252ULL;
    for (int i = 0; i < 200000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        double mant = static_cast<double>(x % 100000000ULL) / 1e8;
        int e = static_cast<int>((x >> 40) % 24) - 12;
        double v = mant * std::pow(10.0, e) * ((x >> 63) ? -1 : 1);
        if (i % 3 == 0) v = std::round(v * 2e6) / 2e6;  // exact or near halves of the last digit
        std::string ours;
        append_fixed6(ours, v);
        ASSERT_EQ(ours, printf_f(v)) << "value " << v;
    }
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
