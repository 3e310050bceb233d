#include "model/mass_vectors.hpp"

#include <string>

namespace lfsim {

namespace {

void log_converted_units(const ModelState& s, TextSink& log) {
    log.write("Chamber Volume in converted SI unit\n");
    for (int i = 0; i <= s.n; ++i) log.put("\t%d :\t%f[m3]\n", i, s.V[i]);
    log.write("\ni\tA[cm2]\tR[-]\tM[g]\n");
    for (int i = 0; i < s.ND; ++i) log.put("\t%d :\t%f[cm2]\t%f[-]\t%f[kg]\n", i, s.A[i], s.R[i], s.M[i]);
    log.write("\nMP=2*M+delta*C\nMM=2*M-delta*C\n");
    log.write("\n\ti :\tMP\tC\n");
    for (int i = 0; i < s.ND; ++i) log.put("\t%d :\t%f\t%f\n", i, s.MP[i], s.C[i]);
    log.write("\n\ti :\tMM\tC\n");
    for (int i = 0; i < s.ND; ++i) log.put("\t%d :\t%f\t%f\n", i, s.MM[i], s.C[i]);
}

void log_vector_table(const ModelState& s, TextSink& log) {
    log.write("\nTHIS PART HAD BEEN A PART OF DEBUGGING PROFRAM OF ORIGINAL VERSIONS\n\n");
    log.write("i\tR[i]\tA[i]\tL[i]\tM[i]\n");
    for (int i = 0; i < s.ND; ++i) log.put("%d\t%f\t%f\t%f\t%f\n", i, s.R[i], s.A[i], s.L[i], s.M[i]);
    log.write("\ni\t2*M-delta*C\t2*M+delta*C\n");
    for (int i = 0; i < s.ND; ++i) log.put("%d\t%f\t%f\n", i, s.MM[i], s.MP[i]);
    log.write("\n-- damping effects below --\n");
    for (int i = 0; i < s.ND; ++i) log.put("%f\t", 1 - s.MM[i] / s.MP[i]);
    log.write("\n");
}

}  // namespace

Status build_vectors(ModelState& s, RunFiles& run) {
    for (int i = 0; i <= s.n; ++i) s.V[i] = s.V[i] / 1000;
    if (s.debuglevel == 2) run.console.write("UNIT CONVERTED CHAMVER VOLUMES!\n");

    for (int i = 1; i < s.ND; ++i) {
        s.R[i] = s.A[i] / s.A[0];
        // Air plug of the duct: cross-section in m^2 times length in m times density.
        s.M[i] = s.A[i] * 0.0001 * s.L[i] * 0.001 * rho;
    }

    run.console.write("M[i]\tC[i]\n");
    for (int i = 0; i < s.ND; ++i) run.console.put("%f\t%f\n", s.M[i], s.C[i]);

    for (int i = 0; i < s.ND; ++i) {
        s.MP[i] = 2 * s.M[i] + s.C[i] * s.delta;
        s.MM[i] = 2 * s.M[i] - s.C[i] * s.delta;
        // The case reader admits only positive masses, areas and lengths, but a negative duct
        // damping can still outweigh a light air plug; the step divides by MP.
        if (s.C[i] < 0 && !(s.MP[i] > 0)) {
            std::string what = "value 4 (duct damping) ";
            append_fixed6(what, s.cd);
            what += " outweighs the air mass of duct " + std::to_string(i) + " at the time step ";
            append_fixed6(what, s.delta);
            return Status::fail(run.analysis.name(), what + " s (2*M + C*delta must stay above 0)");
        }
    }

    if (s.debuglevel != 0) log_converted_units(s, run.debuglog);
    log_vector_table(s, run.debuglog);
    if (s.debuglevel == 2) run.console.write("AREA RATION & MASS VECTORS CALCULATED!\n");
    return {};
}

}  // namespace lfsim
