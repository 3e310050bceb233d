#include "helpers/helper_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace lfsim {

std::string path_in(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder == "." || (!name.empty() && name[0] == '/')) return name;
    return folder + "/" + name;
}

Status check_replaceable(const std::string& folder, const std::vector<std::string>& names, bool force,
                         const std::string& helper) {
    if (force) return {};
    std::vector<std::string> there;
    for (const std::string& n : names) {
        struct stat st {};
        if (::lstat(path_in(folder, n).c_str(), &st) == 0) there.push_back(n);
    }
    if (there.empty()) return {};
    std::string others;
    for (size_t i = 1; i < there.size(); ++i)
        others += (i == 1 ? "" : i + 1 == there.size() ? " and " : ", ") + there[i];
    return Status::fail(path_in(folder, there.front()),
                        "exists" + (others.empty() ? std::string() : ", and so does " + others) + "; lfsim " + helper +
                            " replaces " + (others.empty() ? "it" : "them") +
                            " only with --force: give --force, or name another folder");
}

Status write_whole_file(const std::string& folder, const std::string& name, const std::string& text) {
    const std::string path = path_in(folder, name);
    const std::string temporary = path_in(folder, "." + name + ".tmp" + std::to_string(::getpid()));
    auto failed = [&](const char* doing) {
        Failure f{path, std::string(doing) + ": " + std::strerror(errno)};
        ::unlink(temporary.c_str());
        return Status(f);
    };
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return Status::fail(path, std::string("cannot write: ") + std::strerror(errno));
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            return failed("cannot write");
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (::close(fd) != 0) return failed("cannot write");
    if (::rename(temporary.c_str(), path.c_str()) != 0) return failed("cannot put in place");
    return {};
}

Status read_text_file(const std::string& path, const std::string& shown, std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return Status::fail(shown, std::string("cannot open: ") + std::strerror(errno));
    std::string all;
    char buf[65536];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) all.append(buf, n);
    const bool bad = std::ferror(f) != 0;
    std::fclose(f);
    if (bad) return Status::fail(shown, "cannot read");
    text = std::move(all);
    return {};
}

Status read_folder_input(RunFiles& run, const std::string& name, std::string& text, const std::string& hint) {
    Status read = run.read_input(name, text);
    if (read.ok()) return read;
    Failure f = read.failure();
    if (f.what.rfind("cannot open", 0) == 0) f.what += hint;
    return f;
}

}  // namespace lfsim
