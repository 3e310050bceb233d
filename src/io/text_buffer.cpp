#include "io/text_buffer.hpp"

#include <algorithm>

namespace lfsim {

void TextBuffer::grow(size_t at_least) {
    const size_t used = static_cast<size_t>(end_ - data_.get());
    const size_t capacity = std::max({at_least, 2 * static_cast<size_t>(limit_ - data_.get()), size_t{4096}});
    std::unique_ptr<char[]> bigger(new char[capacity]);
    if (used > 0) std::memcpy(bigger.get(), data_.get(), used);
    data_ = std::move(bigger);
    end_ = data_.get() + used;
    limit_ = data_.get() + capacity;
}

}  // namespace lfsim
