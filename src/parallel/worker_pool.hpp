// The run's worker threads. Tasks are run in the order they were queued. Worker 0 is also the
// helper: tasks submitted to it stay on one thread, whose caches keep their data warm; with
// three workers or more it runs nothing else, so that it is free when the helper's work comes.
#pragma once

#include <atomic>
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
    // For the helper, worker 0 (a pool without workers leaves it queued until destruction).
    void submit_to_helper(std::function<void()> task);

private:
    void work(bool helper);
    bool take(bool helper, std::function<void()>& task);
    // Watches for a task for a short while before sleeping: work handed over in quick
    // succession then finds the worker awake on its own core, instead of waking it onto the
    // core of the thread that hands it over.
    void linger(bool helper) const;

    std::mutex mutex_;
    std::condition_variable wake_;         // the workers other than the helper
    std::condition_variable wake_helper_;  // the helper
    std::deque<std::function<void()>> queue_;
    std::deque<std::function<void()>> helper_queue_;
    std::atomic<int> queued_{0};         // tasks in queue_
    std::atomic<int> helper_queued_{0};  // tasks in helper_queue_
    std::atomic<bool> helper_only_{false};  // the helper takes only its own tasks
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace lfsim
