// A distortion sweep of the large-signal example: 48 frequencies from 20 to 200 Hz, each a sine
// from rest to its steady state, side by side on every core the process may use (or
// LFSIM_THREADS), and on one core for the work a frequency takes.
//
//   cmake -S . -B build -DLFSIM_BENCH=ON && cmake --build build -j 6 && build/bench/lfsim_large_signal
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "cli/command_line.hpp"
#include "design/design_inputs.hpp"
#include "design_texts.hpp"
#include "distortion/large_signal_runs.hpp"

namespace lfsim {
namespace {

void sweep(benchmark::State& state, bool every_core) {
    DesignCase d;
    d.path = "large_signal.toml";
    if (!read_design(example_text("large_signal.toml"), d.path, d.design).ok()) {
        state.SkipWithError("design not read");
        return;
    }
    d.model = network_model(d.design);
    const TimeDesign t = held_design(d, ambient_temperatures(d.design));
    std::vector<double> f;
    for (int k = 0; k < 48; ++k) f.push_back(20 * std::pow(10.0, k / 47.0));
    const int threads = every_core ? thread_count(std::getenv("LFSIM_THREADS"), usable_cores()) : 1;
    double simulated = 0, worst_thd = 0;
    for (auto _ : state) {
        const std::vector<SettledSine> sines = distortion_sweep(t, f, 10, threads, nullptr);
        simulated = 0;
        for (const SettledSine& s : sines) {
            simulated += s.seconds;
            worst_thd = std::max(worst_thd, thd_percent(s.pressure));
        }
    }
    state.counters["threads"] = threads;
    state.counters["simulated_s"] = simulated;
    state.counters["worst_thd_percent"] = worst_thd;
}

BENCHMARK_CAPTURE(sweep, every_core, true)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK_CAPTURE(sweep, one_core, false)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace lfsim
