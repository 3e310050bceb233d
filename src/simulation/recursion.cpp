#include "simulation/recursion.hpp"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>

#include "simulation/history_files.hpp"
#include "simulation/step_ahead.hpp"
#include "simulation/step_kernel.hpp"
#include "spectrum/band_families.hpp"
#include "spectrum/fourier.hpp"

namespace lfsim {

namespace {

double excitation(const ModelState& s) {
    if (s.choice == 0 || s.choice == 1) return deterministic_force(s, s.tempo);
    // Unseeded, so every run draws the same sequence; a multiple of b/50 from -b to 0.98b.
    int r = std::rand();
    return ((r % 100) - 50) * (2 * s.b) / 100;
}

void log_step(const ModelState& s, TextSink& log) {
    log.write("\n");
    log.put("SUMV\tt=%f\n", s.tempo);
}

// The velocity sum of a step as written, the log lines of the verbose level included.
void sum_velocities(ModelState& s, RunFiles& run, bool verbose) {
    // Followed at every step, so the option takes each case's n; after a case with n = 0
    // it stays 0 for the rest of the run.
    if (s.vvso != 0) s.vvso = s.n;
    s.sumv = s.vc[0] * s.R[0];
    if (verbose) log_step(s, run.debuglog);
    for (int j = s.vvso + 1; j < s.ND; ++j) {
        s.sumv = s.sumv + s.vc[j] * s.R[j];
        if (verbose) run.debuglog.put("vc[%d]=%f\tR[%d]=%f\n", j, s.vc[j], j, s.R[j]);
    }
}

// The stepping loop exactly as written; the analysis reads the time series back from its file.
void simulate_straightforward(ModelState& s, RunFiles& run, TextSink& dft_v) {
    const bool verbose = s.debuglevel == 2;
    std::string& out = dft_v.raw();
    ProgressReport report(s.seqsw == 1 ? nullptr : run.progress, "simulation", s.n_rows + 1LL);
    for (int k = 0; k <= s.n_rows; ++k) {
        if ((k & 4095) == 0) report.advance(k);
        s.tempo = k * s.delta;
        s.forte = excitation(s);
        StepKernel::advance_reference(s);
        sum_velocities(s, run, verbose);
        append_fixed6(out, s.sumv);
        out.push_back('\n');
        dft_v.commit();
        if (verbose) run.debuglog.put("sumv=%f\n", s.sumv);
        if (s.seqsw != 1) write_history_row(s, run);
        for (int i = 0; i < s.ND; ++i) {
            s.xp[i] = s.xc[i];
            s.xc[i] = s.xn[i];
        }
    }
}

// The same steps, faster: the kernel's step, forces formed ahead and the time series formatted
// behind on a worker, history rows formatted in blocks on the others; the analysis takes the
// samples from run.time_series.
void simulate_fast(ModelState& s, RunFiles& run, TextSink& dft_v) {
    const bool verbose = s.debuglevel == 2;
    const StepKernel kernel(s);
    const bool forces_ahead = s.choice == 0 || s.choice == 1;
    // In sequence mode the single-bin analysis of this frequency follows: its cosines and
    // sines are formed beside the steps.
    std::function<bool()> side_work;
    if (s.seqsw == 1 && run.workers() && s.n_rows > 0) {
        auto table = std::make_shared<BinTable>(s.fseq, s.n_rows);
        run.time_series.point_table = table;
        side_work = [table] { return table->fill_next(); };
    }
    StepAhead ahead(run.workers(), s, forces_ahead, std::move(side_work));
    std::optional<HistoryBlocks> history;
    if (s.seqsw != 1 && run.workers()) history.emplace(s, run);
    // A band analysis follows: its bins can be summed as the samples come.
    if (s.seqsw != 1) run.time_series.band_families = start_band_families(run.workers(), s, ahead.feed());

    ProgressReport report(s.seqsw == 1 ? nullptr : run.progress, "simulation", s.n_rows + 1LL);
    for (int k = 0; k <= s.n_rows; ++k) {
        if ((k & 4095) == 0) report.advance(k);
        s.tempo = k * s.delta;
        s.forte = forces_ahead ? ahead.force(k) : excitation(s);
        // sumx is written only to the history rows, so it is formed only for them and for the
        // last step, which leaves it in the state.
        kernel.advance(s, s.seqsw != 1 || k == s.n_rows);
        if (verbose) {
            sum_velocities(s, run, true);
        } else {
            if (s.vvso != 0) s.vvso = s.n;
            s.sumv = StepKernel::velocity_sum(s);
        }
        ahead.sample(k, s.sumv);
        if (verbose) run.debuglog.put("sumv=%f\n", s.sumv);
        if (history) history->capture(s);
        else if (s.seqsw != 1) write_history_row(s, run);
        StepKernel::shift(s);
    }
    ahead.finish(dft_v, run.time_series.samples);
}

}  // namespace

Status recursion(ModelState& s, RunFiles& run) {
    // In sequence mode each simulation rewrites the time-series file, and only the last text
    // stays. Once the file has been created (so that a folder where it cannot be is reported at
    // the same place), a sequence simulation keeps its text in memory instead; the text left
    // is written when the run closes its files.
    const bool defer = !run.settings.straightforward && s.seqsw == 1 && run.time_series.file_created;
    TextSink dft_v;
    if (defer) dft_v.open_in_memory(time_series_file);
    else LFSIM_TRY(run.open_output(dft_v, time_series_file));
    if (s.seqsw != 1) {
        write_history_headers(s, run);
        if (s.choice != 0 && s.choice != 1 && s.choice != 2) s.seqsw = 1;
    }
    dft_v.put("%d\n%lf\n", s.n_rows, s.delta);
    if (s.seqsw == 0) run.console.write("RECURSION PROCESS HAS BEGUN.\n");

    TimeSeriesCopy& series = run.time_series;
    series.band_families.reset();  // done with before the samples they read are replaced
    series.point_table.reset();
    series.n_rows = s.n_rows;
    series.delta = read_back_fixed6(s.delta);
    series.samples.clear();
    if (run.settings.straightforward) simulate_straightforward(s, run, dft_v);
    else simulate_fast(s, run, dft_v);
    if (defer) {
        (void)dft_v.close();
        series.unwritten = dft_v.memory();
        series.has_unwritten = true;
        return {};
    }
    series.has_unwritten = false;
    series.unwritten.clear();
    series.file_created = true;
    return run.close_output(dft_v);
}

Status write_unwritten_time_series(RunFiles& run) {
    TimeSeriesCopy& series = run.time_series;
    if (!series.has_unwritten) return {};
    series.has_unwritten = false;
    TextSink dft_v;
    LFSIM_TRY(run.open_output(dft_v, time_series_file));
    dft_v.write_block(series.unwritten);
    series.unwritten.clear();
    return run.close_output(dft_v);
}

}  // namespace lfsim
