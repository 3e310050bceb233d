#include "io/text_sink.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lfsim {

TextSink::~TextSink() {
    if (mode_ == Mode::file) (void)close();
}

Status TextSink::open(const std::string& path, const std::string& name) {
    name_ = name;
    // Non-blocking, so that a named pipe nobody reads is refused instead of stalling the run;
    // writes then block as usual.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd_ < 0) {
        if (errno == ENXIO) return Status::fail(name, "cannot create: it is a named pipe that nobody reads");
        return Status::fail(name, std::string("cannot create: ") + std::strerror(errno));
    }
    int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) (void)::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    mode_ = Mode::file;
    return {};
}

void TextSink::adopt(int fd, const std::string& name) {
    name_ = name;
    fd_ = fd;
    mode_ = Mode::file;
}

void TextSink::attach(int fd, const std::string& name, bool flush_each_write) {
    name_ = name;
    fd_ = fd;
    flush_each_write_ = flush_each_write;
    mode_ = Mode::borrowed;
}

void TextSink::open_in_memory(const std::string& name) {
    name_ = name;
    mode_ = Mode::memory;
}

void TextSink::write_block(std::string_view text) {
    if (flush_each_write_ || text.size() < flush_threshold) {
        write(text);
        return;
    }
    drain();
    emit(text);
}

void TextSink::drain() {
    if (buf_.empty()) return;
    emit(buf_);
    buf_.clear();
}

void TextSink::emit(std::string_view text) {
    if (mode_ == Mode::memory) {
        memory_.append(text);
    } else if ((mode_ == Mode::file || mode_ == Mode::borrowed) && error_.empty()) {
        if (before_write_ && mode_ == Mode::borrowed) before_write_();
        const char* p = text.data();
        size_t left = text.size();
        while (left > 0) {
            ssize_t done = ::write(fd_, p, left);
            if (done < 0 && errno == EINTR) continue;
            if (done <= 0) {
                error_ = std::string("write failed: ") + std::strerror(done < 0 ? errno : EIO);
                break;
            }
            p += done;
            left -= static_cast<size_t>(done);
        }
        if (!text.empty()) mid_line_.store(text.back() != '\n', std::memory_order_relaxed);
    }
}

Status TextSink::flush() {
    drain();
    if (!error_.empty()) return Status::fail(name_, error_);
    return {};
}

Status TextSink::close() {
    if (mode_ == Mode::closed) return {};
    drain();
    if (mode_ == Mode::file) {
        if (::close(fd_) != 0 && error_.empty())
            error_ = std::string("close failed: ") + std::strerror(errno);
        fd_ = -1;
    }
    mode_ = mode_ == Mode::memory ? Mode::memory : Mode::closed;
    if (!error_.empty()) {
        std::string e = error_;
        error_.clear();
        return Status::fail(name_, e);
    }
    return {};
}

}  // namespace lfsim
