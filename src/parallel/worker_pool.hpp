// The run's worker threads. Tasks are run in the order they were queued; a thread that waits
// for results may run queued tasks itself meanwhile, so a pool of no workers still gets
// everything done, on the waiting thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace lfsim {

class WorkerPool {
public:
    // Starts up to `workers` threads (fewer if the system refuses more).
    explicit WorkerPool(int workers);
    // Runs what is still queued, then joins.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int workers() const { return static_cast<int>(threads_.size()); }
    void submit(std::function<void()> task);
    // Runs the oldest queued task on the calling thread; false when none is queued.
    bool run_one();

private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace lfsim
