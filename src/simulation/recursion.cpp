#include "simulation/recursion.hpp"

#include <cmath>
#include <cstdlib>
#include <optional>

#include "simulation/history_files.hpp"
#include "simulation/step_kernel.hpp"

namespace lfsim {

namespace {

double excitation(const ModelState& s) {
    if (s.choice == 0) return std::sin(s.F * two_pi * s.tempo) * s.b;
    // The sweep's phase is phi*t^2 as written, so its instantaneous frequency rises at 2*phi.
    if (s.choice == 1) return std::sin(s.phi * two_pi * s.tempo * s.tempo) * s.b;
    // Unseeded, so every run draws the same sequence; a multiple of b/50 from -b to 0.98b.
    int r = std::rand();
    return ((r % 100) - 50) * (2 * s.b) / 100;
}

void log_step(const ModelState& s, TextSink& log) {
    log.write("\n");
    log.put("SUMV\tt=%f\n", {s.tempo});
}

}  // namespace

Status recursion(ModelState& s, RunFiles& run) {
    TextSink dft_v;
    LFSIM_TRY(run.open_output(dft_v, time_series_file));
    if (s.seqsw != 1) {
        write_history_headers(s, run);
        if (s.choice != 0 && s.choice != 1 && s.choice != 2) s.seqsw = 1;
    }
    dft_v.put("%d\n%lf\n", {s.n_rows, s.delta});
    if (s.seqsw == 0) run.console.write("RECURSION PROCESS HAS BEGUN.\n");

    const bool verbose = s.debuglevel == 2;
    const bool fast = !run.settings.straightforward;
    const StepKernel kernel(s);
    TimeSeriesCopy& series = run.time_series;
    series.n_rows = s.n_rows;
    series.delta = s.delta;
    series.sumv.clear();
    if (fast) series.sumv.reserve(static_cast<size_t>(s.n_rows) + 1);

    // Outside sequence mode the history rows go to the workers in blocks, if there are any.
    std::optional<HistoryBlocks> history;
    if (fast && s.seqsw != 1 && run.workers()) history.emplace(s, run);

    std::string& out = dft_v.raw();
    ProgressReport report(s.seqsw == 1 ? nullptr : run.progress, "simulation", s.n_rows + 1LL);
    for (int k = 0; k <= s.n_rows; ++k) {
        if ((k & 4095) == 0) report.advance(k);
        s.tempo = k * s.delta;
        s.forte = excitation(s);
        if (fast) kernel.advance(s, s.seqsw != 1 || k == s.n_rows);
        else StepKernel::advance_reference(s);

        // Followed at every step, so the option takes each case's n; after a case with n = 0
        // it stays 0 for the rest of the run.
        if (s.vvso != 0) s.vvso = s.n;
        s.sumv = s.vc[0] * s.R[0];
        if (verbose) log_step(s, run.debuglog);
        for (int j = s.vvso + 1; j < s.ND; ++j) {
            s.sumv = s.sumv + s.vc[j] * s.R[j];
            if (verbose) run.debuglog.put("vc[%d]=%f\tR[%d]=%f\n", {j, s.vc[j], j, s.R[j]});
        }
        append_fixed6(out, s.sumv);
        out.push_back('\n');
        dft_v.commit();
        if (fast) series.sumv.push_back(s.sumv);
        if (verbose) run.debuglog.put("sumv=%f\n", {s.sumv});

        if (history) history->capture(s);
        else if (s.seqsw != 1) write_history_row(s, run);

        for (int i = 0; i < s.ND; ++i) {
            s.xp[i] = s.xc[i];
            s.xc[i] = s.xn[i];
        }
    }
    return run.close_output(dft_v);
}

}  // namespace lfsim
