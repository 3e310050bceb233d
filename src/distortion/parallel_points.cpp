#include "distortion/parallel_points.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "parallel/worker_pool.hpp"

namespace lfsim {

void compute_points(size_t count, int threads, const std::function<void(size_t)>& point, Progress* progress,
                    const char* stage) {
    ProgressReport report(progress, stage, static_cast<long long>(count));
    std::atomic<size_t> next{0};
    std::atomic<size_t> done{0};
    std::mutex mutex;
    std::condition_variable finished;
    int running = 0;
    // Each drain takes the next point until none is left.
    auto drain = [&](bool here) {
        for (size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            point(i);
            const size_t d = done.fetch_add(1) + 1;
            if (here) report.advance(static_cast<long long>(d));
        }
    };
    const int helpers = threads > 1 ? static_cast<int>(std::min<size_t>(count, static_cast<size_t>(threads))) - 1 : 0;
    std::unique_ptr<WorkerPool> pool;
    if (helpers > 0) {
        // A pool of three workers or more keeps its first for its own tasks: one more than the
        // drains then leaves every drain a thread.
        pool = std::make_unique<WorkerPool>(helpers >= 2 ? helpers + 1 : helpers);
        running = helpers;
        for (int k = 0; k < helpers; ++k)
            pool->submit([&] {
                drain(false);
                std::lock_guard<std::mutex> lock(mutex);
                if (--running == 0) finished.notify_all();
            });
    }
    drain(true);
    std::unique_lock<std::mutex> lock(mutex);
    finished.wait(lock, [&] { return running == 0; });
}

}  // namespace lfsim
