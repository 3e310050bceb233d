#include "io/text_reader.hpp"

#include <cerrno>
#include <charconv>
#include <cstdlib>

#include "io/char_conv.hpp"

namespace lfsim {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string shorten(std::string_view text) {
    constexpr size_t limit = 40;
    std::string s;
    for (char c : text.substr(0, limit)) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7f) s.push_back(c);
        else s.push_back('?');
    }
    if (text.size() > limit) s += "...";
    return s;
}

}  // namespace

std::string describe(ReadError error, const std::string& found, bool whole_number) {
    switch (error) {
    case ReadError::none: return "is read";
    case ReadError::missing: return "is missing";
    case ReadError::not_a_number:
        return std::string(whole_number ? "is not a whole number" : "is not a number") + " (found \"" + found + "\")";
    case ReadError::out_of_range: return "is out of range (found \"" + found + "\")";
    }
    return "cannot be read";
}

TextReader::TextReader(std::string name, std::string text) : name_(std::move(name)), text_(std::move(text)) {}

TextReader::TextReader(std::string name, std::FILE* stream) : name_(std::move(name)), stream_(stream) {}

TextReader::TextReader(std::string name, std::string first, std::FILE* stream)
    : name_(std::move(name)), text_(std::move(first)), stream_(stream) {}

bool TextReader::refill() {
    if (!stream_) return false;
    // Keep only what is not yet read, then append one more line.
    text_.erase(0, pos_);
    pos_ = 0;
    size_t got = 0;
    int c;
    while (got < stream_chunk && (c = std::getc(stream_)) != EOF) {
        ++got;
        text_.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    return got > 0;
}

bool TextReader::skip_space() {
    for (;;) {
        while (pos_ < text_.size() && is_space(text_[pos_])) {
            if (text_[pos_] == '\n') ++line_;
            ++pos_;
        }
        if (pos_ < text_.size()) return true;
        if (!refill()) return false;
    }
}

std::string_view TextReader::token() {
    // A token ends at white space or at the end of the input; on a stream, a token cut at the end
    // of a chunk goes on in the next one.
    size_t length = 0;
    token_cut_ = false;
    for (;;) {
        while (pos_ + length < text_.size() && !is_space(text_[pos_ + length])) ++length;
        if (pos_ + length < text_.size() || !stream_) break;
        if (length >= longest_stream_token) {
            token_cut_ = true;
            break;
        }
        if (!refill()) break;
    }
    return std::string_view(text_).substr(pos_, length);
}

template <typename T>
Read<T> TextReader::too_long(std::string_view t) const {
    Read<T> r;
    r.error = ReadError::not_a_number;
    r.found = shorten(t);
    return r;
}

void TextReader::consume(size_t length) { pos_ += length; }

bool TextReader::at_end() { return !skip_space(); }

int TextReader::line() {
    skip_space();
    return line_;
}

Read<int> TextReader::read_int() {
    Read<int> r;
    if (!skip_space()) {
        r.error = ReadError::missing;
        return r;
    }
    std::string_view t = token();
    if (token_cut_) return too_long<int>(t);
    std::string_view digits = t;
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    long long v = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (ec == std::errc() && end == digits.data() + digits.size() && !(digits.size() > 0 && digits[0] == '+')) {
        if (v < -2147483648LL || v > 2147483647LL) {
            r.error = ReadError::out_of_range;
            r.found = shorten(t);
            return r;
        }
        r.value = static_cast<int>(v);
        consume(t.size());
        return r;
    }
    r.error = ec == std::errc::result_out_of_range ? ReadError::out_of_range : ReadError::not_a_number;
    r.found = shorten(t);
    return r;
}

Read<double> TextReader::read_real() {
    Read<double> r;
    if (!skip_space()) {
        r.error = ReadError::missing;
        return r;
    }
    std::string_view t = token();
    if (token_cut_) return too_long<double>(t);
    // from_chars and strtod both round correctly; from_chars covers the plain decimal
    // forms, strtod the rest that scanf accepts (a leading '+', hexadecimal, "infinity").
    double v = 0;
    auto [end, ec] = read_double(t.data(), t.data() + t.size(), v);
    if (ec == std::errc() && end == t.data() + t.size()) {
        r.value = v;
        consume(t.size());
        return r;
    }
    if (t.size() < 1000) {
        std::string copy(t);
        char* stop = nullptr;
        errno = 0;
        v = std::strtod(copy.c_str(), &stop);
        if (stop == copy.c_str() + copy.size() && !copy.empty()) {
            // Like scanf, an overflow reads as an infinity and an underflow as a tiny value.
            r.value = v;
            consume(t.size());
            return r;
        }
    } else if (ec == std::errc::result_out_of_range && end == t.data() + t.size()) {
        r.error = ReadError::out_of_range;
        r.found = shorten(t);
        return r;
    }
    r.error = ReadError::not_a_number;
    r.found = shorten(t);
    return r;
}

}  // namespace lfsim
