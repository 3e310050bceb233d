#include "spectrum/frequency_sequence.hpp"

#include <memory>
#include <vector>

#include "simulation/divergence.hpp"
#include "simulation/recursion.hpp"
#include "spectrum/fourier.hpp"

namespace lfsim {

Status run_sequence(ModelState& s, RunFiles& run) {
    run.console.put("PROCESSING ABOVE CASE\t%d\n\n", {s.case_number});
    run.console.write("******************************************\n");
    ProgressReport report(run.progress, "sequence", s.fsmax - s.fsmin + 1LL);
    // Each analysis leaves the six-decimal step read back in delta, while Q, MP and MM are built
    // with this one: stepping with the read-back value would drive the model slightly sharp or
    // flat of the analysed frequency, unless the stored step is asked for.
    const double built_delta = s.delta;
    for (s.fseq = s.fsmin; s.fseq <= s.fsmax; s.fseq = s.fseq + 1) {
        report.advance(s.fseq - s.fsmin);
        s.F = s.fseq;
        if (!run.settings.stored_step) s.delta = built_delta;
        LFSIM_TRY(recursion(s, run));
        warn_once_if_not_finite(s, run);
        SeriesInput dft_input;
        LFSIM_TRY(open_time_series(run, dft_input));
        LFSIM_TRY(point_dft(s, run, dft_input));
        if (s.t_window <= 0) {
            // The row of levels cannot be completed; close it and go on with the next case.
            run.case_out.write("\n");
            run.error(short_span_failure(s, "dft_case_results.csv"));
            run.analysis_failed = true;
            return {};
        }
        run.case_out.write(s.fseq < s.fsmax ? "," : "\n");
    }
    return {};
}

Status point_dft(ModelState& s, RunFiles& run, SeriesInput& dft_input) {
    LFSIM_TRY(dft_input.read_head(s));
    set_window(s);
    if (s.t_window <= 0) return {};
    std::vector<double> wave;
    LFSIM_TRY(dft_input.read_samples(s, wave));
    s.delta_dft = two_pi / s.ndps;
    s.frequenza = static_cast<double>(s.fseq) / s.t_window;
    std::vector<double> weights = sample_weights(s, wave);
    // The cosines and sines of this bin may be ready from beside the simulation.
    std::shared_ptr<BinTable> table = std::move(run.time_series.point_table);
    if (table && (table->bin() != s.fseq || table->ndps() != s.ndps)) table.reset();
    BinSums sums = run.settings.straightforward ? fourier_sums_reference(weights, s.ndps, s.delta_dft, s.fseq)
                   : table                      ? table->sums(weights)
                                                : fourier_sums(weights, s.ndps, s.delta_dft, s.fseq);
    s.dftr = sums.dftr;
    s.dfti = sums.dfti;
    finish_bin(s);
    write_spectrum_row(s, run.dft_seqoutput);
    if (s.debuglevel == 2) run.console.put("%d [Hz]\t%f\n", {s.fseq, s.dftl});
    run.case_out.put_f(s.dftl);
    return {};
}

}  // namespace lfsim
