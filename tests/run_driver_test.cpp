#include <gtest/gtest.h>

#include <string>

#include "memory_run.hpp"

namespace lfsim {
namespace {

using test::MemoryRun;

const char* const menu =
    "CHOOSE SIGNAL INPUT OPTION\n\n"
    "\t0:SINE WAVE\n\t1:LINEAR SWEEP\n\t2:RANDOM NOISE\n\t3:SEQUENCE OF SINE WAVES WITH DIFFERENT FREQUENCIES\n"
    "Your choice =\t";

// Bit 6 keeps a run short; a 10-litre closed box, then optional further records.
struct WholeRun {
    MemoryRun memory;
    int exit_status;

    WholeRun(const std::string& answers, const std::string& cases = "1 0 10 0\n")
        : memory({{"driver_parameters.txt", test::driver_10g_5cm_50hz},
                  {"analysis_option.txt", "6\n1.4\n1\n1\n0\n100\n0\n"},
                  {"cases.txt", cases}},
                 answers) {
        exit_status = memory.run_all();
    }
};

TEST(RunDriver, CaseTableHeadRowNamesTheFrequenciesTenToFourHundred) {
    WholeRun r("0\n50\n");
    ASSERT_EQ(r.exit_status, 0) << r.memory.errors();
    std::string table = r.memory.file("case_out.csv");
    std::string head = table.substr(0, table.find('\n') + 1);
    EXPECT_EQ(head.substr(0, 16), "FREQUENCY,10,11,");
    EXPECT_EQ(head.substr(head.size() - 13), ",398,399,400\n");
    int columns = 0, expected = 10;
    size_t pos = head.find(',') + 1;
    for (size_t end; (end = head.find_first_of(",\n", pos)) != std::string::npos; pos = end + 1) {
        EXPECT_EQ(head.substr(pos, end - pos), std::to_string(expected++));
        ++columns;
    }
    EXPECT_EQ(columns, 391);
    // A band-analysed case leaves only its label, with no line end.
    EXPECT_EQ(table.substr(head.size()), "case1,");
}

TEST(RunDriver, MenuAnswerFaultsEndTheRun) {
    struct Case {
        const char* answer;
        const char* message;
    };
    const Case cases[] = {
        {"", "lfsim: choice: no answer was given; answer 0, 1, 2 or 3\n"},
        {"  \n\n", "lfsim: choice: no answer was given; answer 0, 1, 2 or 3\n"},
        {"sine\n", "lfsim: choice: the answer is not a whole number (found \"sine\"); answer 0, 1, 2 or 3\n"},
        {"1.0\n", "lfsim: choice: the answer is not a whole number (found \"1.0\"); answer 0, 1, 2 or 3\n"},
        {"4\n", "lfsim: choice: the answer 4 is not an option; answer 0, 1, 2 or 3\n"},
        {"-1\n", "lfsim: choice: the answer -1 is not an option; answer 0, 1, 2 or 3\n"},
        {"4294967296\n", "lfsim: choice: the answer is out of range (found \"4294967296\"); answer 0, 1, 2 or 3\n"},
    };
    for (const Case& c : cases) {
        WholeRun r(c.answer);
        EXPECT_EQ(r.exit_status, 1) << "answer: " << c.answer;
        EXPECT_EQ(r.memory.errors(), c.message) << "answer: " << c.answer;
        EXPECT_EQ(r.memory.console(), menu) << "answer: " << c.answer;
        // Nothing was put in place: the files of a previous run would stay as they were.
        for (const char* output : test::output_names) EXPECT_FALSE(r.memory.has_file(output)) << output;
        EXPECT_FALSE(r.memory.has_file("last_run.txt"));
    }
}

TEST(RunDriver, MenuIsShownOnceAndLaterCasesRunAsSequences) {
    WholeRun r("2\n", "1 0 10 1\n2 0 12 0\n");
    ASSERT_EQ(r.exit_status, 0) << r.memory.errors();
    std::string console = r.memory.console();
    EXPECT_EQ(console.find(menu), 0u);
    EXPECT_EQ(console.find("CHOOSE SIGNAL INPUT OPTION", 1), std::string::npos);
    EXPECT_NE(console.find("PROCESSING ABOVE CASE\t2\n\n"), std::string::npos);
    std::string table = r.memory.file("case_out.csv");
    std::string rows = table.substr(table.find('\n') + 1);
    EXPECT_EQ(rows.substr(0, 12), "case1,case2,") << "the noise case leaves its label open";
    EXPECT_EQ(r.memory.file("dft_case_results.csv").substr(0, 43), "case,2\nfrequency[Hz],SPL,phase,Pa,Re,Im\n10.");
}

}  // namespace
}  // namespace lfsim
