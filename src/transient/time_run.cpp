#include "transient/time_run.hpp"

#include <vector>

namespace lfsim {

void run_in_time(const VoltageModel& m, DriveSignal& signal, long long samples, SampleConsumer& consumer,
                 VoltageState& s, Progress* progress) {
    s = rest_state(m);
    const long long N = m.substeps;
    const long long steps = samples * N + 1;
    // The sample waiting for its pressure.
    std::vector<double> current(m.loops.size()), x(static_cast<size_t>(m.ND)), v(static_cast<size_t>(m.ND));
    TimeSample pending;
    pending.current = current.data();
    pending.x = x.data();
    pending.v = v.data();
    const size_t coils = m.large.coils.size();
    std::vector<double> temperature(coils), resistance(coils);
    pending.coil_temperature = temperature.data();
    pending.coil_resistance = resistance.data();
    if (progress) progress->begin("simulate", samples);
    const double step_rate = m.rate * static_cast<double>(N);
    long long phase = 0;  // n mod N, counted rather than divided
    long long sample = 0;
    for (long long n = 0; n < steps; ++n) {
        // The step's time from its index, so that no rounding builds up over a long run.
        step(m, s, signal.at(static_cast<double>(n) / step_rate));
        // The pressure just found is that of step n - 1: a sample's when n - 1 was one.
        if (n >= 1 && (N == 1 || phase == 1)) {
            pending.p = s.pressure_behind;
            consumer.take(pending);
            if (progress && (pending.index & 0x3fff) == 0) progress->advance(pending.index);
            if (consumer.enough()) break;
        }
        if (phase == 0 && sample < samples) {
            pending.index = sample;
            pending.t = static_cast<double>(sample) / m.rate;
            pending.e = s.e;
            for (size_t l = 0; l < current.size(); ++l) current[l] = s.current[l];
            for (int a = 0; a < m.ND; ++a) {
                x[a] = s.xn_now[a];
                v[a] = s.v[a];
            }
            for (size_t k = 0; k < coils; ++k) {
                temperature[k] = s.large.coil_temperature[k];
                resistance[k] = s.large.coil_resistance[k];
            }
            ++sample;
        }
        if (++phase == N) phase = 0;
    }
    if (progress) progress->end();
}

}  // namespace lfsim
