// lfsim steady: the exact steady state against closed-box theory, the layout of its tables,
// and what it leaves alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "e2e_support.hpp"
#include "result_tables.hpp"

namespace lfsim::test {
namespace {

// The program's own six-decimal pi, so the theory uses the constants the model is built with.
constexpr double program_pi = 3.141592;

std::string options(int bit, double hcr, int vvso) {
    return std::to_string(bit) + "\n" + std::to_string(hcr) + "\n1\n1\n" + std::to_string(vvso) + "\n100\n0\n";
}

struct ClosedBox {
    double m0, radius, f0, Qm;  // g, cm, Hz
    double volume;              // litre
    double hcr;
};

// A driver of mass m on its suspension Ku in a closed box of stiffness KS0: the velocity peaks
// where the force sees no reactance, at sqrt((Ku + KS0)/m)/(2 pi), whatever the damping.
double closed_box_resonance(const ClosedBox& c) {
    double two_pi = 2 * program_pi;
    double m = c.m0 * 0.001;
    double Ku = c.f0 * c.f0 * two_pi * two_pi * m;
    double area = c.radius * c.radius * program_pi * 1e-4;  // m^2
    double KS0 = area * area * c.hcr * 101300 / (c.volume * 0.001);
    return std::sqrt((Ku + KS0) / m) / two_pi;
}

void PrintTo(const ClosedBox& c, std::ostream* os) { *os << c.m0 << " g in " << c.volume << " l"; }

class SteadyClosedBox : public ::testing::TestWithParam<ClosedBox> {};

TEST_P(SteadyClosedBox, PeaksAtTheWholeFrequencyNearestItsResonance) {
    const ClosedBox& c = GetParam();
    double resonance = closed_box_resonance(c);
    // The response is symmetric in log frequency about the resonance: keep clear of ties.
    ASSERT_GT(std::fabs(resonance - std::floor(resonance) - 0.5), 0.1) << resonance;
    ScratchFolder folder;
    folder.write("driver_parameters.txt", std::to_string(c.m0) + "\n" + std::to_string(c.radius) + "\n" +
                                              std::to_string(c.f0) + "\n" + std::to_string(c.Qm) + "\n");
    folder.write("analysis_option.txt", options(10, c.hcr, 0));
    folder.write("cases.txt", "1\t0\t" + std::to_string(c.volume) + "\t0\n");
    RunResult r = folder.run("", {"steady"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    LevelTable t = read_level_table(folder.read("steady_out.csv"));
    ASSERT_EQ(t.levels.size(), 1u);
    const std::vector<double>& levels = t.levels[0];
    ASSERT_EQ(levels.size(), 391u);
    int peak = 10 + static_cast<int>(std::max_element(levels.begin(), levels.end()) - levels.begin());
    EXPECT_EQ(peak, std::lround(resonance)) << "resonance " << resonance << " Hz";
}

INSTANTIATE_TEST_SUITE_P(Theory, SteadyClosedBox,
                         ::testing::Values(ClosedBox{20, 8, 40, 5, 20, 1.4},    // small sealed woofer
                                           ClosedBox{45, 12, 25, 3, 60, 1.4},   // large driver, large box
                                           ClosedBox{8, 5, 70, 8, 3, 1.0},      // small, stiff, isothermal
                                           ClosedBox{30, 10, 20, 1.5, 8, 1.4},  // heavily damped, box-dominated
                                           ClosedBox{2, 3, 150, 10, 0.8, 1.4}));  // tiny driver, sharp peak

struct Folder {
    std::string driver = "20\n8\n40\n5\n";
    std::string options;
    std::string cases;
};

RunResult run_steady(const ScratchFolder& folder, const Folder& inputs) {
    folder.write("driver_parameters.txt", inputs.driver);
    folder.write("analysis_option.txt", inputs.options);
    folder.write("cases.txt", inputs.cases);
    return folder.run("", {"steady"});
}

const char* const one_and_two_subchambers =
    "3\t1\t20\t8\t12\t12\t80\t120\t1\n"
    "4\t2\t25\t6\t9\t18\t18\t22\t22\t70\t70\t110\t110\t0\n";

TEST(SteadyCommand, WritesTablesInTheLayoutOfTheSimulatedOnesAndNothingElse) {
    ScratchFolder folder;
    // The run's own outputs from an earlier run must survive untouched.
    const char* const kept[] = {"case_out.csv", "dft_case_results.csv", "debuglog.txt", "dftv.txt",
                                "x_vectors.csv"};
    for (const char* name : kept) folder.write(name, std::string("earlier ") + name + "\n");
    RunResult r = run_steady(folder, {.options = options(9, 1.4, 0), .cases = one_and_two_subchambers});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    for (const char* name : kept) EXPECT_EQ(folder.read(name), std::string("earlier ") + name + "\n");
    std::vector<std::string> files = folder.files();
    EXPECT_EQ(files.size(), 3u + std::size(kept) + 2u);

    std::string golden_head;
    {
        std::string golden = read_file(source_dir() / "tests/golden/sequence-two-subchambers/expected/case_out.csv");
        golden_head = golden.substr(0, golden.find('\n'));
    }
    std::string out = folder.read("steady_out.csv");
    LevelTable t = read_level_table(out);
    EXPECT_EQ(t.head, golden_head);
    ASSERT_EQ(t.labels, (std::vector<std::string>{"case3", "case4"}));
    for (const auto& row : t.levels) EXPECT_EQ(row.size(), 391u);
    EXPECT_EQ(out.back(), '\n');

    std::string results = folder.read("steady_case_results.csv");
    EXPECT_EQ(results.rfind("case,3\nfrequency[Hz],SPL,phase,Pa,Re,Im\n10.000000,", 0), 0u);
    EXPECT_NE(results.find("\ncase,4\nfrequency[Hz],SPL,phase,Pa,Re,Im\n10.000000,"), std::string::npos);
    auto cases = read_case_results(results);
    ASSERT_EQ(cases.size(), 2u);
    for (auto& [label, rows] : cases) {
        ASSERT_EQ(rows.size(), 391u);
        const std::vector<double>& levels = t.levels[label == 3 ? 0 : 1];
        for (int i = 0; i < 391; ++i) {
            EXPECT_EQ(rows[i].frequency, 10 + i);
            // The two tables carry the same level, and the row is consistent in itself.
            EXPECT_EQ(rows[i].level, levels[i]);
            EXPECT_NEAR(rows[i].power, 0.6 * std::norm(rows[i].bin()), 1e-6 + 1e-5 * rows[i].power);
        }
    }

    // Per case, the natural frequencies of the undamped model and omega_max.
    EXPECT_NE(r.out.find("case 3: natural frequencies of the undamped model [Hz]: 15.355"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("case 3: omega_max = 680.7"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("case 4: natural frequencies of the undamped model [Hz]: 0.000000 "), std::string::npos)
        << r.out;
    // The 0 Hz of the two-sub-chamber case is explained once, right below its list; the
    // one-sub-chamber case has none.
    const std::string free_path =
        "case 4: 0 Hz is no resonance but a free flow path: air can flow in through the ducts of one sub-chamber, "
        "across the main chamber and out through those of another without compressing any chamber; what flows in "
        "flows out, so it radiates nothing and the response does not show it\n";
    size_t list = r.out.find("case 4: natural frequencies");
    EXPECT_EQ(r.out.find(free_path), r.out.find('\n', list) + 1) << r.out;
    EXPECT_EQ(r.out.find("free flow path", r.out.find(free_path) + free_path.size()), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("case 3: 0 Hz"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("case 4: omega_max = "), std::string::npos) << r.out;
}

TEST(SteadyCommand, SeveralFreeFlowPathsAreExplainedInOneLine) {
    ScratchFolder folder;
    // label, n, V0..V3, A1..A6, L1..L6, end mark
    const char* three_subchambers = "7 3  25 6 7 8  9 10 11 18 19 20  70 75 80 110 115 120  0\n";
    RunResult r = run_steady(folder, {.options = options(9, 1.4, 0), .cases = three_subchambers});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_NE(r.out.find("[Hz]: 0.000000 0.000000 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\ncase 7: the 2 values of 0 Hz are no resonances but free flow paths: air can flow in "
                         "through the ducts of one sub-chamber,"),
              std::string::npos)
        << r.out;
}

TEST(SteadyCommand, MissingInputCreatesNoOutput) {
    ScratchFolder folder;
    folder.write("driver_parameters.txt", "20\n8\n40\n5\n");
    folder.write("analysis_option.txt", options(9, 1.4, 0));
    RunResult r = folder.run("", {"steady"});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, "lfsim: cases.txt: cannot open: No such file or directory; the folder " +
                         std::filesystem::canonical(folder.path()).string() +
                         " must hold all three input files driver_parameters.txt, analysis_option.txt and cases.txt "
                         "(lfsim --help describes them)\n");
    EXPECT_EQ(folder.files().size(), 2u);
}

std::vector<double> steady_levels(const Folder& inputs, size_t row) {
    ScratchFolder folder;
    RunResult r = run_steady(folder, inputs);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    LevelTable t = read_level_table(folder.read("steady_out.csv"));
    return row < t.levels.size() ? t.levels[row] : std::vector<double>{};
}

// The vector-sum option follows the sub-chamber count from case to case, as the simulation
// does: set, it leaves the internal ducts out, until a closed box makes it 0 for good.
TEST(SteadyCommand, VectorSumOptionCarriesOverAsInTheSimulation) {
    const std::string two = "2\t2\t25\t6\t9\t18\t18\t22\t22\t70\t70\t110\t110\t";
    std::vector<double> all = steady_levels({.options = options(9, 1.4, 0), .cases = two + "0\n"}, 0);
    std::vector<double> outer = steady_levels({.options = options(9, 1.4, 1), .cases = two + "0\n"}, 0);
    std::vector<double> after_box =
        steady_levels({.options = options(9, 1.4, 1), .cases = "1\t0\t20\t1\n" + two + "0\n"}, 1);
    std::vector<double> after_two = steady_levels({.options = options(9, 1.4, 1), .cases = two + "1\n" + two + "0\n"}, 1);
    ASSERT_EQ(all.size(), 391u);
    EXPECT_NE(outer, all);
    EXPECT_EQ(after_box, all);
    EXPECT_EQ(after_two, outer);
}

}  // namespace
}  // namespace lfsim::test
