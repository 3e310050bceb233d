// The explicit step is stable only while delta * omega_max < 2. A case stepped beyond that is
// warned about before it is simulated, with the smallest stable resolution bit, and the run goes
// on; a simulation whose values overflow is warned about once per run.
#include <gtest/gtest.h>

#include "e2e_support.hpp"
#include "model/step_stability.hpp"

namespace lfsim::test {
namespace {

// A 0.5-litre sub-chamber behind two 10 cm^2 ducts of 20 and 40 mm: its highest natural
// frequency is about 674 Hz, which a 50 Hz sine steps stably from resolution bit 6 on.
const std::string small_subchamber = "7\t1\t20\t0.5\t10\t10\t20\t40\t0\n";

ScratchFolder& prepare(ScratchFolder& f, int bit, const std::string& cases) {
    f.write("driver_parameters.txt", "20\n8\n40\n5\n");
    f.write("analysis_option.txt", std::to_string(bit) + "\n1.4\n1\n1\n0\n100\n0\n");
    f.write("cases.txt", cases);
    return f;
}

const std::string diverged_once =
    "lfsim: warning: case 7: the simulated motion became infinite or not a number, so the results from there on "
    "hold inf or nan values (warned once per run)\n";

TEST(UnstableModel, TooLongAStepIsWarnedWithTheSmallestStableBitAndTheRunGoesOn) {
    ScratchFolder folder;
    RunResult r = prepare(folder, 2, small_subchamber).run("0\n50\n");
    r.err = without_lines(r.err, {sampling_warning});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err,
              "lfsim: warning: case 7: at resolution bit 2 the time step (0.005 s) is too long for this model: its "
              "highest natural frequency is 673.9 Hz, and the step is stable only while delta * omega_max < 2 (here "
              "21.17); resolution bit 6 is the smallest that is stable\n" +
                  diverged_once);
    // The run proceeds to its spectrum: 200 samples limit the band to 200 Hz, 201 rows and the head.
    std::string table = folder.read("dft_result.csv");
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 202);
    EXPECT_NE(folder.read("dftv.txt").find("nan"), std::string::npos);
}

TEST(UnstableModel, TheBitBelowTheBoundStillDivergesAndTheBoundItselfIsSilent) {
    ScratchFolder below, at;
    RunResult unstable = prepare(below, 5, small_subchamber).run("0\n50\n");
    EXPECT_NE(unstable.err.find("resolution bit 6 is the smallest that is stable"), std::string::npos);
    EXPECT_NE(unstable.err.find("became infinite or not a number"), std::string::npos) << unstable.err;
    RunResult stable = prepare(at, 6, small_subchamber).run("0\n50\n");
    EXPECT_EQ(stable.exit_status, 0);
    EXPECT_EQ(stable.err, "");
    EXPECT_EQ(at.read("x_vectors.csv").find("nan"), std::string::npos);
}

TEST(UnstableModel, SequenceCasesAreJudgedAtTheStepOfTheirTenHertzBase) {
    // A sine first case, then a sequence case whose 10 Hz base steps 0.0125 s at bit 3: both
    // diverge, and the divergence is reported once for the whole run.
    ScratchFolder folder;
    std::string first = "7\t1\t20\t0.5\t10\t10\t20\t40\t1\n";
    std::string tiny = "8\t1\t20\t0.01\t1\t1\t1\t1\t0\n";
    RunResult r = prepare(folder, 3, first + tiny).run("0\n50\n");
    r.err = without_lines(r.err, {sampling_warning});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err,
              "lfsim: warning: case 7: at resolution bit 3 the time step (0.0025 s) is too long for this model: its "
              "highest natural frequency is 673.9 Hz, and the step is stable only while delta * omega_max < 2 (here "
              "10.59); resolution bit 6 is the smallest that is stable\n" +
                  diverged_once +
                  "lfsim: warning: case 8: at resolution bit 3 the time step of the sequence's 10 Hz base (0.0125 s) "
                  "is too long for this model: its highest natural frequency is 7738 Hz, and the step is stable only "
                  "while delta * omega_max < 2 (here 607.8); no resolution bit up to 10 is stable, so the results "
                  "will grow without bound\n");
    // The sequence case still writes its 391 levels.
    std::string table = folder.read("case_out.csv");
    EXPECT_EQ(std::count(table.begin(), table.end(), ','), 391 + 1 + 391);
}

TEST(UnstableModel, ASequenceThatDivergesSaysAtWhichFrequency) {
    ScratchFolder folder;
    RunResult r = prepare(folder, 3, small_subchamber).run("3\n");
    r.err = without_lines(r.err, {sampling_warning});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_NE(r.err.find("resolution bit 8 is the smallest that is stable\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("became infinite or not a number in the simulation at "), std::string::npos) << r.err;
}

struct BitCase {
    double F;
    double omega_max;
    int bit;
};

TEST(SmallestStableBit, HalvesTheStepUntilDeltaTimesOmegaIsBelowTwo) {
    const BitCase cases[] = {
        {10, 10, 0},             // 0.1 * 10 = 1
        {10, 4234, 8},           // 0.1/128 * 4234 = 3.3, 0.1/256 * 4234 = 1.65
        {1, 2, 1},               // exactly 2 is not stable: the next bit is
        {1, 2048, -1},           // 1/1024 * 2048 = 2 at the highest bit: none is stable
        {1, 2047.9, 10},         // just below it, the highest bit is
        {10, 48620, -1},
    };
    for (const BitCase& c : cases)
        EXPECT_EQ(smallest_stable_bit(c.F, c.omega_max), c.bit) << c.F << " Hz, " << c.omega_max << " rad/s";
}

}  // namespace
}  // namespace lfsim::test
