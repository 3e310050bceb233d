#include "parallel/text_blocks.hpp"

namespace lfsim {

void TextBlocks::submit(WorkerPool* pool, std::vector<TextSink*> sinks, Format format) {
    if (!pool || pool->workers() == 0) {
        finish();
        std::vector<TextBuffer> texts(sinks.size());
        format(texts);
        for (size_t i = 0; i < sinks.size(); ++i) sinks[i]->write_block(texts[i].view());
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
        done.texts = take_spare(sinks.size());
        done.sinks = std::move(sinks);
        format(done.texts);
        completed(ticket, std::move(done));
    });
}

std::vector<TextBuffer> TextBlocks::take_spare(size_t count) {
    std::vector<TextBuffer> texts(count);
    std::lock_guard<std::mutex> lock(mutex_);
    for (TextBuffer& t : texts) {
        if (spare_.empty()) break;
        t = std::move(spare_.back());
        spare_.pop_back();
        t.clear();
    }
    return texts;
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
        for (size_t i = 0; i < next.sinks.size(); ++i) next.sinks[i]->write_block(next.texts[i].view());
        lock.lock();
        ++appended_;
        const size_t keep = static_cast<size_t>(max_in_flight_) * next.texts.size();
        for (TextBuffer& t : next.texts)
            if (spare_.size() < keep) spare_.push_back(std::move(t));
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
