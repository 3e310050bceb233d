// lfsim sweep: designs per second of a vented-box sweep at 48 points per octave from 10 Hz, on
// one thread and on every core, and the two parts of one design: its file read with the values
// in place, and its solve and summary.
//
//   cmake -S . -B build-bench -DLFSIM_BENCH=ON && cmake --build build-bench -j 4 &&
//   build-bench/bench/lfsim_sweep
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "cli/command_line.hpp"
#include "design/network_model.hpp"
#include "optimise/design_values.hpp"
#include "response/response_summary.hpp"
#include "sweep/sweep_plan.hpp"
#include "sweep/sweep_table.hpp"

namespace lfsim {
namespace {

std::string example(const char* name) {
    std::ifstream in(std::string(LFSIM_SOURCE_DIR) + "/examples/" + name);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// 4000 boxes of examples/vented.toml: volume 15 to 80 litres and port length 100 to 400 mm,
// sampled, at lfsim response's 48 per octave from 10 to 400 Hz.
const SweepPlan& vented_plan() {
    static const SweepPlan plan = [] {
        const std::string sweep = "design = \"vented.toml\"\n[sample]\npoints = 4000\n"
                                  "[[vary]]\nvalue = \"box.volume\"\nfrom = 15.0\nto = 80.0\nspacing = \"log\"\n"
                                  "[[vary]]\nvalue = \"port.length\"\nfrom = 100.0\nto = 400.0\n";
        SweepSettings settings;
        SweepPlan p;
        if (!read_sweep(sweep, "bench.toml", settings).ok() ||
            !make_sweep_plan(settings, "bench.toml", sweep, "vented.toml", example("vented.toml"), p).ok())
            std::abort();
        return p;
    }();
    return plan;
}

// The whole sweep into a memory sink; the argument is the thread count (0: as lfsim sweep takes
// them, one worker per core beside its own thread).
void BM_SweepDesigns(benchmark::State& state) {
    const SweepPlan& plan = vented_plan();
    const int threads = state.range(0) > 0 ? static_cast<int>(state.range(0))
                                           : thread_count(nullptr, usable_cores());
    for (auto _ : state) {
        TextSink sink;
        sink.open_in_memory("sweep");
        const SweepTally t = write_sweep_rows(plan, 0, 1, threads, sink, nullptr);
        benchmark::DoNotOptimize(t.rows);
    }
    state.counters["threads"] = threads;
    state.SetItemsProcessed(state.iterations() * plan.count);
}
BENCHMARK(BM_SweepDesigns)->Arg(1)->Arg(15)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

// The design file with one point's values in place, read and checked.
void BM_SweepDesignRead(benchmark::State& state) {
    const SweepPlan& plan = vented_plan();
    long long k = 0;
    for (auto _ : state) {
        const std::vector<double> v = plan.point(k++ % plan.count);
        std::string text;
        Design d;
        (void)edit_design_text(plan.design_text, "vented.toml", {{"box", "volume", v[0]}, {"port", "length", v[1]}}, text);
        benchmark::DoNotOptimize(read_design(text, "vented.toml", d).ok());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SweepDesignRead)->Unit(benchmark::kMicrosecond);

// Its model, its response at the plan's frequencies and the summary.
void BM_SweepDesignSolve(benchmark::State& state) {
    const SweepPlan& plan = vented_plan();
    const Design& d = plan.design;
    for (auto _ : state) {
        const PhysicalModel model = network_model(d).physical;
        const DriverParameters driver = driver_parameters(model.driver, model.air, d.drive);
        const std::vector<ResponsePoint> points = finite_response(model, driver, d.drive, plan.frequencies);
        benchmark::DoNotOptimize(summarize(points, model, driver, d.drive).peak_spl_db);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SweepDesignSolve)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lfsim
