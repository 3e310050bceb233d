#include "parallel/worker_pool.hpp"

#include <chrono>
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
        queued_.fetch_add(1, std::memory_order_relaxed);
        helper_too = !helper_only_;
    }
    wake_.notify_one();
    if (helper_too) wake_helper_.notify_one();
}

void WorkerPool::submit_to_helper(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        helper_queue_.push_back(std::move(task));
        helper_queued_.fetch_add(1, std::memory_order_relaxed);
    }
    wake_helper_.notify_one();
}

// Called with the lock held.
bool WorkerPool::take(bool helper, std::function<void()>& task) {
    std::deque<std::function<void()>>& q = helper ? helper_queue_ : queue_;
    if (q.empty()) return false;
    task = std::move(q.front());
    q.pop_front();
    (helper ? helper_queued_ : queued_).fetch_sub(1, std::memory_order_relaxed);
    return true;
}

void WorkerPool::linger(bool helper) const {
    constexpr auto limit = std::chrono::microseconds(100);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 1;; ++i) {
        if (helper_queued_.load(std::memory_order_relaxed) > 0) return;
        if ((!helper || !helper_only_) && queued_.load(std::memory_order_relaxed) > 0) return;
        if (i % 64 == 0 && std::chrono::steady_clock::now() - start > limit) return;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
}

void WorkerPool::work(bool helper) {
    for (;;) {
        linger(helper);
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
