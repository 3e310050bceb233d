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
    State& s = *state_;
    std::unique_lock<std::mutex> lock(s.mutex_);
    // Blocks waiting only to be appended hold memory too, but the appending is one thread's
    // writes: the stepping thread need not wait for them unless there are many.
    auto room = [&s] {
        return s.submitted_ - s.formatted_ < s.max_in_flight_ && s.submitted_ - s.appended_ < 3 * s.max_in_flight_;
    };
    while (!room()) {
        if (!s.run_queued(lock)) s.changed_.wait(lock, [&] { return !s.queued_.empty() || room(); });
    }
    s.queued_.push_back(Block{s.submitted_++, std::move(sinks), std::move(format)});
    lock.unlock();
    pool->submit([state = state_] {
        std::unique_lock<std::mutex> task_lock(state->mutex_);
        state->run_queued(task_lock);
    });
}

bool TextBlocks::State::run_queued(std::unique_lock<std::mutex>& lock) {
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

void TextBlocks::State::append_ready(std::unique_lock<std::mutex>& lock) {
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
    State& s = *state_;
    std::unique_lock<std::mutex> lock(s.mutex_);
    while (s.appended_ < s.submitted_ || s.appending_) {
        if (!s.run_queued(lock))
            s.changed_.wait(lock, [&s] { return !s.queued_.empty() || (s.appended_ >= s.submitted_ && !s.appending_); });
    }
}

}  // namespace lfsim
