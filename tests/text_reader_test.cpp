#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "io/text_reader.hpp"

namespace lfsim {
namespace {

// Reads every value of text as reals; the first failure stops it.
std::vector<double> reals_of(const std::string& text) {
    TextReader in("t", text);
    std::vector<double> out;
    for (;;) {
        Read<double> r = in.read_real();
        if (!r.ok()) break;
        out.push_back(r.value);
    }
    return out;
}

TEST(TextReader, EveryKindOfWhiteSpaceSeparatesValues) {
    const std::vector<double> expected = {7, 2, 10.5, -3, 0.25};
    const char* layouts[] = {
        "7 2 10.5 -3 0.25",
        "7\t2\t10.5\t-3\t0.25\n",
        "  7\n\n2\r\n10.5\v-3\f0.25   ",
        "\n\t 7 \t\n 2\n10.5\n-3\n0.25\n\n\n",
    };
    for (const char* text : layouts) EXPECT_EQ(reals_of(text), expected) << "layout: " << text;
}

TEST(TextReader, RecordSplitOverLinesReadsLikeOneLine) {
    TextReader one("one", "41\t2\t40\t10\t15\t30\t30\t25\t25\t120\t120\t80\t80\t0\n");
    TextReader split("split", "41\t2\n40\t10\t15\n30 30 25 25\n120 120\n80 80\n0\n");
    for (int field = 0; field < 14; ++field) {
        Read<double> a = one.read_real(), b = split.read_real();
        ASSERT_TRUE(a.ok() && b.ok()) << "field " << field;
        EXPECT_EQ(a.value, b.value) << "field " << field;
    }
    EXPECT_TRUE(one.at_end());
    EXPECT_TRUE(split.at_end());
}

TEST(TextReader, WholeNumbersAndTheirFaults) {
    struct Case {
        const char* text;
        ReadError error;
        int value;
        const char* found;
    };
    const Case cases[] = {
        {"12", ReadError::none, 12, ""},
        {"  -7\n", ReadError::none, -7, ""},
        {"+5", ReadError::none, 5, ""},
        {"2147483647", ReadError::none, 2147483647, ""},
        {"-2147483648", ReadError::none, -2147483647 - 1, ""},
        {"", ReadError::missing, 0, ""},
        {" \t\n\n", ReadError::missing, 0, ""},
        {"abc", ReadError::not_a_number, 0, "abc"},
        {"12abc", ReadError::not_a_number, 0, "12abc"},
        {"2.5", ReadError::not_a_number, 0, "2.5"},
        {"1e3", ReadError::not_a_number, 0, "1e3"},
        {"++5", ReadError::not_a_number, 0, "++5"},
        {"-", ReadError::not_a_number, 0, "-"},
        {"2147483648", ReadError::out_of_range, 0, "2147483648"},
        {"-2147483649", ReadError::out_of_range, 0, "-2147483649"},
        {"99999999999999999999999", ReadError::out_of_range, 0, "99999999999999999999999"},
    };
    for (const Case& c : cases) {
        TextReader in("t", c.text);
        Read<int> r = in.read_int();
        EXPECT_EQ(r.error, c.error) << "text: \"" << c.text << "\"";
        if (c.error == ReadError::none) {
            EXPECT_EQ(r.value, c.value) << c.text;
        } else {
            EXPECT_EQ(r.found, c.found) << c.text;
        }
    }
}

TEST(TextReader, RealsAndTheirFaults) {
    const double inf = INFINITY;
    struct Case {
        const char* text;
        ReadError error;
        double value;
    };
    const Case cases[] = {
        {"0.00001", ReadError::none, 0.00001},
        {"-12.5", ReadError::none, -12.5},
        {"+2.5", ReadError::none, 2.5},
        {"1e-3", ReadError::none, 1e-3},
        {".5", ReadError::none, 0.5},
        {"5.", ReadError::none, 5.0},
        {"40", ReadError::none, 40.0},
        {"inf", ReadError::none, inf},
        {"-infinity", ReadError::none, -inf},
        {"1e999", ReadError::none, inf},  // like scanf, an overflow reads as an infinity
        {"", ReadError::missing, 0},
        {"\n\n", ReadError::missing, 0},
        {"x", ReadError::not_a_number, 0},
        {"12abc", ReadError::not_a_number, 0},
        {"1,5", ReadError::not_a_number, 0},
        {"1e", ReadError::not_a_number, 0},
        {"--1", ReadError::not_a_number, 0},
    };
    for (const Case& c : cases) {
        TextReader in("t", c.text);
        Read<double> r = in.read_real();
        EXPECT_EQ(r.error, c.error) << "text: \"" << c.text << "\"";
        if (c.error == ReadError::none) {
            EXPECT_EQ(r.value, c.value) << c.text;
        }
    }
    TextReader nan_text("t", "nan");
    Read<double> r = nan_text.read_real();
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(std::isnan(r.value));
}

TEST(TextReader, FailedReadDoesNotConsume) {
    TextReader in("t", "2.5 junk 7");
    // Every whole-number read stops at the same place until a real read takes the value.
    EXPECT_EQ(in.read_int().error, ReadError::not_a_number);
    EXPECT_EQ(in.read_int().found, "2.5");
    Read<double> real = in.read_real();
    ASSERT_TRUE(real.ok());
    EXPECT_EQ(real.value, 2.5);
    for (int attempt = 0; attempt < 3; ++attempt) {
        Read<double> r = in.read_real();
        EXPECT_EQ(r.error, ReadError::not_a_number);
        EXPECT_EQ(r.found, "junk");
    }
    EXPECT_FALSE(in.at_end());
}

TEST(TextReader, ReportsTheLineOfTheNextValue) {
    TextReader in("t", "1\n\n  2 3\n4");
    EXPECT_EQ(in.line(), 1);
    (void)in.read_int();
    EXPECT_EQ(in.line(), 3);
    (void)in.read_int();
    (void)in.read_int();
    EXPECT_EQ(in.line(), 4);
}

TEST(TextReader, FaultDescriptionsNameWhatWasFound) {
    EXPECT_EQ(describe(ReadError::missing, "", false), "is missing");
    EXPECT_EQ(describe(ReadError::not_a_number, "abc", false), "is not a number (found \"abc\")");
    EXPECT_EQ(describe(ReadError::not_a_number, "2.5", true), "is not a whole number (found \"2.5\")");
    EXPECT_EQ(describe(ReadError::out_of_range, "9999999999", true), "is out of range (found \"9999999999\")");
    // Found text is shortened and made printable for a one-line message.
    TextReader in("t", std::string(60, 'x') + "\x01");
    std::string found = in.read_real().found;
    EXPECT_EQ(found, std::string(40, 'x') + "...");
    TextReader control("t", "a\x01\x7f" "b");
    EXPECT_EQ(control.read_int().found, "a??b");
}

// The console is read line by line and only as far as the values asked for, so a later
// reader of the same stream (or the operator) finds the rest untouched.
TEST(TextReader, ConsoleStreamIsReadOnlyAsFarAsAsked) {
    char answers[] = "0\n  50.5\n\nrest of input\n";
    std::FILE* stream = fmemopen(answers, sizeof answers - 1, "r");
    ASSERT_NE(stream, nullptr);
    TextReader console("console", stream);
    Read<int> choice = console.read_int();
    ASSERT_TRUE(choice.ok());
    EXPECT_EQ(choice.value, 0);
    EXPECT_EQ(std::getc(stream), ' ');  // the second line is not yet taken
    std::ungetc(' ', stream);
    Read<double> frequency = console.read_real();
    ASSERT_TRUE(frequency.ok());
    EXPECT_EQ(frequency.value, 50.5);
    // A value that is not a number stays where it is, on the stream as in memory.
    EXPECT_EQ(console.read_real().found, "rest");
    EXPECT_EQ(console.read_int().found, "rest");
    std::fclose(stream);
}

TEST(TextReader, ConsoleFaultsMatchTheMemoryReader) {
    struct Case {
        const char* text;
        ReadError error;
    };
    const Case cases[] = {{"", ReadError::missing},          {"\n\n\n", ReadError::missing},
                          {"abc\n", ReadError::not_a_number}, {"3x\n", ReadError::not_a_number},
                          {"1.5\n", ReadError::not_a_number}, {"5000000000\n", ReadError::out_of_range},
                          {"3", ReadError::none}};
    for (const Case& c : cases) {
        std::string text = c.text;
        std::FILE* stream = fmemopen(text.data(), text.size(), "r");
        if (text.empty()) stream = std::tmpfile();  // fmemopen refuses an empty buffer on some systems
        ASSERT_NE(stream, nullptr);
        TextReader console("console", stream);
        EXPECT_EQ(console.read_int().error, c.error) << "answer: \"" << c.text << "\"";
        std::fclose(stream);
    }
}

}  // namespace
}  // namespace lfsim
