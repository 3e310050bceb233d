// Text formatted in blocks on the worker pool and appended to its sinks in the order the blocks
// were submitted, so that every file reads exactly as if it had been written serially.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "io/text_buffer.hpp"
#include "io/text_sink.hpp"
#include "parallel/worker_pool.hpp"

namespace lfsim {

class TextBlocks {
public:
    // Fills one text per sink of the block.
    using Format = std::function<void(std::vector<TextBuffer>& texts)>;

    explicit TextBlocks(int max_in_flight = 16) : state_(std::make_shared<State>(max_in_flight)) {}
    ~TextBlocks() { finish(); }
    TextBlocks(const TextBlocks&) = delete;
    TextBlocks& operator=(const TextBlocks&) = delete;

    // Queues a block for the given sinks. With no pool (or no workers) the block is formatted
    // and appended at once. While too many blocks are in flight, formats queued blocks itself.
    void submit(WorkerPool* pool, std::vector<TextSink*> sinks, Format format);
    // Returns when every block submitted so far has been appended to its sinks.
    void finish();

private:
    struct Block {
        long long ticket = 0;
        std::vector<TextSink*> sinks;
        Format format;
    };
    struct Done {
        std::vector<TextSink*> sinks;
        std::vector<TextBuffer> texts;
    };
    // What the blocks share with the pool's tasks. Each block queues one task, but any thread
    // may format it, so a task can still be waiting in the pool when every block is in its
    // sinks, and run after this object is gone (it finds nothing queued then): it holds the
    // state, not the object.
    struct State {
        explicit State(int max_in_flight) : max_in_flight_(max_in_flight) {}
        // Formats the oldest queued block, if any, and appends what is ready; called with the
        // lock held, returns with it held. Only this object's blocks are run here: a pool task
        // of another kind might wait for the very thread that would run it.
        bool run_queued(std::unique_lock<std::mutex>& lock);
        void append_ready(std::unique_lock<std::mutex>& lock);

        const int max_in_flight_;
        std::mutex mutex_;
        std::condition_variable changed_;
        long long submitted_ = 0;
        long long formatted_ = 0;  // blocks whose text is made
        long long appended_ = 0;   // blocks [0, appended_) are in their sinks
        bool appending_ = false;  // one thread at a time appends, outside the lock
        std::deque<Block> queued_;           // not yet taken by a thread
        std::map<long long, Done> waiting_;  // formatted, not yet appended
        // Text buffers of earlier blocks, cleared, kept for their memory: fresh pages cost more
        // than the formatting.
        std::vector<TextBuffer> spare_;
    };
    std::shared_ptr<State> state_;
};

}  // namespace lfsim
