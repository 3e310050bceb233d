#include "input/parameters.hpp"

#include <cmath>
#include <string>

namespace lfsim {

namespace {

Status read_driver(ModelState& s, RunFiles& run) {
    struct Field {
        double* value;
        const char* what;
    };
    const Field fields[] = {{&s.m0, "moving mass"}, {&s.radius, "radius"}, {&s.f0, "resonance frequency"},
                            {&s.Qm, "quality factor"}};
    int number = 0;
    for (const Field& f : fields) {
        ++number;
        std::string label = "value " + std::to_string(number) + " (" + f.what + ")";
        Read<double> r = run.driver.read_real();
        if (!r.ok()) return Status::fail(run.driver.name(), label + " " + describe(r.error, r.found, false));
        *f.value = r.value;
    }
    auto positive = [](double v) { return std::isfinite(v) && v > 0; };
    if (!positive(s.m0)) return Status::fail(run.driver.name(), "value 1 (moving mass) must be positive");
    if (!positive(s.radius)) return Status::fail(run.driver.name(), "value 2 (radius) must be positive");
    if (!(std::isfinite(s.f0) && s.f0 >= 0))
        return Status::fail(run.driver.name(), "value 3 (resonance frequency) must be finite and not negative");
    if (!positive(s.Qm)) return Status::fail(run.driver.name(), "value 4 (quality factor) must be positive");
    return {};
}

// Reads the seven option values. Reading stops at the first value that cannot be read, which
// leaves it and the later ones at their previous contents; the normalisation then gives them
// their defaults. That is intended, but the user is told.
void read_options(ModelState& s, RunFiles& run) {
    static const char* const names[] = {"resolution bit", "Cp/Cv",    "force amplitude", "duct damping",
                                        "vector-sum option", "sweep rate", "debug level"};
    TextReader& in = run.analysis;
    int stopped_at = 0;  // 1-based index of the first value not read, 0 when all were read
    ReadError error = ReadError::none;
    std::string found;
    bool whole = false;
    for (int index = 1; index <= 7 && stopped_at == 0; ++index) {
        bool is_int = index == 1 || index == 5 || index == 7;
        if (is_int) {
            Read<int> r = in.read_int();
            if (r.ok()) {
                int* target = index == 1 ? &s.bit : index == 5 ? &s.vvso : &s.debuglevel;
                *target = r.value;
                continue;
            }
            error = r.error, found = r.found, whole = true;
        } else {
            Read<double> r = in.read_real();
            if (r.ok()) {
                double* target = index == 2 ? &s.HCR : index == 3 ? &s.b : index == 4 ? &s.cd : &s.sweep_rate;
                *target = r.value;
                continue;
            }
            error = r.error, found = r.found, whole = false;
        }
        stopped_at = index;
    }
    // A file of six values is the short layout: the debug level simply defaults to 0.
    if (stopped_at == 0 || (stopped_at == 7 && error == ReadError::missing)) return;
    std::string what = "value " + std::to_string(stopped_at) + " (" + names[stopped_at - 1] + ") " +
                       describe(error, found, whole) + "; reading stopped there, so ";
    for (int index = stopped_at; index <= 7; ++index) {
        what += names[index - 1];
        what += index < 7 ? ", " : " ";
    }
    what += stopped_at == 7 ? "takes its default" : "take their defaults";
    run.warn(in.name(), what);
}

}  // namespace

Status read_analysis_options(ModelState& s, RunFiles& run) {
    read_options(s, run);
    if (s.bit < 0)
        return Status::fail(run.analysis.name(),
                            "value 1 (resolution bit) is negative (" + std::to_string(s.bit) + "); use 0 to 10");
    if (s.sweep_rate < 0) {
        std::string text;
        append_fixed6(text, s.sweep_rate);
        return Status::fail(run.analysis.name(), "value 6 (sweep rate) is negative (" + text + ")");
    }
    // nan or an infinity passes every normalisation but makes the force, the damping or the
    // sweep's time base meaningless.
    const struct {
        double value;
        const char* label;
    } reals[] = {{s.b, "value 3 (force amplitude)"},
                 {s.cd, "value 4 (duct damping)"},
                 {s.sweep_rate, "value 6 (sweep rate)"}};
    for (const auto& r : reals)
        if (!std::isfinite(r.value)) {
            std::string text;
            append_fixed6(text, r.value);
            return Status::fail(run.analysis.name(), std::string(r.label) + " must be finite (found " + text + ")");
        }

    if (s.bit > 10) s.bit = 10;
    if (s.HCR != 1) s.HCR = 1.4;  // anything but the isothermal 1 is taken as air's adiabatic 1.4
    if (s.b == 0) s.b = 1;
    if (s.vvso != 0) s.vvso = 1;
    if (s.sweep_rate == 0) s.sweep_rate = 100;
    s.division = static_cast<int>(std::pow(2.0, s.bit));
    if (s.debuglevel > 2) s.debuglevel = 2;
    return {};
}

Status read_parameters(ModelState& s, RunFiles& run) {
    LFSIM_TRY(read_driver(s, run));

    TextSink& log = run.debuglog;
    log.write("DEBUG LOG : RAW INPUT PARAMETERS\n\n");
    log.put("\tm0\t%f[g]\n", {s.m0});
    log.put("\tr0\t%f[cm]\n", {s.radius});
    log.put("\tf0\t%f[Hz]\n", {s.f0});
    log.put("\tQm\t%f[-]\n\n", {s.Qm});

    s.A[0] = s.radius * s.radius * pi;
    s.M[0] = s.m0 * 0.001;
    // Length of an air column of the diaphragm's area that weighs as much as the driver.
    s.L[0] = (s.m0 * 0.001 / rho) / (s.A[0] * 0.0001);
    s.R[0] = 1;
    s.Ku = s.f0 * s.f0 * two_pi_squared * s.M[0];

    log.write("DEBUG LOG : PARAMETERS VALUES (VARIOUS UNITS)\n\n");
    log.put("\tA0\t%f[cm2]\n", {s.A[0]});
    log.put("\tm0\t%f[kg]\n", {s.M[0]});
    log.put("\tL0\t%f[m]\n", {s.L[0]});
    log.put("\tr0\t%f[-]\n\n", {s.R[0]});

    LFSIM_TRY(read_analysis_options(s, run));

    log.write("DEBUG LEVEL\n\n");
    log.put("DEBUG LEVEL:\t%d\n", {s.debuglevel});
    log.write("\t1: standard debug level\n");
    log.write("\t2: verbose debug level\n");
    log.write("\t3: default debug level\n\n");
    log.put("Resolution bit :\n\t%d\n", {s.bit});
    log.put("Resolution division :\n\t%d\n", {s.division});
    log.put("Cp/Cv :\n\t%f\n", {s.HCR});
    log.put("Amplitude of force[N] :\n\t%f\n", {s.b});
    log.put("Vector sum option :\n\t%f\n", {static_cast<double>(s.vvso)});
    if (s.vvso == 0) log.write("\tDisplacements of all masses are included\n");
    else log.write("\tDisplacements of internal duct masses are ignored\n");
    log.put("coefficient of damping[N] :\n\t%f\n\n", {s.cd});
    return {};
}

}  // namespace lfsim
