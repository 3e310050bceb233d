// lfsim plot on the files of recorded runs, through the real binary.
#include <gtest/gtest.h>

#include "e2e_support.hpp"
#include "xml_check.hpp"

namespace lfsim::test {
namespace {

namespace fs = std::filesystem;

// A folder holding every file that a recorded run left.
void copy_run(const ScratchFolder& folder, const std::string& run) {
    for (const auto& e : fs::directory_iterator(source_dir() / "tests" / "golden" / run / "expected"))
        if (e.path().filename() != "stdout.txt") folder.write(e.path().filename().string(), read_file(e.path()));
}

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

TEST(PlotCommand, SineThenSequenceRunGivesAllFourCharts) {
    ScratchFolder folder;
    copy_run(folder, "sine-then-sequence-vector-sum");
    RunResult r = folder.run("", {"plot"});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "response.svg: 1 case from case_out.csv\n"
              "spectrum.svg: 401 bins from dft_result.csv\n"
              "excursion.svg: 1 mass from x_vectors.csv\n"
              "velocity.svg: 1 mass from v_vectors.csv\n"
              "response_spl.svg, response_impedance.svg, response_excursion.svg, response_duct_velocity.svg, "
              "response_group_delay.svg: skipped, response_summary.csv is absent\n");
    for (const char* chart : {"response.svg", "spectrum.svg", "excursion.svg", "velocity.svg"}) {
        ASSERT_TRUE(folder.exists(chart)) << chart;
        std::string svg = folder.read(chart);
        EXPECT_EQ(xml_problem(svg), "") << chart;
        EXPECT_NE(svg.find("<svg xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos) << chart;
    }
    EXPECT_NE(folder.read("response.svg").find("<title>case52</title>"), std::string::npos);
    EXPECT_NE(folder.read("excursion.svg").find("the last 100 ms"), std::string::npos);
    for (const auto& e : fs::directory_iterator(folder.path()))
        EXPECT_EQ(e.path().filename().string().find(".lfsim-"), std::string::npos) << e.path();
}

TEST(PlotCommand, SequenceRunSkipsTheChartsOfAbsentAndEmptyTables) {
    ScratchFolder folder;
    copy_run(folder, "sequence-two-subchambers");
    RunResult r = folder.run("", {"plot", "."});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out,
              "response.svg: 1 case from case_out.csv\n"
              "spectrum.svg: skipped, dft_result.csv is absent\n"
              "excursion.svg: skipped, x_vectors.csv is empty\n"
              "velocity.svg: skipped, v_vectors.csv is empty\n"
              "response_spl.svg, response_impedance.svg, response_excursion.svg, response_duct_velocity.svg, "
              "response_group_delay.svg: skipped, response_summary.csv is absent\n");
    EXPECT_TRUE(folder.exists("response.svg"));
    EXPECT_FALSE(folder.exists("spectrum.svg"));
    EXPECT_FALSE(folder.exists("excursion.svg"));
}

TEST(PlotCommand, SteadyTableIsOverlaidDashed) {
    ScratchFolder folder;
    copy_run(folder, "sequence-two-subchambers");
    std::string table = folder.read("case_out.csv");
    folder.write("steady_out.csv", table);
    // As lfsim steady leaves it: the record of the run lists its tables too.
    folder.write("last_run.txt", folder.read("last_run.txt") + "steady_out.csv\nsteady_case_results.csv\n");
    RunResult r = folder.run("", {"plot"});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "response.svg: 1 case from case_out.csv, 1 steady case from steady_out.csv");
    std::string svg = folder.read("response.svg");
    EXPECT_EQ(xml_problem(svg), "");
    EXPECT_EQ(count_of(svg, "<title>case41</title></path>"), 2u);
    EXPECT_EQ(count_of(svg, "<path d=\"M"), 2u);
    EXPECT_EQ(count_of(svg.substr(svg.find("<path d=\"M")), "stroke-dasharray"), 2u);  // the steady line and its legend sample
}

TEST(PlotCommand, MalformedTableIsAnErrorNamingItAndTheOtherChartsAreStillWritten) {
    ScratchFolder folder;
    copy_run(folder, "sine-50hz-one-subchamber");
    std::string x = folder.read("x_vectors.csv");
    size_t third = x.find('\n', x.find('\n', x.find('\n') + 1) + 1);  // end of line 3
    x.insert(third, ",0.5");
    folder.write("x_vectors.csv", x);
    RunResult r = folder.run("", {"plot"});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, "lfsim: x_vectors.csv: line 3: expected 5 values (time, force and 3 masses), found 6\n");
    EXPECT_FALSE(folder.exists("excursion.svg"));
    EXPECT_TRUE(folder.exists("spectrum.svg"));
    EXPECT_TRUE(folder.exists("velocity.svg"));
    EXPECT_NE(r.out.find("response.svg: skipped, case_out.csv holds no sequence case\n"), std::string::npos);
}

// The inputs of the example enclosure, for runs made here.
void write_example_inputs(const ScratchFolder& folder) {
    for (const char* input : {"driver_parameters.txt", "analysis_option.txt", "cases.txt"})
        folder.write(input, read_file(source_dir() / "examples" / input));
}

TEST(PlotCommand, TablesThatAnEarlierRunLeftAreSkippedWithALine) {
    ScratchFolder folder;
    write_example_inputs(folder);
    folder.write("analysis_option.txt", "6\n1.4\n1\n1\n0\n100\n0\n");
    // A noise run writes the band spectrum; the sequence run after it does not, and leaves it.
    ASSERT_EQ(folder.run("2\n").exit_status, 0);
    ASSERT_EQ(folder.run("3\n").exit_status, 0);
    ASSERT_TRUE(folder.exists("dft_result.csv"));
    RunResult r = folder.run("", {"plot"});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out,
              "response.svg: 1 case from case_out.csv\n"
              "spectrum.svg: skipped, dft_result.csv comes from an earlier run (last_run.txt does not list it); a "
              "run whose first case is a sine, sweep or noise (answer 0, 1 or 2) writes it anew\n"
              "excursion.svg: skipped, x_vectors.csv is empty\n"
              "velocity.svg: skipped, v_vectors.csv is empty\n"
              "response_spl.svg, response_impedance.svg, response_excursion.svg, response_duct_velocity.svg, "
              "response_group_delay.svg: skipped, response_summary.csv is absent\n");
    EXPECT_FALSE(folder.exists("spectrum.svg"));
}

TEST(PlotCommand, SteadyTablesJoinTheRecordUntilTheNextRun) {
    ScratchFolder folder;
    write_example_inputs(folder);
    folder.write("analysis_option.txt", "6\n1.4\n1\n1\n0\n100\n0\n");
    ASSERT_EQ(folder.run("3\n").exit_status, 0);
    const std::string record = folder.read("last_run.txt");
    ASSERT_EQ(folder.run("", {"steady"}).exit_status, 0);
    EXPECT_EQ(folder.read("last_run.txt"), record + "steady_out.csv\nsteady_case_results.csv\n");
    // Again: its entries are replaced, not added twice.
    ASSERT_EQ(folder.run("", {"steady"}).exit_status, 0);
    EXPECT_EQ(folder.read("last_run.txt"), record + "steady_out.csv\nsteady_case_results.csv\n");
    RunResult overlaid = folder.run("", {"plot"});
    EXPECT_EQ(overlaid.out.substr(0, overlaid.out.find('\n')),
              "response.svg: 1 case from case_out.csv, 1 steady case from steady_out.csv");
    // A new run writes its own record: the steady tables are then from an earlier run.
    ASSERT_EQ(folder.run("3\n").exit_status, 0);
    EXPECT_EQ(folder.read("last_run.txt"), record);
    RunResult alone = folder.run("", {"plot"});
    EXPECT_EQ(alone.out.substr(0, alone.out.find('\n')),
              "response.svg: 1 case from case_out.csv; steady_out.csv left out: it comes from an earlier run "
              "(last_run.txt does not list it); run lfsim steady to write it anew");
    EXPECT_EQ(count_of(folder.read("response.svg"), "stroke-dasharray"), 0u);
}

TEST(PlotCommand, FolderWithoutARecordIsDrawnAsItIs) {
    // A folder of an older lfsim: no last_run.txt, so every table present is drawn.
    ScratchFolder folder;
    copy_run(folder, "sequence-two-subchambers");
    fs::remove(folder.path() / "last_run.txt");
    folder.write("dft_result.csv",
                 read_file(source_dir() / "tests" / "golden" / "sine-50hz-one-subchamber" / "expected" / "dft_result.csv"));
    RunResult r = folder.run("", {"plot"});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_NE(r.out.find("spectrum.svg: 401 bins from dft_result.csv\n"), std::string::npos) << r.out;
    // Steady tables, too, never write a record where there was none.
    folder.write("driver_parameters.txt", read_file(source_dir() / "tests/golden/sequence-two-subchambers/driver_parameters.txt"));
    folder.write("analysis_option.txt", read_file(source_dir() / "tests/golden/sequence-two-subchambers/analysis_option.txt"));
    folder.write("cases.txt", read_file(source_dir() / "tests/golden/sequence-two-subchambers/cases.txt"));
    ASSERT_EQ(folder.run("", {"steady"}).exit_status, 0);
    EXPECT_FALSE(folder.exists("last_run.txt"));
}

TEST(PlotCommand, FolderIsTakenRelativeToTheDirectoryOption) {
    ScratchFolder folder;
    fs::create_directories(folder.path() / "a" / "b");
    for (const auto& e : fs::directory_iterator(source_dir() / "tests" / "golden" / "sequence-two-subchambers" / "expected"))
        fs::copy_file(e.path(), folder.path() / "a" / "b" / e.path().filename());
    RunResult r = folder.run("", {"-C", "a", "plot", "b"});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_TRUE(fs::exists(folder.path() / "a" / "b" / "response.svg"));
}

TEST(PlotCommand, FolderThatDoesNotExistIsAnErrorNamingIt) {
    ScratchFolder folder;
    RunResult r = folder.run("", {"plot", "no-such-run"});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, "lfsim: no-such-run: cannot work in this folder: No such file or directory\n");
    EXPECT_EQ(r.out, "");
}

TEST(PlotCommand, ReadmeChartIsTheResponseOfTheExampleEnclosure) {
    ScratchFolder folder;
    for (const char* input : {"driver_parameters.txt", "analysis_option.txt", "cases.txt"})
        folder.write(input, read_file(source_dir() / "examples" / input));
    ASSERT_EQ(folder.run("3\n", {"--quiet"}).exit_status, 0);
    ASSERT_EQ(folder.run("", {"plot"}).exit_status, 0);
    EXPECT_TRUE(folder.read("response.svg") == read_file(source_dir() / "docs" / "response.svg"))
        << "docs/response.svg is out of date: remake it as the README says";
}

}  // namespace
}  // namespace lfsim::test
