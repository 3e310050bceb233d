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
    std::unique_lock<std::mutex> lock(mutex_);
    // Blocks waiting only to be appended hold memory too, but the appending is one thread's
    // writes: the stepping thread need not wait for them unless there are many.
    auto room = [this] { return submitted_ - formatted_ < max_in_flight_ && submitted_ - appended_ < 3 * max_in_flight_; };
    while (!room()) {
        if (!run_queued(lock)) changed_.wait(lock, [&] { return !queued_.empty() || room(); });
    }
    queued_.push_back(Block{submitted_++, std::move(sinks), std::move(format)});
    lock.unlock();
    pool->submit([this] {
        std::unique_lock<std::mutex> task_lock(mutex_);
        run_queued(task_lock);
    });
}

bool TextBlocks::run_queued(std::unique_lock<std::mutex>& lock) {
    if (queued_.empty()) return false;
    Block block = std::move(queued_.front());
    queued_.pop_front();
    Done done;
    done.texts.resize(block.sinks.size());
    for (TextBuffer& t : done.texts) {
        if (spare_.empty()) break;
        t = std::move(spare_.back());
        spare_.pop_back();
        t.clear();
    }
    done.sinks = std::move(block.sinks);
    lock.unlock();
    block.format(done.texts);
    lock.lock();
    ++formatted_;
    waiting_.emplace(block.ticket, std::move(done));
    changed_.notify_all();
    append_ready(lock);
    return true;
}

void TextBlocks::append_ready(std::unique_lock<std::mutex>& lock) {
    if (appending_) return;  // the thread appending will take the new block too
    appending_ = true;
    for (auto it = waiting_.find(appended_); it != waiting_.end(); it = waiting_.find(appended_)) {
        Done next = std::move(it->second);
        waiting_.erase(it);
        lock.unlock();
        for (size_t i = 0; i < next.sinks.size(); ++i) next.sinks[i]->write_block(next.texts[i].view());
        lock.lock();
        ++appended_;
        const size_t keep = static_cast<size_t>(2 * max_in_flight_) * next.texts.size();
        for (TextBuffer& t : next.texts)
            if (spare_.size() < keep) spare_.push_back(std::move(t));
    }
    appending_ = false;
    changed_.notify_all();
}

void TextBlocks::finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (appended_ < submitted_ || appending_) {
        if (!run_queued(lock))
            changed_.wait(lock, [this] { return !queued_.empty() || (appended_ >= submitted_ && !appending_); });
    }
}

}  // namespace lfsim
