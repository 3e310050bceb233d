// Runs the built lfsim with its standard streams set up as a hostile caller might leave them,
// and measures what the run cost: a hang is killed at the deadline instead of stalling the
// suite, and the peak memory of the child is reported.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "e2e_support.hpp"

namespace lfsim::test {

// blocked: standard input is a pipe that stays open and never carries a byte.
enum class Stream { text, closed, dev_null, dev_full, blocked };

struct Launch {
    Stream in = Stream::text;
    std::string in_text;  // the console answers, for Stream::text
    Stream out = Stream::text;  // text: captured
    int deadline_seconds = 60;
    std::vector<std::string> args;
    long long file_size_limit = 0;  // bytes (ulimit -f) when above 0; writes beyond it fail
    // Sent once, as soon as signal_when() says so (polled while the run goes on).
    int signal = 0;
    std::function<bool()> signal_when;
};

struct BoundedRun {
    int exit_status = -1;  // 128 + signal when killed
    bool killed_at_deadline = false;
    bool signalled = false;  // the signal of the launch was sent
    long peak_kib = 0;  // the child's maximum resident set
    std::string out;
    std::string err;  // less the sampling warnings of low resolution bits
};

BoundedRun run_bounded(const ScratchFolder& folder, const Launch& launch);

// The printable form of a message for test output: control characters as \n, \t, \xNN.
std::string visible(const std::string& text);

}  // namespace lfsim::test
