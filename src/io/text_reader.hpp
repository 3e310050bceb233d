// Reads numbers separated by white space, as the scanf patterns "%d" and "%lf" do, but knows
// which file it reads and reports why a value could not be read.
//
// As with scanf, a value that cannot be read is not consumed: every later read stops at the
// same place. Unlike scanf, a number must fill its whole token ("12abc" or "2.5" for a whole
// number is not read as 12 or 2 followed by junk).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace lfsim {

enum class ReadError { none, missing, not_a_number, out_of_range };

template <typename T>
struct Read {
    T value{};
    ReadError error = ReadError::none;
    std::string found;  // the offending text, shortened, for messages
    bool ok() const { return error == ReadError::none; }
};

// "is missing", "is not a number (found "x")", ...
std::string describe(ReadError error, const std::string& found, bool whole_number);

class TextReader {
public:
    TextReader() = default;
    // Reads from text held in memory.
    TextReader(std::string name, std::string text);
    // Reads from a stream line by line, only as far as the values asked for (the console).
    TextReader(std::string name, std::FILE* stream);
    // Reads the text first and then, once it is used up, the stream.
    TextReader(std::string name, std::string first, std::FILE* stream);

    const std::string& name() const { return name_; }

    Read<int> read_int();
    Read<double> read_real();
    // True when nothing but white space is left.
    bool at_end();
    // Line (from 1) at which the next token starts.
    int line();
    // Line (from 1) of the value read last, as long as nothing has been read or skipped since.
    int line_of_last_value() const { return line_; }

private:
    bool skip_space();  // false at the end of the input
    std::string_view token();
    void consume(size_t length);
    bool refill();
    template <typename T>
    Read<T> too_long(std::string_view t) const;

    // A stream is read a line, or at most a chunk, at a time; a token longer than any number
    // needs is not read at all. So a stream without line breaks cannot fill the memory.
    static constexpr size_t stream_chunk = 1 << 16;
    static constexpr size_t longest_stream_token = 1 << 20;

    std::string name_;
    std::string text_;
    size_t pos_ = 0;
    int line_ = 1;
    std::FILE* stream_ = nullptr;
    bool token_cut_ = false;  // the last token reached longest_stream_token
};

}  // namespace lfsim
