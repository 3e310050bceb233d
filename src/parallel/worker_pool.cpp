#include "parallel/worker_pool.hpp"

#include <system_error>

namespace lfsim {

WorkerPool::WorkerPool(int workers) {
    helper_only_ = workers >= 3;
    for (int t = 0; t < workers; ++t) {
        try {
            threads_.emplace_back([this, t] { work(t == 0); });
        } catch (const std::system_error&) {
            break;  // the threads started share the work
        }
    }
    if (threads_.size() < 3 && helper_only_) {
        // Fewer threads started than asked for: the helper takes any task after all.
        std::lock_guard<std::mutex> lock(mutex_);
        helper_only_ = false;
    }
    wake_helper_.notify_all();
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    wake_helper_.notify_all();
    for (std::thread& t : threads_) t.join();
    // With no workers at all, what was queued runs here.
    std::function<void()> task;
    while (take(true, task) || take(false, task)) task();
}

void WorkerPool::submit(std::function<void()> task) {
    bool helper_too;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(task));
        helper_too = !helper_only_;
    }
    wake_.notify_one();
    if (helper_too) wake_helper_.notify_one();
}

void WorkerPool::submit_to_helper(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        helper_queue_.push_back(std::move(task));
    }
    wake_helper_.notify_one();
}

// Called with the lock held.
bool WorkerPool::take(bool helper, std::function<void()>& task) {
    std::deque<std::function<void()>>& q = helper ? helper_queue_ : queue_;
    if (q.empty()) return false;
    task = std::move(q.front());
    q.pop_front();
    return true;
}

void WorkerPool::work(bool helper) {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (helper) {
                wake_helper_.wait(lock, [this] {
                    return stopping_ || !helper_queue_.empty() || (!helper_only_ && !queue_.empty());
                });
                if (!take(true, task) && (helper_only_ || !take(false, task))) return;  // stopping
            } else {
                wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (!take(false, task)) return;  // stopping, and nothing left
            }
        }
        task();
    }
}

}  // namespace lfsim
