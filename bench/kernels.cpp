// Kernels of the run, each beside the reference it is proven against: the Fourier sum of one
// bin, the time step, and the six-decimal number conversions.
//
//   cmake -S . -B build -DLFSIM_BENCH=ON && cmake --build build -j 8 && build/bench/lfsim_kernels
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "io/number_format.hpp"
#include "io/text_reader.hpp"
#include "model_fixture.hpp"
#include "simulation/recursion.hpp"
#include "simulation/step_kernel.hpp"
#include "spectrum/fourier.hpp"

namespace lfsim {
namespace {

// A case of n sub-chambers under a 100 Hz sine, in some motion, so that the product sees
// ordinary displacements.
ModelState model(int n) {
    ModelState s = test::built_model(n);
    for (int i = 0; i < s.ND; ++i) s.xc[i] = 1e-4 * std::sin(i + 1.0);
    return s;
}

std::vector<double> weights(int ndps) {
    std::vector<double> w(static_cast<size_t>(ndps));
    for (int k = 0; k < ndps; ++k) w[k] = 2 * (0.01 * std::sin(k * 0.00613)) * pi / ndps;
    return w;
}

void BM_FourierBin(benchmark::State& state) {
    const int ndps = 102400;
    std::vector<double> w = weights(ndps);
    const double delta_dft = two_pi / ndps;
    int bin = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fourier_sums(w, ndps, delta_dft, bin));
        bin = (bin + 1) % 401;
    }
    state.SetItemsProcessed(state.iterations() * ndps);
}
BENCHMARK(BM_FourierBin)->Unit(benchmark::kMillisecond);

void BM_FourierBinReference(benchmark::State& state) {
    const int ndps = 102400;
    std::vector<double> w = weights(ndps);
    const double delta_dft = two_pi / ndps;
    int bin = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fourier_sums_reference(w, ndps, delta_dft, bin));
        bin = (bin + 1) % 401;
    }
    state.SetItemsProcessed(state.iterations() * ndps);
}
BENCHMARK(BM_FourierBinReference)->Unit(benchmark::kMillisecond);

void BM_StepProduct(benchmark::State& state) {
    ModelState s = model(static_cast<int>(state.range(0)));
    StepProduct product(s);
    for (auto _ : state) {
        product.apply(s, s.xn);
        benchmark::DoNotOptimize(s.xn);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StepProduct)->Arg(1)->Arg(6)->Arg(12);

void BM_StepProductReference(benchmark::State& state) {
    ModelState s = model(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (int i = 0; i < s.ND; ++i) s.xn[i] = StepProduct::reference_row(s, i);
        benchmark::DoNotOptimize(s.xn);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StepProductReference)->Arg(1)->Arg(6)->Arg(12);

// One whole simulation in sequence mode (no history files): the time step with its force,
// velocity sum and time-series text, in memory.
void BM_Recursion(benchmark::State& state) {
    ModelState s = test::built_model(static_cast<int>(state.range(0)), 10, 10);
    s.seqsw = 1;
    RunFiles run;
    run.in_memory = true;
    for (auto _ : state) {
        (void)recursion(s, run);
        benchmark::DoNotOptimize(s.xc);
    }
    state.SetItemsProcessed(state.iterations() * (s.n_rows + 1LL));
}
BENCHMARK(BM_Recursion)->Arg(1)->Arg(12)->Unit(benchmark::kMillisecond);

void BM_RecursionStraightforward(benchmark::State& state) {
    ModelState s = test::built_model(static_cast<int>(state.range(0)), 10, 10);
    s.seqsw = 1;
    RunFiles run;
    run.in_memory = true;
    run.settings.straightforward = true;
    for (auto _ : state) {
        (void)recursion(s, run);
        benchmark::DoNotOptimize(s.xc);
    }
    state.SetItemsProcessed(state.iterations() * (s.n_rows + 1LL));
}
BENCHMARK(BM_RecursionStraightforward)->Arg(1)->Arg(12)->Unit(benchmark::kMillisecond);

std::vector<double> samples() {
    std::vector<double> v(4096);
    for (size_t i = 0; i < v.size(); ++i) v[i] = 0.02 * std::sin(i * 0.37) * (i % 7 == 0 ? 100 : 1);
    return v;
}

void BM_FormatFixed6(benchmark::State& state) {
    std::vector<double> v = samples();
    std::string out;
    for (auto _ : state) {
        out.clear();
        for (double x : v) {
            append_fixed6(out, x);
            out.push_back('\n');
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(v.size()));
}
BENCHMARK(BM_FormatFixed6);

void BM_FormatFixed6Reference(benchmark::State& state) {
    std::vector<double> v = samples();
    std::string out;
    char buf[max_fixed6_chars];
    for (auto _ : state) {
        out.clear();
        for (double x : v) {
            out.append(buf, format_fixed6_reference(buf, x));
            out.push_back('\n');
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(v.size()));
}
BENCHMARK(BM_FormatFixed6Reference);

void BM_ReadBackFixed6(benchmark::State& state) {
    std::vector<double> v = samples();
    for (auto _ : state) {
        double sum = 0;
        for (double x : v) sum += read_back_fixed6(x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(v.size()));
}
BENCHMARK(BM_ReadBackFixed6);

void BM_ReadBackFixed6ByText(benchmark::State& state) {
    std::vector<double> v = samples();
    std::string text;
    for (double x : v) {
        append_fixed6(text, x);
        text.push_back('\n');
    }
    for (auto _ : state) {
        TextReader reader("dftv.txt", text);
        double sum = 0;
        for (size_t i = 0; i < v.size(); ++i) sum += reader.read_real().value;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(v.size()));
}
BENCHMARK(BM_ReadBackFixed6ByText);

}  // namespace
}  // namespace lfsim
