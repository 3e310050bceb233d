// The top bins of a band spectrum, summed while the simulation still runs: the workers that
// would otherwise wait for it take the samples chunk by chunk as they are formatted. Each bin
// is still summed whole by one thread in increasing k with the serial expressions, so its sums
// are those of the serial loop bit for bit. The top bins are the last of their doubling
// families (2b lies beyond the band), so the families below lose nothing by their absence.
#pragma once

#include <memory>

#include "parallel/worker_pool.hpp"
#include "simulation/step_ahead.hpp"
#include "spectrum/fourier.hpp"
#include "state/model_state.hpp"

namespace lfsim {

class EarlyBins {
public:
    // Bins first_bin..last_bin over the first ndps samples of the feed, in groups on `tasks`
    // of the pool's workers.
    EarlyBins(WorkerPool* pool, SampleFeed feed, int ndps, int first_bin, int last_bin, int tasks);
    // Waits for the groups being summed; groups not yet started are dropped.
    ~EarlyBins();
    EarlyBins(const EarlyBins&) = delete;
    EarlyBins& operator=(const EarlyBins&) = delete;

    int first_bin() const;
    int last_bin() const;
    int ndps() const;
    // The sums of bin j (first_bin <= j <= last_bin): waits, or sums its group if not started.
    BinSums take(int j);

    static constexpr int group = 20;  // bins a worker keeps up with the stepping thread on

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

// Starts the early bins of the band analysis that will follow this simulation, when the run
// has workers to spare; none otherwise (the analysis then sums every bin itself).
std::shared_ptr<EarlyBins> start_early_bins(WorkerPool* pool, const ModelState& s, SampleFeed feed);

}  // namespace lfsim
