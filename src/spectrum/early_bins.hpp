// The bins of a band spectrum, summed while the simulation still runs: the workers that would
// otherwise wait for it take the samples chunk by chunk as they are formatted.
//
// The bins go in doubling families b, 2b, 4b, ... (b odd, and bin 0 alone). Bin 2^i*b at
// sample j has the angle (2^i*b*delta_dft)*j = (b*delta_dft)*(2^i*j) exactly, doubling being
// exact in binary, so a family is one pass over the root's angles t = 0, 1, 2, ...: at each t
// the cosine and sine are formed once and go to every bin 2^i*b with 2^i dividing t, as its
// sample t/2^i. The pass up to t = ndps needs the samples as they come; the rest of it (the
// upper halves of the doubled bins, from the samples already in) is the family's tail. Each
// bin is still summed in increasing sample order with the serial expressions, so its sums are
// those of the serial loop bit for bit.
#pragma once

#include <memory>

#include "parallel/worker_pool.hpp"
#include "simulation/step_ahead.hpp"
#include "spectrum/fourier.hpp"
#include "state/model_state.hpp"

namespace lfsim {

class EarlyBins {
public:
    // Bins 0..last_bin over the first ndps samples of the feed, the families in groups on
    // `tasks` of the pool's workers.
    EarlyBins(WorkerPool* pool, SampleFeed feed, int ndps, int last_bin, int tasks);
    // Waits for the work under way; what is not yet started is dropped.
    ~EarlyBins();
    EarlyBins(const EarlyBins&) = delete;
    EarlyBins& operator=(const EarlyBins&) = delete;

    int last_bin() const;
    int ndps() const;
    // Once the simulation is over: more of the pool's workers take the tails.
    void spread(WorkerPool* pool, int tasks);
    // The sums of bin j: waits, helping meanwhile. From one thread, after the simulation.
    BinSums take(int j);

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

// Starts the bins of the band analysis that will follow this simulation, when the run has
// workers to spare; none otherwise (the analysis then sums every bin itself).
std::shared_ptr<EarlyBins> start_early_bins(WorkerPool* pool, const ModelState& s, SampleFeed feed);

}  // namespace lfsim
