#include "app/run_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lfsim {

namespace {
// Input files hold a few numbers; the time series read back is at most a few MiB.
constexpr off_t max_input_bytes = 256 << 20;
}  // namespace

WorkerPool* RunFiles::workers() {
    if (settings.straightforward || settings.threads <= 1) return nullptr;
    if (!pool_) pool_ = std::make_unique<WorkerPool>(settings.threads - 1);
    return pool_.get();
}

std::string RunFiles::path_of(const std::string& name) const {
    // A path from the root (a design file named on the command line) is where it says.
    if (folder.empty() || folder == "." || (!name.empty() && name[0] == '/')) return name;
    return folder + "/" + name;
}

Status RunFiles::read_input(const std::string& name, std::string& text) {
    if (in_memory) {
        auto it = memory_files.find(name);
        if (it == memory_files.end()) return Status::fail(name, "cannot open: No such file or directory");
        text = it->second;
        return {};
    }
    // Non-blocking, so that a named pipe with no writer cannot stall the run.
    int fd = ::open(path_of(name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Status::fail(name, std::string("cannot open: ") + std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Status::fail(name, S_ISDIR(st.st_mode) ? "is a directory, not a file" : "is not a regular file");
    }
    if (st.st_size > max_input_bytes) {
        ::close(fd);
        return Status::fail(name, "is too large to be an input file");
    }
    text.clear();
    text.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < text.size()) {
        ssize_t r = ::read(fd, text.data() + got, text.size() - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            int e = errno;
            ::close(fd);
            return Status::fail(name, std::string("cannot read: ") + std::strerror(e));
        }
        if (r == 0) break;
        got += static_cast<size_t>(r);
    }
    text.resize(got);
    ::close(fd);
    return {};
}

Status RunFiles::open_output(TextSink& sink, const std::string& name) {
    if (in_memory) {
        sink.open_in_memory(name);
        return {};
    }
    return sink.open(path_of(name), name);
}

Status RunFiles::close_output(TextSink& sink) {
    if (!sink.is_open()) return {};
    Status s = sink.close();
    if (in_memory) memory_files[sink.name()] = sink.memory();
    return s;
}

void RunFiles::warn(const std::string& subject, const std::string& what) {
    (void)console.flush();
    diagnostics.write("lfsim: warning: " + subject + ": " + what + "\n");
    (void)diagnostics.flush();
}

void RunFiles::error(const Failure& failure) {
    (void)console.flush();
    diagnostics.write("lfsim: " + failure.subject + ": " + failure.what + "\n");
    (void)diagnostics.flush();
}

}  // namespace lfsim
