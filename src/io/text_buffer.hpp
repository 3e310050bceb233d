// A growing block of text that numbers are formatted straight into: no string bookkeeping
// per number, which costs as much as the conversion itself.
#pragma once

#include <cstring>
#include <memory>
#include <string_view>

#include "io/number_format.hpp"

namespace lfsim {

class TextBuffer {
public:
    void put_fixed6(double v) {
        room(max_fixed6_chars);
        end_ = format_fixed6(end_, v);
    }
    // Returns the number the text put reads back as.
    double put_fixed6_read_back(double v) {
        room(max_fixed6_chars);
        double back;
        end_ = format_fixed6_read_back(end_, v, back);
        return back;
    }
    void put(char c) {
        room(1);
        *end_++ = c;
    }
    void put(std::string_view text) {
        room(text.size());
        std::memcpy(end_, text.data(), text.size());
        end_ += text.size();
    }
    // Keeps the memory for the next use.
    void clear() { end_ = data_.get(); }
    void reserve(size_t bytes) {
        if (static_cast<size_t>(limit_ - data_.get()) < bytes) grow(bytes);
    }
    std::string_view view() const { return {data_.get(), size()}; }
    size_t size() const { return static_cast<size_t>(end_ - data_.get()); }

private:
    void room(size_t bytes) {
        if (static_cast<size_t>(limit_ - end_) < bytes) grow(static_cast<size_t>(end_ - data_.get()) + bytes);
    }
    void grow(size_t at_least);

    std::unique_ptr<char[]> data_;
    char* end_ = nullptr;
    char* limit_ = nullptr;
};

}  // namespace lfsim
