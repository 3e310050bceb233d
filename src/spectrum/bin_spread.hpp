// The Fourier sums of the bins of a band spectrum, spread over the run's worker threads.
//
// Each bin is summed whole by one thread in increasing k, so its sums are those of the serial
// loop bit for bit; the caller takes the bins in increasing order and writes the rows as they
// come.
//
// The bins go to the threads in families b, 2b, 4b, ... (b odd). Bin 2b at sample k has the
// angle (2b*delta_dft)*k = 2*((b*delta_dft)*k) = (b*delta_dft)*(2k) exactly, doubling being
// exact in binary, so for 2k < ndps its cosine and sine are those of bin b at sample 2k: a
// family keeps the values of its last bin at the even samples, and every bin after the first
// computes only its upper half afresh. That saves a quarter of the cosines and sines.
#pragma once

#include <memory>
#include <vector>

#include "parallel/worker_pool.hpp"
#include "spectrum/fourier.hpp"

namespace lfsim {

class BinSpread {
public:
    // Bins 0..last_bin, on the pool's workers (none: all on the caller's thread). The tables
    // of the families take at most table_budget bytes; families beyond it are summed bin by bin.
    BinSpread(WorkerPool* pool, const std::vector<double>& weights, int ndps, double delta_dft, int last_bin,
              long long table_budget = default_table_budget);
    // Waits for the bins being summed; those not yet claimed are dropped.
    ~BinSpread();
    BinSpread(const BinSpread&) = delete;
    BinSpread& operator=(const BinSpread&) = delete;

    // The sums of bin j: waits for them, or sums the families not yet claimed meanwhile.
    BinSums take(int j);

    static constexpr long long default_table_budget = 12LL << 20;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

// Cosines and sines of the last bin of a family at its even samples k = 2m, stored at m.
struct FamilyTable {
    explicit FamilyTable(int ndps) : c(static_cast<size_t>(ndps + 1) / 2), s(c.size()) {}
    static long long bytes(int ndps) { return (ndps + 1LL) / 2 * 2 * static_cast<long long>(sizeof(double)); }
    std::vector<double> c;
    std::vector<double> s;
};

// The sums of one bin of a family: for k below reused the cosine and sine come from the
// table of the previous bin (its values at 2k); above, they are computed. When keep, the
// table is left holding this bin's values at its even samples, for the next bin.
BinSums family_bin_sums(const std::vector<double>& weights, int ndps, double delta_dft, int bin, FamilyTable& table,
                        int reused, bool keep);

}  // namespace lfsim
