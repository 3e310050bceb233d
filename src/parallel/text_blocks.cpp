#include "parallel/text_blocks.hpp"

namespace lfsim {

void TextBlocks::submit(WorkerPool* pool, std::vector<TextSink*> sinks, Format format) {
    if (!pool || pool->workers() == 0) {
        finish();
        std::vector<std::string> texts(sinks.size());
        format(texts);
        for (size_t i = 0; i < sinks.size(); ++i) sinks[i]->write(texts[i]);
        return;
    }
    long long ticket;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (submitted_ - appended_ >= max_in_flight_) wait_or_help(lock, pool);
        ticket = submitted_++;
        pool_ = pool;
    }
    pool->submit([this, ticket, sinks = std::move(sinks), format = std::move(format)]() mutable {
        Done done;
        done.texts.resize(sinks.size());
        done.sinks = std::move(sinks);
        format(done.texts);
        completed(ticket, std::move(done));
    });
}

void TextBlocks::completed(long long ticket, Done done) {
    std::unique_lock<std::mutex> lock(mutex_);
    waiting_.emplace(ticket, std::move(done));
    if (appending_) return;  // the thread appending will take this block too
    appending_ = true;
    for (auto it = waiting_.find(appended_); it != waiting_.end(); it = waiting_.find(appended_)) {
        Done next = std::move(it->second);
        waiting_.erase(it);
        lock.unlock();
        for (size_t i = 0; i < next.sinks.size(); ++i) next.sinks[i]->write(next.texts[i]);
        lock.lock();
        ++appended_;
    }
    appending_ = false;
    changed_.notify_all();
}

bool TextBlocks::wait_or_help(std::unique_lock<std::mutex>& lock, WorkerPool* pool) {
    lock.unlock();
    const bool helped = pool && pool->run_one();
    lock.lock();
    if (!helped) changed_.wait(lock);
    return helped;
}

void TextBlocks::finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (appended_ < submitted_ || appending_) wait_or_help(lock, pool_);
}

}  // namespace lfsim
