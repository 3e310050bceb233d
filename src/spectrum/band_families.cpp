#include "spectrum/band_families.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cassert>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <vector>


namespace lfsim {

namespace {

// Aligned, with its sums inside, so that threads working on neighbouring families never share
// a cache line. A family has at most 31 bins, the band's last bin being an int.
struct alignas(64) Family {
    int root = 0;     // 0, or an odd bin
    int levels = 0;   // its bins are root*2^i for i = 0..levels
    double step = 0;  // root*delta_dft
    long long streamed = 0;  // the root's angles below this are in the sums
    BinSums sums[32];
};

}  // namespace

struct BandFamilies::Shared {
    SampleFeed feed;  // none when the weights come whole
    const bool fed;
    const int ndps;
    const int last_bin;
    const int chunks;  // of the samples, as the feed hands them on
    std::vector<Family> families;  // family 0 is bin 0, family f > 0 the root 2f - 1
    int groups = 0;

    std::vector<double> weights;                 // 2*s[k]*pi/ndps, chunk by chunk
    std::unique_ptr<std::atomic<int>[]> formed;  // per chunk: 0 not yet, 1 being formed, 2 in

    std::vector<BinSums> sums;  // per bin, once ready
    std::unique_ptr<std::atomic<int>[]> ready;
    // Per family: 0 streamed by its group, 1 free (the rest of its pass waits for a thread),
    // 2 taken.
    std::unique_ptr<std::atomic<int>[]> state;
    std::atomic<int> next_group{0};
    std::atomic<int> families_left{0};  // families not yet taken
    std::atomic<unsigned> released{0};  // moves on when a group frees its families
    std::atomic<bool> cancelled{false};

    std::mutex mutex;
    std::condition_variable idle;
    int running = 0;

    Shared(SampleFeed f, bool from_feed, int n, int last, int group_count)
        : feed(std::move(f)), fed(from_feed), ndps(n), last_bin(last), chunks((n + step_chunk - 1) / step_chunk),
          weights(static_cast<size_t>(n)), formed(new std::atomic<int>[static_cast<size_t>(std::max(1, chunks))]),
          sums(static_cast<size_t>(last) + 1), ready(new std::atomic<int>[static_cast<size_t>(last) + 1]) {
        const double delta_dft = two_pi / n;
        families.emplace_back();
        families.back().step = 0 * delta_dft;
        for (int b = 1; b <= last; b += 2) {
            int levels = 0;
            while ((static_cast<long long>(b) << (levels + 1)) <= last) ++levels;
            Family& fam = families.emplace_back();
            fam.root = b;
            fam.levels = levels;
            fam.step = b * delta_dft;
        }
        state.reset(new std::atomic<int>[families.size()]);
        for (size_t f = 0; f < families.size(); ++f) state[f].store(0, std::memory_order_relaxed);
        families_left.store(static_cast<int>(families.size()), std::memory_order_relaxed);
        for (int c = 0; c < chunks; ++c) formed[c].store(0, std::memory_order_relaxed);
        for (int j = 0; j <= last; ++j) ready[j].store(0, std::memory_order_relaxed);
        groups = fed ? std::max(1, std::min(group_count, static_cast<int>(families.size()))) : 0;
    }

    // The weights whole: every family is free from the start.
    void take_weights(const std::vector<double>& w) {
        std::copy(w.begin(), w.begin() + ndps, weights.begin());
        for (int c = 0; c < chunks; ++c) formed[c].store(2, std::memory_order_relaxed);
        for (size_t f = 0; f < families.size(); ++f) state[f].store(1, std::memory_order_relaxed);
    }

    bool samples_complete() const { return !fed || feed.complete(); }

    int first_family(int g) const { return static_cast<int>(static_cast<long long>(families.size()) * g / groups); }

    // The weights of chunk c: formed by the first thread that needs them.
    const double* weights_of(int c) {
        if (formed[c].load(std::memory_order_acquire) != 2) {
            int none = 0;
            if (formed[c].compare_exchange_strong(none, 1, std::memory_order_acq_rel)) {
                const double* wave = feed.wait(c);
                const int end = std::min(ndps, (c + 1) * step_chunk);
                for (int k = c * step_chunk; k < end; ++k) weights[k] = sample_weight(wave[k], ndps);
                formed[c].store(2, std::memory_order_release);
                formed[c].notify_all();
            } else {
                for (int now = formed[c].load(std::memory_order_acquire); now != 2;
                     now = formed[c].load(std::memory_order_acquire))
                    formed[c].wait(now, std::memory_order_acquire);
            }
        }
        return weights.data();
    }

    // The root's angles t = u*2^s for u in [u_begin, u_end): the cosine and sine of each go to
    // the bins root*2^i (s <= i <= levels, 2^i dividing t) as their sample t/2^i. Segment 0
    // (s = 0, u below ndps) starts every bin of the family; segment s > 0 (u from ceil(ndps/2))
    // carries the bins from level s up over their samples past the ones segment s - 1 gave
    // them. The angles go in batches, each bin's sums then run over the batch in order.
    static void segment(Family& f, int s, long long u_begin, long long u_end, const double* w) {
        double c[angle_batch];
        double sn[angle_batch];
        for (long long first = u_begin; first < u_end; first += angle_batch) {
            const int count = static_cast<int>(std::min<long long>(angle_batch, u_end - first));
            if (f.root == 0) {
                // Bin 0: every angle is +0, whose cosine is 1 and sine +0 exactly.
                std::fill_n(c, count, 1.0);
                std::fill_n(sn, count, 0.0);
            } else {
                for (int t = 0; t < count; ++t) {
                    // As the serial sum groups it: (bin * delta_dft) * k, here (root * delta_dft) * t.
                    cos_and_sin(f.step * static_cast<double>((first + t) << s), &c[t], &sn[t]);
                }
            }
            for (int i = s; i <= f.levels; ++i) {
                // Level i takes every 2^(i-s)-th angle of the segment, as its sample u / 2^(i-s).
                const int shift = i - s;
                const long long every = 1LL << shift;
                double dftr = f.sums[i].dftr;
                double dfti = f.sums[i].dfti;
                for (long long u = (first + every - 1) >> shift << shift; u < first + count; u += every) {
                    const double wj = w[u >> shift];
                    dftr = dftr + c[u - first] * wj;
                    dfti = dfti - sn[u - first] * wj;
                }
                f.sums[i] = {dftr, dfti};
            }
        }
    }

    void publish(const Family& f, int level) {
        const int bin = f.root == 0 ? 0 : f.root << level;
        sums[bin] = f.sums[level];
        ready[bin].store(1, std::memory_order_release);
        ready[bin].notify_all();
    }

    // Segment 0 of the group's families, chunk by chunk as the samples come. Once they are
    // all in, the families go free one by one: any thread may then take one and finish it.
    void stream_group(int g) {
        const int first = first_family(g);
        const int end = first_family(g + 1);
        for (int c = 0; c < chunks && !samples_complete(); ++c) {
            if (cancelled.load(std::memory_order_relaxed)) return;
            const double* w = weights_of(c);
            const long long u_begin = static_cast<long long>(c) * step_chunk;
            const long long u_end = std::min<long long>(ndps, u_begin + step_chunk);
            for (int f = first; f < end; ++f) {
                segment(families[f], 0, u_begin, u_end, w);
                families[f].streamed = u_end;
            }
        }
        for (int f = first; f < end; ++f) state[f].store(1, std::memory_order_release);
        released.fetch_add(1, std::memory_order_acq_rel);
        released.notify_all();
    }

    // The rest of a family's pass: segment 0 from where the stream left it, then the upper
    // halves of the doubled bins, level after level.
    void finish_family(int f) {
        Family& fam = families[f];
        for (int c = static_cast<int>(fam.streamed / step_chunk); c < chunks; ++c) {
            if (cancelled.load(std::memory_order_relaxed)) return;
            const double* w = weights_of(c);
            const long long u_end = std::min<long long>(ndps, (c + 1LL) * step_chunk);
            segment(fam, 0, fam.streamed, u_end, w);
            fam.streamed = u_end;
        }
        publish(fam, 0);
        const double* w = weights.data();
        for (int s = 1; s <= fam.levels; ++s) {
            if (cancelled.load(std::memory_order_relaxed)) return;
            segment(fam, s, (ndps + 1) / 2, ndps, w);
            publish(fam, s);
        }
    }

    bool claim_group() {
        const int g = next_group.fetch_add(1, std::memory_order_acq_rel);
        if (g >= groups) return false;
        stream_group(g);
        return true;
    }

    // Takes the free family with the most levels (the lowest root), if any.
    bool claim_family() {
        for (size_t f = 0; f < families.size(); ++f) {
            int free = 1;
            if (state[f].load(std::memory_order_acquire) == 1 &&
                state[f].compare_exchange_strong(free, 2, std::memory_order_acq_rel)) {
                families_left.fetch_sub(1, std::memory_order_acq_rel);
                finish_family(static_cast<int>(f));
                return true;
            }
        }
        return false;
    }

    void work() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (cancelled.load()) return;
            ++running;
        }
        while (!cancelled.load(std::memory_order_relaxed) && claim_group()) {
        }
        while (!cancelled.load(std::memory_order_relaxed) && families_left.load(std::memory_order_acquire) > 0) {
            const unsigned seen = released.load(std::memory_order_acquire);
            if (claim_family()) continue;
            if (seen >= static_cast<unsigned>(groups)) break;  // every family is free: all are taken
            // The families left come free with groups still streaming.
            released.wait(seen, std::memory_order_acquire);
        }
        std::lock_guard<std::mutex> lock(mutex);
        if (--running == 0) idle.notify_all();
    }
};

BandFamilies::BandFamilies(WorkerPool* pool, SampleFeed feed, int ndps, int last_bin, int tasks)
    : shared_(std::make_shared<Shared>(std::move(feed), true, ndps, last_bin, tasks)) {
    for (int t = 0; t < shared_->groups; ++t) pool->submit([shared = shared_] { shared->work(); });
}

BandFamilies::BandFamilies(WorkerPool* pool, const std::vector<double>& weights, int ndps, int last_bin)
    : shared_(std::make_shared<Shared>(SampleFeed(), false, ndps, last_bin, 0)) {
    shared_->take_weights(weights);
    if (!pool) return;
    const int tasks = std::min(pool->workers(), static_cast<int>(shared_->families.size()));
    for (int t = 0; t < tasks; ++t) pool->submit([shared = shared_] { shared->work(); });
}

BandFamilies::~BandFamilies() {
    Shared& s = *shared_;
    s.cancelled.store(true);
    // A task waiting for a group to free its families wakes to see it.
    s.released.fetch_add(1);
    s.released.notify_all();
    std::unique_lock<std::mutex> lock(s.mutex);
    s.idle.wait(lock, [&s] { return s.running == 0; });
}

int BandFamilies::last_bin() const { return shared_->last_bin; }
int BandFamilies::ndps() const { return shared_->ndps; }

void BandFamilies::spread(WorkerPool* pool, int tasks) {
    if (!pool) return;
    for (int t = 0; t < tasks; ++t) pool->submit([shared = shared_] { shared->work(); });
}

BinSums BandFamilies::take(int j) {
    Shared& s = *shared_;
    // Past the last bin there is no family that would ever publish it: the wait would not end.
    assert(j >= 0 && j <= s.last_bin);
    while (s.ready[j].load(std::memory_order_acquire) == 0) {
        if (s.claim_group() || s.claim_family()) continue;
        s.ready[j].wait(0, std::memory_order_acquire);
    }
    return s.sums[j];
}

std::shared_ptr<BandFamilies> start_band_families(WorkerPool* pool, int ndps, int last_bin, SampleFeed feed) {
    // Worth it only with workers beyond the simulation's helper and the history rows; one more
    // is left idle so that the stepping thread, the one that sets the pace, keeps a core.
    constexpr int kept_free = 5;
    if (!pool || pool->workers() <= kept_free || last_bin < 1) return nullptr;
    return std::make_shared<BandFamilies>(pool, std::move(feed), ndps, last_bin, pool->workers() - kept_free);
}

}  // namespace lfsim
