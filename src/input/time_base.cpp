#include "input/time_base.hpp"

#include <climits>
#include <cmath>
#include <string>

#include "io/number_format.hpp"

namespace lfsim {

namespace {

// The stepping loop counts k = 0..n_rows in 32 bits, so n_rows + 1 must fit too.
bool fits_step_count(double rows) { return rows >= 0 && rows < static_cast<double>(INT_MAX); }

// The resolution bit of `division` steps per cycle.
int bit_of(int division) {
    int bit = 0;
    while (bit < 30 && (1 << bit) < division) ++bit;
    return bit;
}

// The highest resolution bit below that of `division` at which a time base of rows(2^bit)
// steps fits in 32 bits, or -1.
template <typename Rows>
int highest_fitting_bit(int division, Rows rows) {
    for (int b = bit_of(division) - 1; b >= 0; --b)
        if (fits_step_count(rows(std::pow(2.0, b)))) return b;
    return -1;
}

std::string lower_bit_advice(int bit, const char* what) {
    return bit < 0 ? "" : ", or resolution bit " + std::to_string(bit) + " (value 1 of analysis_option.txt) at " + what;
}

Status ask_frequency(RunFiles& run, double& F) {
    Read<double> r = run.console_in.read_real();
    if (r.error == ReadError::missing) return Status::fail("frequency", "no answer was given");
    if (!r.ok()) return Status::fail("frequency", "the answer " + describe(r.error, r.found, false));
    F = r.value;
    return {};
}

void log_sequence_settings(const ModelState& s, TextSink& log) {
    log.write("DEBUG LEVEL : VERBOSE\n\n");
    log.write("Sequential processing option was chosen.\n\n");
    log.put("Number of cycles:\t%d\n", {s.n_cycles});
    log.put("Time resolution:\t%f[ms]\n", {s.delta * 1000});
}

Status set_sine(ModelState& s, RunFiles& run) {
    run.console.write("input frequency[Hz]=");
    LFSIM_TRY(ask_frequency(run, s.F));
    if (!(s.F > 0)) return Status::fail("frequency", "must be above 0 Hz (found " + fixed_text(s.F, 6) + ")");
    if (!fits_step_count(std::trunc(s.F) * s.division)) {
        const double cycles = std::trunc(s.F);
        const int bit = highest_fitting_bit(s.division, [cycles](double division) { return cycles * division; });
        return Status::fail("frequency", fixed_text(s.F, 6) + " Hz at " + std::to_string(s.division) +
                                             " steps per cycle needs more time steps than fit in 32 bits; "
                                             "choose a frequency of at most " +
                                             std::to_string((INT_MAX - 1) / s.division) + " Hz at resolution bit " +
                                             std::to_string(bit_of(s.division)) +
                                             lower_bit_advice(bit, "this frequency"));
    }
    s.req_cycles = static_cast<int>(s.F);
    s.n_cycles = s.req_cycles;
    s.n_rows = s.n_cycles * s.division;
    s.T = 1 / s.F;
    s.delta = s.T / s.division;
    // Below about 1e-308 Hz the period overflows, and an infinite step makes every time nan.
    if (!std::isfinite(s.delta))
        return Status::fail("frequency", "the answer is so close to 0 Hz that its period is not a finite time");
    run.console.put("SINE WAVE INPUT AT %f [Hz].\n", {s.F});
    return {};
}

Status set_sweep(ModelState& s, RunFiles& run) {
    run.console.write("SWEEP RATE WAS DEFINED IN ANAYSIS OPTION.\n");
    run.console.write("RECOMMENDED SWEEP RATE : 100 (time window is 1[s]).\n");
    run.console.write("HIGH END FREQUENCY[Hz]=");
    LFSIM_TRY(ask_frequency(run, s.F));
    // The clamp below orders numbers; a typed "nan" would pass it and leave no time base.
    if (std::isnan(s.F))
        return Status::fail("frequency", "the answer " + describe(ReadError::not_a_number, "nan", false));
    const double typed = s.F;
    if (s.F > 400) s.F = 400;
    if (s.F < 200) s.F = 200;
    if (s.F != typed)
        run.warn("frequency", "the sweep's high end " + shortest_text(typed) + " Hz is " +
                                  (typed > 400 ? "above 400 Hz" : "below 200 Hz") + "; " + shortest_text(s.F) +
                                  " Hz is used");
    s.phi = s.F * s.sweep_rate / 100;
    s.T = 1 / s.F;
    s.delta = s.T / s.division;
    double rows = (s.F / s.phi) / s.delta;
    if (!fits_step_count(rows)) {
        // The sweep lasts 100/rate seconds: rows = 100/rate * F * division.
        double rate = std::ceil(100 * s.F * s.division / (INT_MAX - 1.0) * 1e6) / 1e6;
        while (!fits_step_count((s.F / (s.F * rate / 100)) / s.delta)) rate = rate * 1.000001;
        const double F = s.F, phi = s.phi;
        const int bit =
            highest_fitting_bit(s.division, [F, phi](double division) { return (F / phi) / (1 / F / division); });
        return Status::fail(run.analysis.name(), "value 6 (sweep rate) " + fixed_text(s.sweep_rate, 6) +
                                                     " makes the sweep need more time steps than fit in 32 bits; "
                                                     "choose a sweep rate of at least " + fixed_text(rate, 6) +
                                                     " at resolution bit " + std::to_string(bit_of(s.division)) +
                                                     lower_bit_advice(bit, "this sweep rate"));
    }
    s.n_rows = static_cast<int>(rows);
    run.console.put("NUMBER OF ROWS = %d\n", {s.n_rows});
    run.console.put("LINEAR SWEEP ATt %f [Hz/s] UP TO %f [Hz].\n", {s.phi, s.F});
    if (s.debuglevel == 2) {
        run.debuglog.put("Maximum frequency:\t%d\n", {static_cast<int>(s.F)});
        run.debuglog.put("Sweep rate:\t%f\n", {s.phi});
        run.debuglog.put("Number of rows:\t%d\n", {s.n_rows});
    }
    return {};
}

void set_noise(ModelState& s, RunFiles& run) {
    s.F = 100;
    s.req_cycles = 100;
    s.n_cycles = 100;
    s.n_rows = s.n_cycles * s.division;
    s.T = 1 / s.F;
    s.delta = s.T / s.division;
    if (s.debuglevel == 2) {
        run.debuglog.write("Random signal input option\n\n");
        run.debuglog.put("Frequency for resolution setting:\t%d\n", {static_cast<int>(s.F)});
        run.debuglog.put("Number of rows:\t%d\n", {s.n_rows});
        run.debuglog.put("Time resolution:\t%f[ms]\n", {s.delta * 1000});
    }
    run.console.write("You have chosen random signal.\n");
}

}  // namespace

void set_sequence_base(ModelState& s) {
    s.fsmin = 10;
    s.fsmax = 400;
    s.fseq = s.fsmin;
    s.n_cycles = s.fseq;
    s.n_rows = s.n_cycles * s.division;
    s.F = s.fseq;
    s.T = 1 / s.F;
    s.delta = s.T / s.division;
}

Status set_time_base(ModelState& s, RunFiles& run) {
    s.seqsw = s.choice == 3 ? 1 : 0;
    if (s.seqsw == 1) {
        // Every simulation of a sequence is a sine; the base is one second at 10 Hz.
        s.choice = 0;
        set_sequence_base(s);
        run.dft_seqoutput.put("case,%d\n", {s.case_number});
        run.dft_seqoutput.write("frequency[Hz],SPL,phase,Pa,Re,Im\n");
        if (s.debuglevel == 2) log_sequence_settings(s, run.debuglog);
        return {};
    }
    if (s.choice == 0) return set_sine(s, run);
    if (s.choice == 1) return set_sweep(s, run);
    set_noise(s, run);
    return {};
}

}  // namespace lfsim
