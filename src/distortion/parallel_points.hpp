// Independent points (frequencies, voltages) computed side by side on a pool of threads, each
// into its own slot, so that the results are the same at any number of threads.
#pragma once

#include <cstddef>
#include <functional>

#include "io/progress.hpp"

namespace lfsim {

// Calls point(i) once for every i below count on `threads` threads (this one among them),
// reporting the points done to progress under `stage` from this thread.
void compute_points(size_t count, int threads, const std::function<void(size_t)>& point, Progress* progress,
                    const char* stage);

}  // namespace lfsim
