#include "simulation/step_ahead.hpp"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>

#include "io/text_buffer.hpp"

namespace lfsim {

double deterministic_force(const Excitation& e, double tempo) {
    if (e.choice == 0) return std::sin(e.F * two_pi * tempo) * e.b;
    // The sweep's phase is 2*pi*phi*t^2, not 2*pi*(phi/2)*t^2: its instantaneous frequency
    // rises at 2*phi, so it passes F at half its span and reaches 2F at its end.
    return std::sin(e.phi * two_pi * tempo * tempo) * e.b;
}

// Held by the worker's task too: a task that starts after the simulation finds every chunk
// claimed and leaves.
struct SampleFeed::Shared {
    static constexpr int chunk = step_chunk;
    const Excitation excitation;
    const double delta;
    const int steps;
    const int chunks;
    const bool forces_ahead;
    const bool lines;
    std::vector<double> forces;
    std::vector<double> sumv;
    std::vector<double> back;       // the samples as read back
    std::vector<TextBuffer> texts;  // the lines of each chunk
    std::unique_ptr<std::atomic<int>[]> force_done;
    std::unique_ptr<std::atomic<int>[]> text_done;
    std::atomic<int> next_force{0};
    std::atomic<int> next_text{0};
    std::atomic<int> published{0};  // steps whose velocity sums are in sumv
    std::function<bool()> side_work;

    Shared(const Excitation& e, int n_rows, double step, bool ahead, bool with_lines)
        : excitation(e), delta(step), steps(n_rows + 1), chunks((n_rows + 1 + chunk - 1) / chunk), forces_ahead(ahead),
          lines(with_lines), forces(ahead ? static_cast<size_t>(steps) : 0), sumv(static_cast<size_t>(steps)),
          back(static_cast<size_t>(steps)), texts(static_cast<size_t>(chunks)),
          force_done(new std::atomic<int>[static_cast<size_t>(chunks)]),
          text_done(new std::atomic<int>[static_cast<size_t>(chunks)]) {
        for (int c = 0; c < chunks; ++c) {
            force_done[c].store(0, std::memory_order_relaxed);
            text_done[c].store(0, std::memory_order_relaxed);
        }
        if (!ahead) next_force.store(chunks);
    }

    int end_of(int c) const { return std::min(steps, (c + 1) * chunk); }

    bool fill_forces() {
        const int c = next_force.fetch_add(1);
        if (c >= chunks) return false;
        for (int k = c * chunk; k < end_of(c); ++k) forces[k] = deterministic_force(excitation, k * delta);
        force_done[c].store(1, std::memory_order_release);
        force_done[c].notify_all();
        return true;
    }

    // Formats chunk c if its sums are all handed over; false if they are not yet, or every
    // chunk is claimed.
    bool fill_text(bool& all_claimed) {
        int c = next_text.load();
        all_claimed = c >= chunks;
        if (all_claimed || published.load(std::memory_order_acquire) < end_of(c)) return false;
        if (!next_text.compare_exchange_strong(c, c + 1)) return true;  // someone else took it
        format(c);
        return true;
    }

    void format(int c) {
        if (lines) {
            TextBuffer& text = texts[c];
            text.reserve(static_cast<size_t>(chunk) * 12);
            for (int k = c * chunk; k < end_of(c); ++k) {
                back[k] = text.put_fixed6_read_back(sumv[k]);
                text.put('\n');
            }
        } else {
            for (int k = c * chunk; k < end_of(c); ++k) back[k] = read_back_fixed6(sumv[k]);
        }
        text_done[c].store(1, std::memory_order_release);
        text_done[c].notify_all();
    }

    // A task never waits: it forms what it can and returns, and every hand-over of sums queues
    // another, so a worker is never held idle (a pool of one worker also has history rows).
    void work() {
        while (fill_forces()) {
        }
        while (side_work && side_work()) {
        }
        bool all_claimed = false;
        while (fill_text(all_claimed)) {
        }
    }
};

StepAhead::StepAhead(WorkerPool* pool, const Excitation& excitation, int n_rows, double delta, bool forces_ahead,
                     std::function<bool()> side_work, bool lines)
    : shared_(std::make_shared<Shared>(excitation, n_rows, delta, forces_ahead, lines)), steps_(n_rows + 1) {
    shared_->side_work = std::move(side_work);
    forces_ = shared_->forces.data();
    sumv_ = shared_->sumv.data();
    publish_at_ = std::min(chunk, shared_->steps);
    if (pool && pool->workers() > 0) {
        pool_ = pool;
        pool->submit_to_helper([shared = shared_] { shared->work(); });
    }
}

StepAhead::~StepAhead() {
    // Leaves nothing for a worker still to start: claims whatever is left unclaimed. After
    // finish() every chunk is formatted; had the loop not got there, the rest is formatted now,
    // so that a feed never waits in vain.
    Shared& s = *shared_;
    s.next_force.store(s.chunks);
    s.published.store(s.steps, std::memory_order_release);
    for (int c = s.next_text.exchange(s.chunks); c < s.chunks; ++c) s.format(c);
}

void StepAhead::wait_for_forces(int k) {
    Shared& s = *shared_;
    const int c = k / chunk;
    while (s.force_done[c].load(std::memory_order_acquire) == 0) {
        if (!s.fill_forces()) s.force_done[c].wait(0, std::memory_order_acquire);
    }
    forces_ready_ = s.end_of(c);
}

void StepAhead::publish(int steps) {
    Shared& s = *shared_;
    s.published.store(steps, std::memory_order_release);
    publish_at_ = std::min(steps + chunk, s.steps);
    if (pool_ && steps < s.steps) pool_->submit_to_helper([shared = shared_] { shared->work(); });
}

void StepAhead::finish(TextSink& dft_v, std::vector<double>& samples, std::vector<double>* sums) {
    Shared& s = *shared_;
    if (s.published.load() < s.steps) publish(s.steps);
    bool all_claimed = false;
    while (!all_claimed) s.fill_text(all_claimed);
    for (int c = 0; c < s.chunks; ++c) {
        while (s.text_done[c].load(std::memory_order_acquire) == 0) s.text_done[c].wait(0, std::memory_order_acquire);
        if (s.lines) dft_v.write_block(s.texts[c].view());
    }
    assert(s.lines || sums);
    if (!s.lines && sums) sums->swap(s.sumv);
    if (fed_) samples.assign(s.back.begin(), s.back.end());
    else samples.swap(s.back);
    // A feed may keep the samples a while longer; nothing else is needed now.
    std::vector<double>().swap(s.forces);
    std::vector<double>().swap(s.sumv);
    std::vector<TextBuffer>().swap(s.texts);
    forces_ = nullptr;
    sumv_ = nullptr;
}

SampleFeed StepAhead::feed() {
    fed_ = true;
    SampleFeed f;
    f.shared_ = shared_;
    return f;
}

const double* SampleFeed::wait(int c) const {
    Shared& s = *shared_;
    // A chunk past the last is never formatted: the wait would not end.
    assert(c >= 0 && c < s.chunks);
    while (s.text_done[c].load(std::memory_order_acquire) == 0) s.text_done[c].wait(0, std::memory_order_acquire);
    return s.back.data();
}

bool SampleFeed::complete() const {
    const Shared& s = *shared_;
    return s.chunks == 0 || s.text_done[s.chunks - 1].load(std::memory_order_acquire) != 0;
}

int SampleFeed::chunks() const { return shared_->chunks; }

}  // namespace lfsim
