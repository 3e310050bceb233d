// Runs the built lfsim with its standard streams set up as a hostile caller might leave them,
// and measures what the run cost: a hang is killed at the deadline instead of stalling the
// suite, and the peak memory of the child is reported.
#pragma once

#include <string>

#include "e2e_support.hpp"

namespace lfsim::test {

enum class Stream { text, closed, dev_null, dev_full };

struct Launch {
    Stream in = Stream::text;
    std::string in_text;  // the console answers, for Stream::text
    Stream out = Stream::text;  // text: captured
    int deadline_seconds = 60;
};

struct BoundedRun {
    int exit_status = -1;  // 128 + signal when killed
    bool killed_at_deadline = false;
    long peak_kib = 0;  // the child's maximum resident set
    std::string out;
    std::string err;  // less the sampling warnings of low resolution bits
};

BoundedRun run_bounded(const ScratchFolder& folder, const Launch& launch);

// The printable form of a message for test output: control characters as \n, \t, \xNN.
std::string visible(const std::string& text);

}  // namespace lfsim::test
