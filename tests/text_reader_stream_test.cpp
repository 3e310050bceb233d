// The console is read from a stream in chunks of at most 64 KiB: a number may straddle chunks,
// and a token longer than any number needs is refused instead of read into memory without end.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "io/text_reader.hpp"

namespace lfsim {
namespace {

struct StreamReader {
    explicit StreamReader(std::string text) : text_(std::move(text)) {
        file_.reset(fmemopen(text_.data(), text_.size(), "r"));
        reader = TextReader("console", file_.get());
    }
    TextReader reader;

private:
    std::string text_;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_{nullptr, &std::fclose};
};

TEST(TextReaderStream, ANumberAcrossChunkBoundariesReadsWhole) {
    // 70 000 blanks put the number across the first 64 KiB boundary; its digits run past a second.
    std::string number = "50." + std::string(70000, '0') + "1";
    StreamReader s(std::string(70000, ' ') + "3 " + number + "\n7\n");
    Read<int> first = s.reader.read_int();
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(first.value, 3);
    Read<double> second = s.reader.read_real();
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second.value, 50.0);
    Read<int> third = s.reader.read_int();
    ASSERT_TRUE(third.ok());
    EXPECT_EQ(third.value, 7);
    EXPECT_TRUE(s.reader.at_end());
}

TEST(TextReaderStream, ATokenBeyondAMebibyteIsNotANumberAndStaysUnread) {
    // Digits that would read as a number, were they not 2 MiB long without a break.
    StreamReader s(std::string(2 << 20, '0') + "5\n");
    Read<int> r = s.reader.read_int();
    EXPECT_EQ(r.error, ReadError::not_a_number);
    EXPECT_EQ(r.found, std::string(40, '0') + "...");
    // Like any value that fails, it is not skipped.
    EXPECT_EQ(s.reader.read_real().error, ReadError::not_a_number);
}

TEST(TextReaderStream, AnswersOnSeparateLinesAreReadOneLineAtATime) {
    StreamReader s("2\n\n  400.5\t\n");
    EXPECT_EQ(s.reader.read_int().value, 2);
    EXPECT_EQ(s.reader.read_real().value, 400.5);
    EXPECT_EQ(s.reader.read_int().error, ReadError::missing);
}

}  // namespace
}  // namespace lfsim
