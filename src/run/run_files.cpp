#include "run/run_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "run/aside_case.hpp"

namespace lfsim {

namespace {
// Input files hold a few numbers; the time series read back is at most a few MiB.
constexpr off_t max_input_bytes = 256 << 20;
}  // namespace

WorkerPool* RunFiles::workers() {
    if (settings.straightforward || settings.threads <= 1) return nullptr;
    if (workers_wanted && !workers_wanted()) return nullptr;
    if (!pool_) pool_ = std::make_unique<WorkerPool>(settings.threads - 1);
    return pool_.get();
}

std::string RunFiles::path_of(const std::string& name) const {
    // A path from the root (a design file named on the command line) is where it says.
    if (folder.empty() || folder == "." || (!name.empty() && name[0] == '/')) return name;
    return folder + "/" + name;
}

std::string RunFiles::folder_name() const {
    if (!in_memory && (folder.empty() || folder == ".")) {
        std::string path(4096, '\0');
        if (::getcwd(path.data(), path.size())) return path.c_str();
    }
    return folder;
}

bool RunFiles::has_input(const std::string& name) const {
    if (in_memory) return memory_files.count(name) == 1;
    struct stat st {};
    return ::lstat(path_of(name).c_str(), &st) == 0;
}

Status RunFiles::read_input(const std::string& name, std::string& text) {
    if (in_memory) {
        if (const std::string* waiting = waiting_output(name)) {
            text = *waiting;
            return {};
        }
        auto it = memory_files.find(name);
        if (it == memory_files.end()) return Status::fail(name, "cannot open: No such file or directory");
        text = it->second;
        return {};
    }
    // Non-blocking, so that a named pipe with no writer cannot stall the run.
    int fd = ::open(outputs_.readable_path(path_of(name)).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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
        if (std::find(memory_order_.begin(), memory_order_.end(), name) == memory_order_.end())
            memory_order_.push_back(name);
        return {};
    }
    Status opened = outputs_.open(sink, path_of(name), name);
    if (!opened.ok()) output_failed = true;
    return opened;
}

Status RunFiles::close_output(TextSink& sink) {
    if (!sink.is_open()) return {};
    Status s = sink.close();
    if (aside) {
        AsideMark& mark = add_aside_mark(*this);
        mark.file = sink.name();
        mark.text = sink.take_memory();
        return s;
    }
    if (in_memory) memory_waiting_[sink.name()] = sink.memory();
    if (!s.ok()) output_failed = true;
    return s;
}

std::vector<std::string> RunFiles::output_names() const { return in_memory ? memory_order_ : outputs_.names(); }

const std::string* RunFiles::waiting_output(const std::string& name) const {
    auto it = memory_waiting_.find(name);
    return it == memory_waiting_.end() ? nullptr : &it->second;
}

std::string RunFiles::landing_of(const std::string& name) const {
    return in_memory ? "memory" : OutputSet::landing_of(path_of(name));
}

Status RunFiles::commit_outputs(const std::optional<RunRecord>& record) {
    if (record) {
        TextSink out;
        Status written = open_output(out, run_record_file);
        if (written.ok()) {
            out.write(run_record_text(*record));
            written = close_output(out);
        }
        if (!written.ok()) {
            discard_outputs();
            return written;
        }
    }
    if (!in_memory) return outputs_.commit(record.has_value());
    for (const std::string& name : memory_order_) {
        auto it = memory_waiting_.find(name);
        if (it != memory_waiting_.end()) memory_files[name] = std::move(it->second);
    }
    memory_waiting_.clear();
    return {};
}

void RunFiles::discard_outputs() {
    outputs_.discard();
    memory_waiting_.clear();
    memory_order_.clear();
}

void RunFiles::warn(const std::string& subject, const std::string& what, OncePerRun once) {
    say("lfsim: warning: " + subject + ": " + what + "\n", once);
}

void RunFiles::error(const Failure& failure) { say("lfsim: " + failure.subject + ": " + failure.what + "\n"); }

void RunFiles::say(const std::string& line, OncePerRun once) {
    if (aside) {
        AsideMark& mark = add_aside_mark(*this);
        mark.message = line;
        mark.once = once;
        return;
    }
    (void)console.flush();
    diagnostics.write(line);
    (void)diagnostics.flush();
}

}  // namespace lfsim
