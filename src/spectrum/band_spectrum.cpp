#include "spectrum/band_spectrum.hpp"

#include <vector>

#include "spectrum/band_families.hpp"
#include "spectrum/fourier.hpp"

namespace lfsim {

Status run_band_analysis(ModelState& s, RunFiles& run) {
    run.dft_params.put("base frequency=%f\nnumber_of_cycles=%d\ndivision_per_cycle=%d\ndelta=%f", s.F, s.n_cycles, s.division, s.delta);
    run.console.put("%f\t%d\t%d\t%f\n", s.F, s.n_cycles, s.division, s.delta);
    if (s.debuglevel == 2)
        run.debuglog.put("base frequency=%f\nnumber of cycles=%d\ndivision per cycle=%d\nresolution=%f\n\n", s.F, s.n_cycles, s.division, s.delta);
    run.console.write("Dynamic simulation became complete!\n");
    run.console.write(" Now DFT calculation begins\n");

    SeriesInput dft_input;
    LFSIM_TRY(open_time_series(run, dft_input));
    return dft(s, run, dft_input);
}

Status dft(ModelState& s, RunFiles& run, SeriesInput& dft_input) {
    TextSink dft_output;
    LFSIM_TRY(run.open_output(dft_output, band_spectrum_file));

    LFSIM_TRY(dft_input.read_head(s));
    run.console.put("number of data points =%d\n", s.ndps);
    run.console.put("time resolution =%f\n", s.delta);
    set_window(s);
    if (s.t_window <= 0) {
        // No window, no resolution and no bins: leave the table with its head line only.
        dft_output.write(spectrum_head);
        LFSIM_TRY(run.close_output(dft_output));
        run.error(short_span_failure(s, band_spectrum_file));
        run.analysis_failed = true;
        return {};
    }
    s.fres = 1.0 / s.t_window;
    run.console.put("frequency resolution =\t%f\n\n", s.fres);

    s.hf = 400;
    run.console.put("time window = %d\n", s.t_window);
    if (s.hf > s.ndps) s.hf = s.ndps;
    if (s.hf < 40) s.hf = 40;
    run.console.write("lower frequency = 1\t[Hz]\n");
    run.console.put("upper frequency = %d\t[Hz]\n", s.hf);

    std::vector<double> wave;
    LFSIM_TRY(dft_input.read_samples(s, wave));
    s.delta_dft = two_pi / s.ndps;
    std::vector<double> weights = sample_weights(s, wave);

    dft_output.write(spectrum_head);
    s.progress = -1;
    s.hf = s.hf * s.t_window;
    const bool straightforward = run.settings.straightforward;
    // The bins may be under way since the simulation; if not, they are spread here.
    std::shared_ptr<BandFamilies> bins = std::move(run.time_series.band_families);
    if (bins && (bins->last_bin() != s.hf || bins->ndps() != s.ndps)) bins.reset();
    if (bins) bins->spread(run.workers(), run.workers()->workers());
    else if (!straightforward) bins = std::make_shared<BandFamilies>(run.workers(), weights, s.ndps, s.hf);
    ProgressReport report(run.progress, "spectrum", s.hf + 1LL);
    for (int j = 0; j <= s.hf; ++j) {
        report.advance(j);
        s.frequenza = static_cast<double>(j) / s.t_window;
        s.progress = s.progress + 1;
        if (s.progress == 100) {
            run.console.put("%d of %d steps done.\n", j, s.hf);
            s.progress = 0;
        }
        BinSums sums = straightforward ? fourier_sums_reference(weights, s.ndps, s.delta_dft, j) : bins->take(j);
        s.dftr = sums.dftr;
        s.dfti = sums.dfti;
        finish_bin(s);
        write_spectrum_row(s, dft_output);
    }
    LFSIM_TRY(run.close_output(dft_output));
    run.console.write("DFT has been completed.\n");
    return {};
}

}  // namespace lfsim
