// A simulation in time: the voltage model stepped under a signal, its values handed over at
// every output sample to whatever the command plugs in (tables, sound files, statistics), so
// that nothing grows with the length.
#pragma once

#include "io/progress.hpp"
#include "transient/drive_signal.hpp"
#include "transient/voltage_step.hpp"

namespace lfsim {

// The state at one output sample: the time, the voltage after the filters, every loop's
// current, every mass's displacement and velocity, the pressure at the listener, and the
// heated coils' temperatures.
struct TimeSample {
    long long index = 0;
    double t = 0;  // s
    double e = 0;  // V
    const double* current = nullptr;  // A, per loop
    const double* x = nullptr;        // m, per mass
    const double* v = nullptr;        // m/s, per mass
    double p = 0;                     // Pa
    // Per large-signal coil (VoltageModel::large.coils), of those with a thermal table: the
    // voice coil's temperature (degC) and its resistance there (ohm).
    const double* coil_temperature = nullptr;
    const double* coil_resistance = nullptr;
};

class SampleConsumer {
public:
    virtual ~SampleConsumer() = default;
    virtual void take(const TimeSample& sample) = 0;
    // True once the consumer has what it needs: the run stops after that sample.
    virtual bool enough() const { return false; }
};

// Steps `samples` output samples from rest (t = k/rate, k = 0..samples-1) and hands each to
// consumer; the pressure of a sample is known one step after it, so one step more is taken at
// the end. The run stops early after a sample at which consumer.enough(). The final state is
// left in state.
void run_in_time(const VoltageModel& model, DriveSignal& signal, long long samples, SampleConsumer& consumer,
                 VoltageState& state, Progress* progress = nullptr);

}  // namespace lfsim
