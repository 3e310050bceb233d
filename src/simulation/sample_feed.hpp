// What a simulation hands on, and how whoever runs it plugs in the work that uses its samples:
// the simulation knows nothing of the analyses that follow it.
#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace lfsim {

// Steps handled together by the simulation's helper: forces formed, sums formatted, samples
// handed on.
inline constexpr int step_chunk = 1024;

// The samples of a simulation as they will read back from "dftv.txt", chunk by chunk as they
// are formatted: for work that can start before the simulation ends.
class SampleFeed {
public:
    // Samples [0, min(steps, (c+1)*step_chunk)) once they are ready; waits for them.
    const double* wait(int c) const;
    // Whether every sample is ready (the simulation is over).
    bool complete() const;
    int chunks() const;

private:
    friend class StepAhead;
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

// What a simulation may run beside its steps, plugged in by whoever runs the case. The plain
// evaluation (RunSettings::straightforward) runs none of it.
struct SimulationPlug {
    // More work for the simulation's helper thread after the forces, one piece a call, false
    // when none is left (the cosines and sines of the bin a sequence analyses next).
    std::function<bool()> side_work;
    // Handed, before the first step, the feed of the samples as they come (the band spectrum's
    // bins summed while the simulation runs).
    std::function<void(SampleFeed)> take_feed;
    // When set, the lines of the time series are not formed: its head goes to the file as
    // usual and the velocity sums are left here, for whoever keeps the text to write the lines
    // when it is known to need them (a sequence writes only its last simulation's).
    std::vector<double>* sums_for_later = nullptr;
};

// The time series of a simulation as "dftv.txt" holds it: n_rows, the step with six decimals,
// and n_rows + 1 velocity sums, each as its six-decimal text reads back. The samples are kept
// as numbers by the fast evaluation only; the plain one reads them back from the file.
struct TimeSeries {
    int n_rows = 0;
    double delta = 0;
    std::vector<double> samples;
};

}  // namespace lfsim
