#include "spectrum/bin_spread.hpp"

#include <system_error>

namespace lfsim {

BinSpread::BinSpread(const std::vector<double>& weights, int ndps, double delta_dft, int last_bin, int threads)
    : weights_(weights),
      ndps_(ndps),
      delta_dft_(delta_dft),
      last_bin_(last_bin),
      sums_(static_cast<size_t>(last_bin) + 1),
      ready_(new std::atomic<int>[static_cast<size_t>(last_bin) + 1]) {
    for (int j = 0; j <= last_bin_; ++j) ready_[j].store(0, std::memory_order_relaxed);
    const int workers = std::min(threads - 1, last_bin_);
    for (int t = 0; t < workers; ++t) {
        try {
            workers_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            break;  // fewer threads than asked for: the others share the bins
        }
    }
}

BinSpread::~BinSpread() {
    // Bins left unclaimed (the caller stopped early) are not started.
    next_.store(last_bin_ + 1);
    for (std::thread& t : workers_) t.join();
}

bool BinSpread::compute_next() {
    const int j = next_.fetch_add(1);
    if (j > last_bin_) return false;
    sums_[j] = fourier_sums(weights_, ndps_, delta_dft_, j);
    ready_[j].store(1, std::memory_order_release);
    ready_[j].notify_all();
    return true;
}

void BinSpread::work() {
    while (compute_next()) {
    }
}

BinSums BinSpread::take(int j) {
    while (ready_[j].load(std::memory_order_acquire) == 0) {
        if (!compute_next()) ready_[j].wait(0, std::memory_order_acquire);
    }
    return sums_[j];
}

}  // namespace lfsim
