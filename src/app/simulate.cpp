#include "app/simulate.hpp"

#include "simulation/divergence.hpp"
#include "simulation/recursion.hpp"

namespace lfsim {

Status simulate(const Model& m, ModelData& d, RunFiles& run, TimeSeries& series, const SimulationPlug& plug,
                std::string* kept) {
    const bool keep = kept && !run.settings.straightforward;
    TextSink dft_v;
    if (keep) dft_v.open_in_memory(time_series_file);
    else LFSIM_TRY(run.open_output(dft_v, time_series_file));
    recursion(m, d, run, dft_v, series, plug);
    if (keep) {
        (void)dft_v.close();
        *kept = dft_v.take_memory();
    } else {
        LFSIM_TRY(run.close_output(dft_v));
    }
    warn_once_if_not_finite(m, d, run);
    return {};
}

Status write_time_series(RunFiles& run, const std::string& kept) {
    TextSink dft_v;
    LFSIM_TRY(run.open_output(dft_v, time_series_file));
    dft_v.write_block(kept);
    return run.close_output(dft_v);
}

}  // namespace lfsim
