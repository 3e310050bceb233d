#include "bounded_run.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace lfsim::test {

namespace fs = std::filesystem;

namespace {

// Only async-signal-safe calls between fork and exec.
void set_stream(int fd, Stream how, const char* text_path, int flags) {
    if (how == Stream::closed) {
        ::close(fd);
        return;
    }
    const char* path = how == Stream::dev_null ? "/dev/null" : how == Stream::dev_full ? "/dev/full" : text_path;
    // A pipe opened for reading and writing has a writer, so reads wait instead of ending.
    if (how == Stream::blocked) flags = O_RDWR;
    int opened = ::open(path, flags, 0644);
    if (opened < 0) ::_exit(126);
    if (opened != fd) {
        ::dup2(opened, fd);
        ::close(opened);
    }
}

}  // namespace

BoundedRun run_bounded(const ScratchFolder& folder, const Launch& launch) {
    fs::path io = folder.path().string() + ".io";
    fs::create_directories(io);
    std::string in_path = (io / "stdin").string(), out_path = (io / "stdout").string(),
                err_path = (io / "stderr").string();
    {
        std::ofstream in(in_path, std::ios::binary);
        in << launch.in_text;
    }
    std::string dir = folder.path().string();
    const char* binary = LFSIM_BINARY;
    std::string pipe_path = (io / "pipe").string();
    if (launch.in == Stream::blocked && ::mkfifo(pipe_path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    std::vector<char*> argv{const_cast<char*>(binary)};
    for (const std::string& a : launch.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        set_stream(2, Stream::text, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
        set_stream(1, launch.out, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
        set_stream(0, launch.in, launch.in == Stream::blocked ? pipe_path.c_str() : in_path.c_str(), O_RDONLY);
        if (launch.file_size_limit > 0) {
            struct rlimit limit {};
            limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(launch.file_size_limit);
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit then fails with EFBIG
        }
        ::execv(binary, argv.data());
        ::_exit(127);
    }

    BoundedRun r;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(launch.deadline_seconds);
    int status = 0;
    struct rusage usage {};
    for (;;) {
        pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) break;
        if (launch.signal != 0 && !r.signalled && launch.signal_when && launch.signal_when()) {
            ::kill(pid, launch.signal);
            r.signalled = true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            r.killed_at_deadline = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    r.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.peak_kib = usage.ru_maxrss;
    r.out = read_file(out_path);
    // The sampling warnings of the low resolution bits these runs use are not under test here.
    r.err = without_lines(read_file(err_path), {sampling_warning});
    std::error_code ec;
    fs::remove_all(io, ec);
    return r;
}

std::string visible(const std::string& text) {
    std::string v;
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '\n') v += "\\n";
        else if (c == '\t') v += "\\t";
        else if (u < 0x20 || u >= 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", u);
            v += buf;
        } else v += c;
    }
    return v;
}

}  // namespace lfsim::test
