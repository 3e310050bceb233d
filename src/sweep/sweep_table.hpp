// The rows of a sweep (or of one share of it) solved over the worker pool and written in the
// order of their points, so that the table is the same, byte for byte, at any thread count.
#pragma once

#include <string>

#include "io/progress.hpp"
#include "io/text_sink.hpp"
#include "sweep/sweep_plan.hpp"

namespace lfsim {

// The designs that had no summary: how many, and the first of them with its reason.
struct SweepTally {
    long long rows = 0;
    long long failed = 0;
    long long first_failed = -1;
    std::string first_error;
};

// Appends to sink the rows of the points index, index + count, ... of the plan (no header), on
// threads threads: the caller's and threads - 1 workers of a pool of its own, which stops
// before the blocks it formats go (a pool task may still look for a block after the last one
// is written). progress, when given, counts the rows.
SweepTally write_sweep_rows(const SweepPlan& plan, long long index, long long count, int threads, TextSink& sink,
                            Progress* progress);

}  // namespace lfsim
