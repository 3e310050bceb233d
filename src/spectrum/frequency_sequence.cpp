#include "spectrum/frequency_sequence.hpp"

#include <vector>

#include "simulation/divergence.hpp"
#include "simulation/recursion.hpp"
#include "spectrum/fourier.hpp"

namespace lfsim {

Status run_sequence(ModelState& s, RunFiles& run) {
    run.console.put("PROCESSING ABOVE CASE\t%d\n\n", {s.case_number});
    run.console.write("******************************************\n");
    ProgressReport report(run.progress, "sequence", s.fsmax - s.fsmin + 1LL);
    // Each analysis leaves the six-decimal step read back in delta; Q, MP and MM keep this one.
    const double built_delta = s.delta;
    for (s.fseq = s.fsmin; s.fseq <= s.fsmax; s.fseq = s.fseq + 1) {
        report.advance(s.fseq - s.fsmin);
        s.F = s.fseq;
        if (run.settings.exact_step) s.delta = built_delta;
        LFSIM_TRY(recursion(s, run));
        warn_once_if_not_finite(s, run);
        std::string text;
        LFSIM_TRY(run.read_input(time_series_file, text));
        TextReader dft_input(time_series_file, std::move(text));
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

Status point_dft(ModelState& s, RunFiles& run, TextReader& dft_input) {
    LFSIM_TRY(read_series_head(s, dft_input));
    set_window(s);
    if (s.t_window <= 0) return {};
    std::vector<double> wave;
    LFSIM_TRY(read_samples(s, dft_input, wave));
    s.delta_dft = two_pi / s.ndps;
    s.frequenza = static_cast<double>(s.fseq) / s.t_window;
    fourier_sums(s, sample_weights(s, wave), s.fseq);
    finish_bin(s);
    write_spectrum_row(s, run.dft_seqoutput);
    if (s.debuglevel == 2) run.console.put("%d [Hz]\t%f\n", {s.fseq, s.dftl});
    run.case_out.put_f(s.dftl);
    return {};
}

}  // namespace lfsim
