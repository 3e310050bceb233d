#include "spectrum/early_bins.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "io/number_format.hpp"

namespace lfsim {

struct EarlyBins::Shared {
    SampleFeed feed;
    const int ndps;
    const int first_bin;
    const int last_bin;
    const double delta_dft;
    const int groups;
    std::vector<BinSums> sums;
    std::unique_ptr<std::atomic<int>[]> started;  // per group: claimed by a thread
    std::unique_ptr<std::atomic<int>[]> done;     // per group: its sums are in
    std::atomic<bool> cancelled{false};
    std::mutex mutex;
    std::condition_variable idle;
    int running = 0;

    Shared(SampleFeed f, int n, int first, int last)
        : feed(std::move(f)), ndps(n), first_bin(first), last_bin(last), delta_dft(two_pi / n),
          groups((last - first + group) / group), sums(static_cast<size_t>(last - first + 1)),
          started(new std::atomic<int>[static_cast<size_t>(groups)]),
          done(new std::atomic<int>[static_cast<size_t>(groups)]) {
        for (int g = 0; g < groups; ++g) {
            started[g].store(0, std::memory_order_relaxed);
            done[g].store(0, std::memory_order_relaxed);
        }
    }

    // The bins of group g, from the top of the band down.
    int top_of(int g) const { return last_bin - g * group; }
    int bottom_of(int g) const { return std::max(first_bin, top_of(g) - group + 1); }

    void sum_group(int g) {
        const int top = top_of(g);
        const int bottom = bottom_of(g);
        const int count = top - bottom + 1;
        BinSums acc[group];
        double steps[group];
        for (int b = 0; b < count; ++b) steps[b] = (bottom + b) * delta_dft;
        double w[step_chunk];
        double c[step_chunk];
        double s[step_chunk];
        for (int chunk = 0; chunk * step_chunk < ndps; ++chunk) {
            const int first = chunk * step_chunk;
            const int n = std::min(step_chunk, ndps - first);
            const double* wave = feed.wait(chunk) + first;
            // The sample weights 2*s[k]*pi/ndps, as sample_weights forms them.
            for (int k = 0; k < n; ++k) w[k] = 2 * wave[k] * pi / ndps;
            for (int b = 0; b < count; ++b)
                for (int t = 0; t < n; t += angle_batch) {
                    const int m = std::min(angle_batch, n - t);
                    angle_values(steps[b], first + t, m, c, s);
                    accumulate(acc[b], w + t, c, s, m);
                }
        }
        for (int b = 0; b < count; ++b) sums[bottom + b - first_bin] = acc[b];
        done[g].store(1, std::memory_order_release);
        done[g].notify_all();
    }

    bool claim(int g) {
        int expected = 0;
        return started[g].compare_exchange_strong(expected, 1);
    }

    void work() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (cancelled.load()) return;
            ++running;
        }
        for (int g = 0; g < groups && !cancelled.load(); ++g)
            if (claim(g)) sum_group(g);
        std::lock_guard<std::mutex> lock(mutex);
        if (--running == 0) idle.notify_all();
    }
};

EarlyBins::EarlyBins(WorkerPool* pool, SampleFeed feed, int ndps, int first_bin, int last_bin, int tasks)
    : shared_(std::make_shared<Shared>(std::move(feed), ndps, first_bin, last_bin)) {
    for (int t = 0; t < tasks; ++t) pool->submit([shared = shared_] { shared->work(); });
}

EarlyBins::~EarlyBins() {
    Shared& s = *shared_;
    s.cancelled.store(true);
    std::unique_lock<std::mutex> lock(s.mutex);
    s.idle.wait(lock, [&s] { return s.running == 0; });
}

int EarlyBins::first_bin() const { return shared_->first_bin; }
int EarlyBins::last_bin() const { return shared_->last_bin; }
int EarlyBins::ndps() const { return shared_->ndps; }

BinSums EarlyBins::take(int j) {
    Shared& s = *shared_;
    const int g = (s.last_bin - j) / group;
    if (s.claim(g)) s.sum_group(g);
    while (s.done[g].load(std::memory_order_acquire) == 0) s.done[g].wait(0, std::memory_order_acquire);
    return s.sums[j - s.first_bin];
}

std::shared_ptr<EarlyBins> start_early_bins(WorkerPool* pool, const ModelState& s, SampleFeed feed) {
    // Worth it only with workers beyond the simulation's helper and the history rows.
    constexpr int kept_free = 4;
    if (!pool || pool->workers() <= kept_free) return nullptr;
    const int ndps = s.n_rows;
    const int last = band_last_bin(ndps, read_back_fixed6(s.delta));
    if (last < 1) return nullptr;
    const int first = last / 2 + 1;  // 2*first > last: the ends of their families
    const int tasks = std::min(pool->workers() - kept_free, (last - first + EarlyBins::group) / EarlyBins::group);
    return std::make_shared<EarlyBins>(pool, std::move(feed), ndps, first, last, tasks);
}

}  // namespace lfsim
