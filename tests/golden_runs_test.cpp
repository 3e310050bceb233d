// Complete runs recorded from the reference behaviour: with the stored step (--stored-step), as
// they were recorded, every output byte must match.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "e2e_support.hpp"

namespace lfsim::test {
namespace {

namespace fs = std::filesystem;

class GoldenRun : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenRun, StoredStepMatchesEveryOutputFileByteForByte) {
    fs::path golden = source_dir() / "tests" / "golden" / GetParam();
    ScratchFolder folder;
    for (const char* input : {"driver_parameters.txt", "analysis_option.txt", "cases.txt"})
        folder.write(input, read_file(golden / input));

    RunResult r = folder.run(read_file(golden / "stdin"), {"--stored-step"});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    // The warnings the run owes its user, or nothing.
    fs::path expected_err = golden / "expected" / "stderr.txt";
    EXPECT_EQ(r.err, fs::exists(expected_err) ? read_file(expected_err) : "");
    EXPECT_EQ(r.out, read_file(golden / "expected" / "stdout.txt"));

    std::vector<std::string> expected_files;
    for (const auto& e : fs::directory_iterator(golden / "expected")) {
        std::string name = e.path().filename().string();
        if (name == "stdout.txt" || name == "stderr.txt") continue;
        expected_files.push_back(name);
        EXPECT_TRUE(folder.read(name) == read_file(e.path())) << name << " differs";
    }
    // Nothing beyond the expected outputs and the inputs is created.
    for (const std::string& name : folder.files()) {
        bool input = name == "driver_parameters.txt" || name == "analysis_option.txt" || name == "cases.txt";
        EXPECT_TRUE(input || std::count(expected_files.begin(), expected_files.end(), name) == 1)
            << "unexpected file " << name;
    }
}

// The default exact step changes only the levels of sequence cases: the tables keep their
// layout (labels and frequency columns), every other file and the console stay as recorded, and
// of the warnings only the detuning one, which belongs to the stored step, is gone.
TEST_P(GoldenRun, DefaultExactStepChangesNothingButTheSequenceLevels) {
    fs::path golden = source_dir() / "tests" / "golden" / GetParam();
    ScratchFolder folder;
    for (const char* input : {"driver_parameters.txt", "analysis_option.txt", "cases.txt"})
        folder.write(input, read_file(golden / input));
    RunResult r = folder.run(read_file(golden / "stdin"));
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out, read_file(golden / "expected" / "stdout.txt"));
    fs::path expected_err = golden / "expected" / "stderr.txt";
    EXPECT_EQ(r.err, without_lines(fs::exists(expected_err) ? read_file(expected_err) : "", {"stores the step"}));

    bool sequence = !read_file(golden / "expected" / "dft_case_results.csv").empty();
    for (const auto& e : fs::directory_iterator(golden / "expected")) {
        std::string name = e.path().filename().string();
        if (name == "stdout.txt" || name == "stderr.txt") continue;
        std::string expected = read_file(e.path()), got = folder.read(name);
        bool levels = name == "case_out.csv" || name == "dft_case_results.csv" || name == "dftv.txt";
        if (!sequence || !levels) {
            EXPECT_TRUE(got == expected) << name << " differs";
            continue;
        }
        // Same lines, each starting with the same label or frequency (the time series: with the
        // same head, the step count and the stored step).
        std::istringstream a(expected), b(got);
        std::string la, lb;
        for (int line = 1; std::getline(a, la); ++line) {
            ASSERT_TRUE(std::getline(b, lb)) << name << " is shorter";
            if (name == "dftv.txt" && line > 2) continue;
            EXPECT_EQ(la.substr(0, la.find(',')), lb.substr(0, lb.find(','))) << name << " line " << line;
            EXPECT_EQ(std::count(la.begin(), la.end(), ','), std::count(lb.begin(), lb.end(), ',')) << name;
        }
        EXPECT_FALSE(std::getline(b, lb)) << name << " is longer";
    }
    if (sequence) {
        EXPECT_NE(folder.read("case_out.csv"), read_file(golden / "expected" / "case_out.csv"));
    }

    // --exact-step names the default and changes nothing.
    std::map<std::string, std::string> by_default;
    for (const std::string& name : folder.files()) by_default[name] = folder.read(name);
    RunResult alias = folder.run(read_file(golden / "stdin"), {"--exact-step"});
    EXPECT_EQ(alias.exit_status, 0);
    EXPECT_EQ(alias.out, r.out);
    EXPECT_EQ(alias.err, r.err);
    for (const auto& [name, text] : by_default) EXPECT_TRUE(folder.read(name) == text) << name << " differs";
}

INSTANTIATE_TEST_SUITE_P(Recorded, GoldenRun,
                         ::testing::Values("sine-50hz-one-subchamber", "sweep-300hz-two-subchambers",
                                           "noise-closed-box", "sequence-two-subchambers",
                                           "sine-then-sequence-vector-sum"),
                         [](const auto& info) {
                             std::string n = info.param;
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

}  // namespace
}  // namespace lfsim::test
