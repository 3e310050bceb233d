// The time step under a voltage: steps per second on one core and the real-time factor at the
// output rate, for a vented box, a 6th-order band-pass and a network of 25 masses; and the
// whole of lfsim simulate on a 10-minute WAV file through the band-pass.
//
//   cmake -S . -B build -DLFSIM_BENCH=ON && cmake --build build -j 6 && build/bench/lfsim_time_domain
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "cli/command_line.hpp"
#include "design/design_file.hpp"
#include "design/network_model.hpp"
#include "design_texts.hpp"
#include "model/response_model.hpp"
#include "simulate/simulate_command.hpp"
#include "simulate/time_tables.hpp"
#include "transient/drive_signal.hpp"
#include "transient/large_signal_step.hpp"
#include "transient/voltage_model.hpp"
#include "transient/voltage_step.hpp"

namespace lfsim {
namespace {

constexpr double rate = 48000;

// large: with the design's large-signal terms (else its linear model alone); the burst at
// `rms` volts.
void step_design(benchmark::State& state, const std::string& name, bool large = false, double rms = 2.83) {
    Design design;
    if (!read_design(edited_design(name, "", ""), name, design).ok()) {
        state.SkipWithError("design not read");
        return;
    }
    const PhysicalModel model = network_model(design).physical;
    const DriverParameters driver = driver_parameters(model.driver, model.air, design.drive);
    VoltageModel vm = voltage_model(model, coil_circuit(model, driver, design.drive), design.drive, rate);
    if (large) add_large_signal(vm, model, large_signal_terms(design));
    SignalRequest request;
    request.kind = SignalKind::burst;
    request.frequency = 40;
    request.voltage = rms;
    std::unique_ptr<DriveSignal> signal;
    (void)make_drive_signal(request, "", 1, rate, signal);
    // A second of the burst's voltage, formed beforehand and stepped over and over: the step's
    // cost alone (a sine's libm calls cost about as much again; a WAV file's samples far less).
    std::vector<double> volts(48000);
    for (size_t k = 0; k < volts.size(); ++k) volts[k] = signal->at(static_cast<double>(k) / rate);
    VoltageState s = rest_state(vm);
    size_t n = 0;
    for (auto _ : state) {
        step(vm, s, volts[n]);
        if (++n == volts.size()) n = 0;
    }
    benchmark::DoNotOptimize(s.x.data());
    if (large) state.counters["iterations"] = static_cast<double>(s.large.iterations) / static_cast<double>(state.iterations());
    state.counters["masses"] = vm.ND;
    state.counters["nnz"] = static_cast<double>(vm.coefficient.size());
    state.counters["substeps"] = vm.substeps;
    state.counters["steps_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["realtime_x"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / (rate * vm.substeps), benchmark::Counter::kIsRate);
}

void BM_VoltageStep_Vented(benchmark::State& state) { step_design(state, "vented.toml"); }
void BM_VoltageStep_Bandpass6(benchmark::State& state) { step_design(state, "bandpass6.toml"); }
void BM_VoltageStep_25Masses(benchmark::State& state) { step_design(state, "twelve"); }
// The README's example driver in its vented box: its linear model, and with every large-signal
// term (Bl, Kms and Le of order 2, the coil's temperature, the port's flow loss), under the
// burst at 40 Hz and 3 V or 20 V rms (its peak excursion about 1.5 mm and 9 mm).
void BM_VoltageStep_Woofer_Linear(benchmark::State& state) { step_design(state, "woofer"); }
void BM_VoltageStep_Woofer_LargeSignal(benchmark::State& state) {
    step_design(state, "woofer", true, static_cast<double>(state.range(0)));
}
BENCHMARK(BM_VoltageStep_Vented);
BENCHMARK(BM_VoltageStep_Bandpass6);
BENCHMARK(BM_VoltageStep_25Masses);
BENCHMARK(BM_VoltageStep_Woofer_Linear);
BENCHMARK(BM_VoltageStep_Woofer_LargeSignal)->Arg(3)->Arg(20);

// lfsim simulate bandpass6.toml --signal wav --wav music.wav [--every N]: a 10-minute 16-bit
// WAV at 48 kHz, with the pressure WAV, the summary and the table every N samples (range(0);
// 0 leaves the table at one row a minute). Memory: the process's peak resident size.
void BM_Simulate_TenMinuteWav(benchmark::State& state) {
    char folder[] = "/tmp/lfsim_bench_XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string dir = folder;
    {
        std::ofstream design(dir + "/bandpass6.toml");
        design << edited_design("bandpass6.toml", "", "");
        std::ofstream wav(dir + "/music.wav", std::ios::binary);
        const long long samples = 600 * 48000LL;
        // The header of a 16-bit file: the one simulate writes, with PCM in place of float.
        wav << wav_header(rate, samples, false);
        std::string block;
        for (long long k = 0; k < samples; ++k) {
            const double t = static_cast<double>(k) / rate;
            const double v = 12000 * std::sin(6.283185307 * 55 * t) * (0.5 + 0.5 * std::sin(6.283185307 * 0.5 * t));
            const auto s = static_cast<std::int16_t>(v);
            block.push_back(static_cast<char>(s & 0xff));
            block.push_back(static_cast<char>((s >> 8) & 0xff));
            if (block.size() >= (1 << 20)) wav << block, block.clear();
        }
        wav << block;
    }
    CommandLine line;
    line.command = Command::simulate;
    line.directory = dir;
    const long long every = state.range(0) == 0 ? 48000 * 60 : state.range(0);
    line.helper_args = {"bandpass6.toml", "--signal", "wav", "--wav", "music.wav", "--every", std::to_string(every), "-q"};
    for (auto _ : state) {
        // The summary goes to /dev/null, and the benchmark's own report back to standard output.
        std::fflush(stdout);
        const int saved = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        const int status = run_simulate_command(line);
        dup2(saved, STDOUT_FILENO);
        close(null);
        close(saved);
        if (status != 0) state.SkipWithError("simulate failed");
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mib"] = static_cast<double>(usage.ru_maxrss) / 1024;
    std::system(("rm -rf " + dir).c_str());
}
BENCHMARK(BM_Simulate_TenMinuteWav)->Arg(0)->Arg(48)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace lfsim
