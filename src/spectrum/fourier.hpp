// The pieces both analyses share: reading the time series back, the analysed window, the
// direct Fourier sum of one bin and the spectrum row.
#pragma once

#include <vector>

#include "app/run_files.hpp"
#include "state/model_state.hpp"

namespace lfsim {

inline constexpr const char* spectrum_head = "frequency[Hz],SPL,phase,Pa,Re,Im\n";

// Reads ndps and the stored (six-decimal) delta from the head of the time series.
Status read_series_head(ModelState& s, TextReader& in);
// tw = ndps*delta, snapped to 1.00001 strictly between 0.9 and 1.1, then whole seconds.
void set_window(ModelState& s);
// Reads the first ndps samples into wave (np1 entries, the last left 0).
Status read_samples(ModelState& s, TextReader& in, std::vector<double>& wave);
// Sample weights 2*s[k]*pi/ndps of the Fourier sums.
std::vector<double> sample_weights(const ModelState& s, const std::vector<double>& wave);
// dftr = sum cos(bin*delta_dft*k)*w[k], dfti = -sum sin(...)*w[k], in increasing k.
void fourier_sums(ModelState& s, const std::vector<double>& weights, int bin);
// Phase, power and level of the sums just formed.
void finish_bin(ModelState& s);
void write_spectrum_row(const ModelState& s, TextSink& out);
// The error for a span too short for a spectrum, with the settings that would mend it.
Failure short_span_failure(const ModelState& s, const char* subject);

}  // namespace lfsim
