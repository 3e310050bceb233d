// The Fourier sums of the bins of a band spectrum, spread over threads.
//
// Each bin is summed whole by one thread, in increasing k, with the serial kernel, so its sums
// are those of the serial loop bit for bit; the bins are claimed in increasing order, and the
// caller takes them in that order, writing the rows as they come.
#pragma once

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "spectrum/fourier.hpp"

namespace lfsim {

class BinSpread {
public:
    // Starts threads - 1 workers on bins 0..last_bin; the caller's thread is the last one.
    BinSpread(const std::vector<double>& weights, int ndps, double delta_dft, int last_bin, int threads);
    ~BinSpread();
    BinSpread(const BinSpread&) = delete;
    BinSpread& operator=(const BinSpread&) = delete;

    // The sums of bin j: waits for them, or helps with the bins not yet claimed meanwhile.
    BinSums take(int j);

private:
    void work();
    bool compute_next();  // false when every bin is claimed

    const std::vector<double>& weights_;
    const int ndps_;
    const double delta_dft_;
    const int last_bin_;
    std::vector<BinSums> sums_;
    std::unique_ptr<std::atomic<int>[]> ready_;
    std::atomic<int> next_{0};
    std::vector<std::thread> workers_;
};

}  // namespace lfsim
