#include "spectrum/bin_spread.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>

namespace lfsim {

BinSums family_bin_sums(const std::vector<double>& weights, int ndps, double delta_dft, int bin, FamilyTable& table,
                        int reused, bool keep) {
    const double step = bin * delta_dft;
    double* tc = table.c.data();
    double* ts = table.s.data();
    BinSums sums;
    accumulate(sums, weights.data(), tc, ts, reused);
    // The values at the even samples move down to half their index, for the next bin: the
    // writes stay behind the reads.
    if (keep)
        for (int k = 0; k < reused; k += 2) {
            tc[k / 2] = tc[k];
            ts[k / 2] = ts[k];
        }
    double c[angle_batch];
    double s[angle_batch];
    for (int first = reused; first < ndps; first += angle_batch) {
        const int count = std::min(angle_batch, ndps - first);
        angle_values(step, first, count, c, s);
        accumulate(sums, weights.data() + first, c, s, count);
        if (!keep) continue;
        for (int t = first % 2; t < count; t += 2) {
            tc[(first + t) / 2] = c[t];
            ts[(first + t) / 2] = s[t];
        }
    }
    return sums;
}

// Held by the tasks too, so that a task that starts after the caller is done finds the
// families all claimed and touches nothing else.
struct BinSpread::Shared {
    const std::vector<double>& weights;
    const int ndps;
    const double delta_dft;
    const int last_bin;
    std::vector<int> roots;  // 0, then the odd bins: a family each
    std::vector<BinSums> sums;
    std::unique_ptr<std::atomic<int>[]> ready;
    std::atomic<int> next{0};
    std::atomic<int> tables_left;

    std::mutex mutex;
    std::condition_variable idle;
    int summing = 0;  // tasks inside a claim

    Shared(const std::vector<double>& w, int n, double d, int last, long long budget)
        : weights(w), ndps(n), delta_dft(d), last_bin(last), sums(static_cast<size_t>(last) + 1),
          ready(new std::atomic<int>[static_cast<size_t>(last) + 1]) {
        for (int j = 0; j <= last; ++j) ready[j].store(0, std::memory_order_relaxed);
        roots.push_back(0);
        for (int b = 1; b <= last; b += 2) roots.push_back(b);
        const long long table_bytes = std::max(1LL, FamilyTable::bytes(n));
        tables_left.store(static_cast<int>(std::min<long long>(budget / table_bytes, 1 << 20)));
    }

    void publish(int bin, BinSums s) {
        sums[bin] = s;
        ready[bin].store(1, std::memory_order_release);
        ready[bin].notify_all();
    }

    void sum_family(int root) {
        if (root == 0) {
            // Every angle of bin 0 is 0.
            publish(0, fourier_sums(weights, ndps, delta_dft, 0));
            return;
        }
        const bool has_more = 2LL * root <= last_bin;
        if (!has_more || tables_left.fetch_sub(1) <= 0) {
            if (has_more) tables_left.fetch_add(1);
            for (long long b = root; b <= last_bin; b *= 2)
                publish(static_cast<int>(b), fourier_sums(weights, ndps, delta_dft, static_cast<int>(b)));
            return;
        }
        FamilyTable table(ndps);
        int reused = 0;
        for (long long b = root; b <= last_bin; b *= 2) {
            const bool keep = 2 * b <= last_bin;
            publish(static_cast<int>(b), family_bin_sums(weights, ndps, delta_dft, static_cast<int>(b), table, reused, keep));
            reused = (ndps + 1) / 2;
        }
        tables_left.fetch_add(1);
    }

    // Claims the next family and sums it; false when every family is claimed.
    bool sum_next() {
        const int f = next.fetch_add(1);
        if (f >= static_cast<int>(roots.size())) return false;
        sum_family(roots[f]);
        return true;
    }

    void work() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (next.load() >= static_cast<int>(roots.size())) return;
            ++summing;
        }
        while (sum_next()) {
        }
        std::lock_guard<std::mutex> lock(mutex);
        if (--summing == 0) idle.notify_all();
    }
};

BinSpread::BinSpread(WorkerPool* pool, const std::vector<double>& weights, int ndps, double delta_dft, int last_bin,
                     long long table_budget)
    : shared_(std::make_shared<Shared>(weights, ndps, delta_dft, last_bin, table_budget)) {
    const int tasks = pool ? std::min<int>(pool->workers(), static_cast<int>(shared_->roots.size())) : 0;
    for (int t = 0; t < tasks; ++t) pool->submit([shared = shared_] { shared->work(); });
}

BinSpread::~BinSpread() {
    Shared& s = *shared_;
    s.next.store(static_cast<int>(s.roots.size()));
    std::unique_lock<std::mutex> lock(s.mutex);
    s.idle.wait(lock, [&s] { return s.summing == 0; });
}

BinSums BinSpread::take(int j) {
    Shared& s = *shared_;
    while (s.ready[j].load(std::memory_order_acquire) == 0) {
        if (!s.sum_next()) s.ready[j].wait(0, std::memory_order_acquire);
    }
    return s.sums[j];
}

}  // namespace lfsim
