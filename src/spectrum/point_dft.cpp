#include "spectrum/point_dft.hpp"

#include <vector>

namespace lfsim {

Status point_dft(const Model& m, ModelData& d, RunFiles& run, SeriesInput& dft_input, std::shared_ptr<BinTable> table) {
    LFSIM_TRY(dft_input.read_head(d));
    set_window(d);
    if (d.t_window <= 0) return {};
    std::vector<double> wave;
    LFSIM_TRY(dft_input.read_samples(d, wave));
    d.delta_dft = two_pi / d.ndps;
    d.frequenza = static_cast<double>(d.fseq) / d.t_window;
    std::vector<double> weights = sample_weights(d.ndps, wave);
    if (table && (table->bin() != d.fseq || table->ndps() != d.ndps)) table.reset();
    BinSums sums = run.settings.straightforward ? fourier_sums_reference(weights, d.ndps, d.delta_dft, d.fseq)
                   : table                      ? table->sums(weights)
                                                : fourier_sums(weights, d.ndps, d.delta_dft, d.fseq);
    d.dftr = sums.dftr;
    d.dfti = sums.dfti;
    finish_bin(d);
    write_spectrum_row(d, run.dft_seqoutput);
    if (m.debuglevel == 2) run.console.put("%d [Hz]\t%f\n", d.fseq, d.dftl);
    run.case_out.put("%f", d.dftl);
    return {};
}

}  // namespace lfsim
