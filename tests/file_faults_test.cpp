// A write that fails (a full disk, here /dev/full) is an error naming the file, with a non-zero
// exit status, for every file the run writes and for standard output.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "bounded_run.hpp"

namespace lfsim::test {
namespace {

namespace fs = std::filesystem;

// A sine case analysed as a band spectrum, then a sequence case: together they write to every
// output file. Resolution bit 5 is the lowest at which both step stably, and keeps the 392
// simulations of the sequence short.
void write_two_case_run(const ScratchFolder& f) {
    f.write("driver_parameters.txt", "20\n8\n40\n5\n");
    f.write("analysis_option.txt", "5\n1.4\n1\n1\n0\n100\n0\n");
    f.write("cases.txt", "1\t1\t20\t8\t12\t12\t80\t120\t1\n2\t0\t15\t0\n");
}

Launch answers() {
    Launch l;
    l.in_text = "0\n50\n";
    return l;
}

TEST(FileFaults, TheTwoCaseRunWritesEveryFile) {
    ScratchFolder folder;
    write_two_case_run(folder);
    BoundedRun r = run_bounded(folder, answers());
    ASSERT_EQ(r.exit_status, 0) << r.err;
    for (const std::string& name : every_output_name())
        EXPECT_FALSE(folder.read(name).empty()) << name;
}

class FullDisk : public ::testing::TestWithParam<std::string> {};

TEST_P(FullDisk, AFailedWriteIsAnErrorNamingTheFile) {
    const std::string& name = GetParam();
    ScratchFolder folder;
    write_two_case_run(folder);
    // The files of an earlier run: a run that could not write one of its files keeps them.
    ASSERT_EQ(run_bounded(folder, answers()).exit_status, 0);
    fs::remove(folder.path() / name);
    fs::create_symlink("/dev/full", folder.path() / name);
    std::map<std::string, std::string> before;
    for (const std::string& f : folder.files()) before[f] = folder.read(f);
    BoundedRun r = run_bounded(folder, answers());
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, "lfsim: " + name + ": write failed: No space left on device\n");
    std::map<std::string, std::string> after;
    for (const std::string& f : folder.files()) after[f] = folder.read(f);
    EXPECT_TRUE(after == before) << "the files of the earlier run changed";
    for (const auto& e : fs::directory_iterator(folder.path()))
        EXPECT_EQ(e.path().filename().string().find(".lfsim-"), std::string::npos) << e.path();
}

INSTANTIATE_TEST_SUITE_P(EveryOutput, FullDisk,
                         ::testing::ValuesIn(every_output_name()),
                         [](const auto& info) {
                             std::string n = info.param;
                             for (char& c : n)
                                 if (c == '.') c = '_';
                             return n;
                         });

// The run, and the commands beside it, whose lines on standard output are their report.
TEST(FullDisk, StandardOutputThatCannotBeWrittenIsAnError) {
    for (const char* command : {"", "steady", "plot"}) {
        ScratchFolder folder;
        write_two_case_run(folder);
        Launch l = answers();
        if (*command) l.args = {command};
        l.out = Stream::dev_full;
        BoundedRun r = run_bounded(folder, l);
        EXPECT_EQ(r.exit_status, 1) << command;
        EXPECT_EQ(r.err, "lfsim: standard output: write failed: No space left on device\n") << command;
        // The result files of the run are complete all the same.
        if (!*command) {
            EXPECT_EQ(folder.read("case_out.csv").back(), '\n');
        }
    }
}

}  // namespace
}  // namespace lfsim::test
