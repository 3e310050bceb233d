#include "io/output_set.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace lfsim {

namespace {

// The temporaries of every output set of the process, for the interrupt thread.
struct Temporaries {
    std::mutex mutex;
    std::vector<std::string> paths;
    bool replaced = false;  // some command has moved its files into place
};

// Never destroyed: the interrupt thread may still need it while the process exits.
Temporaries& temporaries() {
    static Temporaries* t = new Temporaries;
    return *t;
}

void forget(Temporaries& t, const std::string& path) {
    t.paths.erase(std::remove(t.paths.begin(), t.paths.end(), path), t.paths.end());
}

std::string folder_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The permissions a file created with 0666 gets; read once, before any other thread runs.
mode_t created_mode() {
    static const mode_t mode = [] {
        mode_t mask = ::umask(022);
        ::umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

// Creates the temporary ".NAME.lfsim-XXXXXX" beside path, with the given permissions, and
// registers it; -1 (errno set) when the folder takes no new file.
int make_temporary(const std::string& path, mode_t mode, std::string& temporary) {
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string pattern = dir + "." + base + ".lfsim-XXXXXX";
    Temporaries& t = temporaries();
    // Made and registered in one step, so that an interrupt finds every temporary that exists.
    std::lock_guard<std::mutex> lock(t.mutex);
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    (void)::fchmod(fd, mode);
    temporary = pattern;
    t.paths.push_back(temporary);
    return fd;
}

}  // namespace

OutputSet::~OutputSet() { discard(); }

Status OutputSet::open(TextSink& sink, const std::string& path, const std::string& name) {
    for (const Entry& e : entries_) {
        if (e.path != path) continue;
        if (e.temporary.empty()) return sink.open(path, name);
        int fd = ::open(e.temporary.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0) return Status::fail(name, std::string("cannot create: ") + std::strerror(errno));
        sink.adopt(fd, name);
        return {};
    }
    Entry entry{name, path, ""};
    struct stat st {};
    bool aside = false;
    mode_t mode = created_mode();
    if (::lstat(path.c_str(), &st) == 0) {
        aside = S_ISREG(st.st_mode);
        if (aside) mode = st.st_mode & 07777;  // the replacement keeps the permissions of the file it replaces
    } else {
        aside = errno == ENOENT;
    }
    if (aside) {
        int fd = make_temporary(path, mode, entry.temporary);
        if (fd >= 0) {
            sink.adopt(fd, name);
            entries_.push_back(std::move(entry));
            return {};
        }
        // A folder that takes no new file may still hold a writable file of this name: it is
        // written in place (and if it cannot be, the message says why).
    }
    Status opened = sink.open(path, name);
    if (opened.ok()) entries_.push_back(std::move(entry));
    return opened;
}

std::string OutputSet::readable_path(const std::string& path) const {
    for (const Entry& e : entries_)
        if (e.path == path && !e.temporary.empty()) return e.temporary;
    return path;
}

std::vector<std::string> OutputSet::names() const {
    std::vector<std::string> names;
    for (const Entry& e : entries_) names.push_back(e.name);
    return names;
}

std::string OutputSet::landing_of(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return folder_of(path);
    if (::stat(path.c_str(), &st) != 0) return folder_of(path);  // a dangling link: its target is created
    return S_ISREG(st.st_mode) ? path : "";
}

Status OutputSet::commit(bool last_is_index) {
    Temporaries& t = temporaries();
    std::lock_guard<std::mutex> lock(t.mutex);
    Status first;
    if (last_is_index && !entries_.empty() && !entries_.back().temporary.empty())
        (void)::unlink(entries_.back().path.c_str());
    for (Entry& e : entries_) {
        if (e.temporary.empty()) continue;
        if (::rename(e.temporary.c_str(), e.path.c_str()) != 0) {
            int err = errno;
            (void)::unlink(e.temporary.c_str());
            if (first.ok()) first = Status::fail(e.name, std::string("cannot be put in place: ") + std::strerror(err));
        }
        forget(t, e.temporary);
        e.temporary.clear();
    }
    t.replaced = true;
    return first;
}

void OutputSet::drop(const std::string& path) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.path == path; });
    if (it == entries_.end()) return;
    if (!it->temporary.empty()) {
        Temporaries& t = temporaries();
        std::lock_guard<std::mutex> lock(t.mutex);
        (void)::unlink(it->temporary.c_str());
        forget(t, it->temporary);
    }
    entries_.erase(it);
}

void OutputSet::discard() {
    bool any = std::any_of(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.temporary.empty(); });
    if (any) {
        Temporaries& t = temporaries();
        std::lock_guard<std::mutex> lock(t.mutex);
        for (const Entry& e : entries_) {
            if (e.temporary.empty()) continue;
            (void)::unlink(e.temporary.c_str());
            forget(t, e.temporary);
        }
    }
    entries_.clear();
}

bool abandon_temporaries() {
    Temporaries& t = temporaries();
    // Held until the process ends: a command that goes on opens and commits nothing more.
    t.mutex.lock();
    for (const std::string& path : t.paths) (void)::unlink(path.c_str());
    t.paths.clear();
    return !t.replaced;
}

}  // namespace lfsim
