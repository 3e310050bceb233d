// The Fourier sums of the bins of a band spectrum, spread over the run's worker threads.
//
// The bins go in doubling families b, 2b, 4b, ... (b odd, and bin 0 alone). Bin 2^i*b at
// sample j has the angle (2^i*b*delta_dft)*j = (b*delta_dft)*(2^i*j) exactly, doubling being
// exact in binary, so a family is one pass over the root's angles t = 0, 1, 2, ...: the cosine
// and sine of each are formed once and go to every bin 2^i*b with 2^i dividing t, as its
// sample t/2^i. That saves a quarter of the cosines and sines of a band of 400 bins. Each bin
// is still summed in increasing sample order with the serial expressions, so its sums are
// those of the serial loop bit for bit; the caller takes the bins in increasing order.
//
// With workers to spare the families start while the simulation runs: the part of each pass
// below t = ndps takes the samples chunk by chunk as they are formatted, on a few workers in
// groups of families; once the samples are all in, each family is finished (the rest of that
// part, then the upper halves of its doubled bins) by whichever thread takes it.
#pragma once

#include <memory>
#include <vector>

#include "parallel/worker_pool.hpp"
#include "simulation/sample_feed.hpp"
#include "spectrum/fourier.hpp"

namespace lfsim {

class BandFamilies {
public:
    // Bins 0..last_bin over the first ndps samples of a simulation still running, the families
    // in groups on `tasks` of the pool's workers.
    BandFamilies(WorkerPool* pool, SampleFeed feed, int ndps, int last_bin, int tasks);
    // Bins 0..last_bin of the sample weights 2*s[k]*pi/ndps, on the pool's workers (none: all
    // on the caller's thread).
    BandFamilies(WorkerPool* pool, const std::vector<double>& weights, int ndps, int last_bin);
    // Waits for the work under way; what is not yet started is dropped.
    ~BandFamilies();
    BandFamilies(const BandFamilies&) = delete;
    BandFamilies& operator=(const BandFamilies&) = delete;

    int last_bin() const;
    int ndps() const;
    // Once the simulation is over: more of the pool's workers take the families left.
    void spread(WorkerPool* pool, int tasks);
    // The sums of bin j, 0 <= j <= last_bin(): waits, helping meanwhile. From one thread, after
    // the simulation.
    BinSums take(int j);

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

// Starts the bins 0..last_bin of the band analysis that will follow a simulation of ndps + 1
// steps, from the feed of its samples, when the pool has workers to spare; none otherwise (the
// analysis then sums the bins once the samples are in).
std::shared_ptr<BandFamilies> start_band_families(WorkerPool* pool, int ndps, int last_bin, SampleFeed feed);

}  // namespace lfsim
