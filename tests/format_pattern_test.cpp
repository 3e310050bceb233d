// The checked patterns of the text sink: which patterns fit which arguments (decided when the
// program is compiled), and the text a fitting pattern gives against printf's.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "io/format_pattern.hpp"
#include "io/text_sink.hpp"

namespace lfsim {
namespace {

// The checker itself, in a constant expression: each of these is proven when this file compiles.
static_assert(pattern_fits<>("plain text\n"));
static_assert(pattern_fits<>("100%% of it"));
static_assert(pattern_fits<int>("case%d,"));
static_assert(pattern_fits<double, double>("%f\t%lf\n"));
static_assert(pattern_fits<int, int, double, double>("%d:%d %f %lf"));
static_assert(!pattern_fits<double>("%d"), "a double for %d");
static_assert(!pattern_fits<int>("%f"), "an int for %f");
static_assert(!pattern_fits<int>("%lf"), "an int for %lf");
static_assert(!pattern_fits<>("%d"), "a conversion without its argument");
static_assert(!pattern_fits<int>("no conversion"), "an argument without its conversion");
static_assert(!pattern_fits<int, double>("%f %d"), "arguments in the wrong order");
static_assert(!pattern_fits<long>("%d"), "a type no conversion takes");
static_assert(!pattern_fits<double>("%g"), "a conversion the program does not write");
static_assert(!pattern_fits<double>("%ld"), "l before anything but f");
static_assert(!pattern_fits<>("50%"), "a lone percent sign at the end");

std::string printf_text(const char* pattern, int i, double d) {
    char buf[512];
    std::snprintf(buf, sizeof buf, pattern, i, d);
    return buf;
}

TEST(FormatPattern, FittingPatternsWriteWhatPrintfWrites) {
    const double values[] = {0.0, -0.0, 1e-7, -5e-7, 2.5e-6, 0.1, 3.141592, 1e22, -1e300};
    for (int i : {0, -1, 7, 2147483647, -2147483647 - 1})
        for (double d : values) {
            EXPECT_EQ(formatted("x[%d]=%f\n", i, d), printf_text("x[%d]=%f\n", i, d)) << i << " " << d;
            EXPECT_EQ(formatted("%d%% %lf%%", i, d), printf_text("%d%% %lf%%", i, d)) << i << " " << d;
        }
    EXPECT_EQ(formatted("no conversion"), "no conversion");
}

TEST(FormatPattern, TheSinkWritesTheSameTextAsFormatted) {
    TextSink sink;
    sink.open_in_memory("sink");
    sink.put("STANDARD STIFFNESS MATRIX %d\t%f\n", 3, 1234.5678905);
    sink.put("%f,%f\n", -0.0, 1e300);
    ASSERT_TRUE(sink.flush().ok());
    char expected[512];
    std::snprintf(expected, sizeof expected, "STANDARD STIFFNESS MATRIX %d\t%f\n%f,%f\n", 3, 1234.5678905, -0.0, 1e300);
    EXPECT_EQ(sink.memory(), expected);
}

}  // namespace
}  // namespace lfsim
