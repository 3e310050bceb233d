// Complete runs recorded from the reference behaviour: every output byte must match.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "e2e_support.hpp"

namespace lfsim::test {
namespace {

namespace fs = std::filesystem;

class GoldenRun : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenRun, EveryOutputFileMatchesByteForByte) {
    fs::path golden = source_dir() / "tests" / "golden" / GetParam();
    ScratchFolder folder;
    for (const char* input : {"driver_parameters.txt", "analysis_option.txt", "cases.txt"})
        folder.write(input, read_file(golden / input));

    RunResult r = folder.run(read_file(golden / "stdin"));
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, read_file(golden / "expected" / "stdout.txt"));

    std::vector<std::string> expected_files;
    for (const auto& e : fs::directory_iterator(golden / "expected")) {
        std::string name = e.path().filename().string();
        if (name == "stdout.txt") continue;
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
