#include "spectrum/fourier.hpp"

#include <cmath>
#include <string>

namespace lfsim {

namespace {

Status series_fault(const TextReader& in, const char* what, ReadError error, const std::string& found) {
    return Status::fail(in.name(), std::string(what) + " " + describe(error, found, false));
}

}  // namespace

Status read_series_head(ModelState& s, TextReader& in) {
    Read<int> count = in.read_int();
    if (!count.ok()) return series_fault(in, "the sample count", count.error, count.found);
    s.ndps = count.value;
    Read<double> step = in.read_real();
    if (!step.ok()) return series_fault(in, "the time step", step.error, step.found);
    s.delta = step.value;
    return {};
}

void set_window(ModelState& s) {
    s.tw = s.ndps * s.delta;
    // Spans just short of a second (a 12.5 Hz sine runs 0.96 s) still make a one-second window.
    if (s.tw > 0.9 && s.tw < 1.1) s.tw = 1.00001;
    s.t_window = static_cast<int>(s.tw);
}

Status read_samples(ModelState& s, TextReader& in, std::vector<double>& wave) {
    s.np1 = s.ndps + 1;
    wave.assign(static_cast<size_t>(s.np1), 0.0);
    for (int i = 0; i < s.ndps; ++i) {
        // The file is this program's own; a sample that does not read means it was damaged.
        Read<double> r = in.read_real();
        if (!r.ok())
            return series_fault(in, ("sample " + std::to_string(i + 1)).c_str(), r.error, r.found);
        s.vel = r.value;
        wave[i] = s.vel;
    }
    return {};
}

std::vector<double> sample_weights(const ModelState& s, const std::vector<double>& wave) {
    std::vector<double> w(static_cast<size_t>(s.ndps));
    for (int k = 0; k < s.ndps; ++k) w[k] = 2 * wave[k] * pi / s.ndps;
    return w;
}

void fourier_sums(ModelState& s, const std::vector<double>& weights, int bin) {
    s.dftr = 0;
    s.dfti = 0;
    for (int k = 0; k < s.ndps; ++k) {
        double angle = bin * s.delta_dft * k;
        s.dftr = s.dftr + std::cos(angle) * weights[k];
        s.dfti = s.dfti - std::sin(angle) * weights[k];
    }
}

void finish_bin(ModelState& s) {
    s.phase = std::atan(s.dfti / s.dftr) * 180 / pi;
    s.dftp = 0.6 * (s.dftr * s.dftr + s.dfti * s.dfti);
    s.dftl = 10 * std::log(s.dftp / 0.00002);
}

void write_spectrum_row(const ModelState& s, TextSink& out) {
    out.put("%f,%f,%f,%f,%f,%f\n", {s.frequenza, s.dftl, s.phase, s.dftp, s.dftr, s.dfti});
}

Failure short_span_failure(const ModelState& s, const char* subject) {
    std::string advice;
    if (s.seqsw == 1) advice = "choose a lower resolution bit";
    else if (s.choice == 1) advice = "choose another high-end frequency or another sweep rate";
    else if (s.choice == 0) advice = "choose another frequency or a lower resolution bit";
    else advice = "choose a lower resolution bit";
    return Failure{subject, "no spectrum: the analysed span is " + fixed_text(s.ndps * s.delta, 6) + " s (" +
                                std::to_string(s.ndps) + " samples at the stored time step " + fixed_text(s.delta, 6) +
                                " s), and a spectrum needs more than 0.9 s; " + advice};
}

}  // namespace lfsim
