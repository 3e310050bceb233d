// The built lfsim on faulty inputs, each in a scratch folder of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e_support.hpp"

namespace lfsim::test {
namespace {

namespace fs = std::filesystem;

// Runs the binary on faulty or unusual files and answers, and checks both what it says and what it
// leaves on disk. The first test walks a table of faults and asks for one line on standard error
// and the right exit status. Others compare whole runs: a helper runs lfsim in a new folder and
// returns its files, which are held against those of a reference run. The good inputs here are the
// base that the rows alter. The order of the output names is shared too, as some tests pick a file
// by its index.
const char* const good_driver = "10\n5\n50\n4\n";
// In order: resolution bit, Cp/Cv, force amplitude, duct damping, vector-sum option, sweep rate
// and debug level. The messages number the values 1 to 7 in this order.
const char* const good_options = "6\n1.4\n1\n1\n0\n100\n0\n";  // bit 6 keeps each run short
// Label 1, no sub-chamber, volume 10, end mark 0. A record with n sub-chambers has 4 + 5n fields:
// n + 1 volumes, 2n duct areas and 2n duct lengths besides label, count and end mark. That is 4
// fields here and 9 with one sub-chamber.
const char* const good_cases = "1\t0\t10\t0\n";

const char* const input_names[] = {"driver_parameters.txt", "analysis_option.txt", "cases.txt"};
// The order matters: outputs_of returns the files in this order, and tests below address them by
// the indices 0, 6, 7 and 9.
const std::vector<std::string> output_names = every_output_name();

// The defaults make a good set of inputs and answers, so a row sets only the members that cause
// its fault. The exit status is 1 by default; a row that expects just a warning must set it to 0.
struct Fault {
    const char* name;
    std::string driver = good_driver;
    std::string options = good_options;
    std::string cases = good_cases;
    std::string answers = "0\n50\n";
    int exit_status = 1;
    const char* message = "";       // a distinctive part of the one line on standard error
    const char* absent = nullptr;   // an input left out of the folder
    const char* directory = nullptr;  // a name that is a folder instead of a file
};

// Returns a fresh Fault. every_fault reuses one variable, and assigning this result to it puts the
// members back to their defaults, so nothing set for one row leaks into the next.
Fault fault(const char* name, const char* message) {
    Fault f;
    f.name = name;
    f.message = message;
    return f;
}

std::vector<Fault> every_fault() {
    std::vector<Fault> table;
    auto add = [&table](Fault f) { table.push_back(std::move(f)); };
    Fault f;

    // Six rows, two for each input. The expected text starts at the colon, because the file name
    // before it differs from row to row; the test adds that name to its label.
    for (const char* input : input_names) {
        f = fault("missing input", ": cannot open: No such file or directory");
        f.absent = input;
        add(f);
        f = fault("input is a folder", ": is a directory, not a file");
        f.directory = input;
        add(f);
    }
    // debuglog.txt is an output, so this fault comes after the inputs were opened, and the test
    // does not ask for a folder free of outputs in this row.
    f = fault("output cannot be created", "lfsim: debuglog.txt: cannot create: Is a directory");
    f.directory = "debuglog.txt";
    add(f);

    f = fault("driver value missing", "lfsim: driver_parameters.txt: value 3 (resonance frequency) is missing");
    f.driver = "10\n5\n";
    add(f);
    f = fault("driver value not a number",
              "lfsim: driver_parameters.txt: value 2 (radius) is not a number (found \"5,5\")");
    // The comma stays in the token: "5,5" is one faulty value, not two good ones that would shift
    // the values after it.
    f.driver = "10\n5,5\n50\n4\n";
    add(f);
    f = fault("driver mass not positive", "lfsim: driver_parameters.txt: value 1 (moving mass) must be positive");
    f.driver = "-10\n5\n50\n4\n";
    add(f);
    f = fault("driver quality factor zero", "lfsim: driver_parameters.txt: value 4 (quality factor) must be positive");
    f.driver = "10\n5\n50\n0\n";
    add(f);
    f = fault("driver resonance negative", "value 3 (resonance frequency) must be finite and not negative");
    f.driver = "10\n5\n-50\n4\n";
    add(f);

    f = fault("option not a number", "lfsim: analysis_option.txt: value 6 (sweep rate) is not a number (found "
                                     "\"fast\"); use a number such as 100 (a 1 s sweep)");
    f.options = "6\n1.4\n1\n1\n0\nfast\n2\n";
    add(f);
    f = fault("resolution bit with a letter O", "lfsim: analysis_option.txt: value 1 (resolution bit) is not a whole "
                                               "number (found \"9O\"); use a whole number from 0 to 10");
    f.options = "9O\n1.4\n1\n1\n0\n100\n0\n";
    add(f);
    f = fault("Cp/Cv with a decimal comma", "lfsim: analysis_option.txt: value 2 (Cp/Cv) is not a number (found "
                                            "\"1,4\"); write 1.4, with a decimal point");
    f.options = "6\n1,4\n1\n1\n0\n100\n0\n";
    add(f);
    f = fault("option file cut short", "lfsim: warning: analysis_option.txt: ends after value 4 (duct damping), so "
                                       "the values after it take their defaults: vector-sum option 0, sweep rate "
                                       "100, debug level 0");
    f.options = "6\n1.4\n1\n1\n";
    f.exit_status = 0;
    add(f);
    f = fault("Cp/Cv normalised", "lfsim: warning: analysis_option.txt: value 2 (Cp/Cv) 1.3 is neither 1 "
                                  "(isothermal) nor 1.4 (adiabatic); 1.4 is used");
    f.options = "6\n1.3\n1\n1\n0\n100\n0\n";
    f.exit_status = 0;
    add(f);
    f = fault("negative resolution bit", "lfsim: analysis_option.txt: value 1 (resolution bit) is negative (-3)");
    f.options = "-3\n1.4\n1\n1\n0\n100\n0\n";
    add(f);
    f = fault("negative sweep rate", "lfsim: analysis_option.txt: value 6 (sweep rate) is negative (-100.000000)");
    f.options = "6\n1.4\n1\n1\n0\n-100\n0\n";
    add(f);

    f = fault("undefined duct damping", "lfsim: analysis_option.txt: value 4 (duct damping) must be finite");
    // nan is read as a number, so this row reaches the check for finite values, not the one for
    // numbers.
    f.options = "6\n1.4\n1\nnan\n0\n100\n0\n";
    add(f);
    f = fault("damping outweighs a duct", "value 4 (duct damping) -1000000000.000000 outweighs the air mass of duct 1");
    f.options = "6\n1.4\n1\n-1e9\n0\n100\n0\n";
    // The good record has no sub-chamber and so no duct; the damping needs one to be weighed
    // against.
    f.cases = "1 1 10 2 5 5 50 50 0\n";
    add(f);

    f = fault("case field not a number",
              "lfsim: cases.txt: record 1 (case 1): field 3 (volume of chamber 0) is not a number (found \"10l\")");
    f.cases = "1 0 10l 0\n";
    add(f);
    f = fault("case record cut short",
              "lfsim: cases.txt: record 1 (case 1) is cut short: field 6 (area of duct mass 2) is missing");
    f.cases = "1 1 10 2 5\n";
    add(f);
    f = fault("no case record", "lfsim: cases.txt: holds no case record");
    f.cases = "\n\n";
    add(f);
    f = fault("file ends after a promised record",
              "lfsim: warning: cases.txt: record 1 (case 1) has end mark 1, but no record follows; the run ends "
              "after it");
    f.cases = "1 0 10 1\n";
    f.exit_status = 0;
    add(f);
    f = fault("end mark forgotten", "lfsim: cases.txt: record 2 (case 1): field 2 (number of sub-chambers) is 20; it "
                                    "must be from 0 to 12 (record 1 ended at line 2 with end mark 2; if its end "
                                    "mark is missing, 2 is the label of this record)");
    f.cases = "1\t1\t20\t8\t12\t12\t80\t120\n2\t1\t20\t8\t12\t12\t80\t120\t0\n";
    add(f);
    f = fault("record after end mark 0", "lfsim: warning: cases.txt: record 1 (case 1) has end mark 0, so the run "
                                         "ends with it; the record after it (case 2) is ignored; give record 1 a "
                                         "non-zero end mark to run it");
    f.cases = "1 0 10 0\n2 0 12 0\n";
    f.exit_status = 0;
    add(f);
    f = fault("negative sub-chamber count", "field 2 (number of sub-chambers) is -2; it must be from 0 to 12");
    f.cases = "1 -2 10 0\n";
    add(f);
    f = fault("too many sub-chambers", "field 2 (number of sub-chambers) is 13; it must be from 0 to 12");
    f.cases = "1 13 10 0\n";
    add(f);
    f = fault("chamber of no volume", "field 3 (volume of chamber 0) must be positive and finite (found 0)");
    f.cases = "1 0 0 0\n";
    add(f);
    f = fault("infinite chamber", "field 4 (volume of chamber 1) must be positive and finite (found inf)");
    f.cases = "1 1 10 inf 5 5 50 50 0\n";
    add(f);
    f = fault("duct of negative area", "field 6 (area of duct mass 2) must be positive and finite (found -5)");
    f.cases = "1 1 10 2 5 -5 50 50 0\n";
    add(f);
    f = fault("duct of undefined length", "field 7 (length of duct 1) must be positive and finite (found nan)");
    f.cases = "1 1 10 2 5 5 nan 50 0\n";
    add(f);

    // The answers to the menu and to the frequency question have their exact messages in
    // RunDriver.MenuAnswerFaultsEndTheRun and TimeBase.ConsoleAnswerFaultsAreErrors, and their
    // end-to-end runs in PreviousRun (which also proves that they leave the folder as it was).
    f = fault("step count beyond 32 bits", "needs more time steps than fit in 32 bits; choose a frequency of at "
                                            "most 33554431 Hz at resolution bit 6");
    // The count grows with the frequency times 2^6 = 64 at resolution bit 6. 40000000 * 64 =
    // 2560000000 is above 2147483647, while the limit in the message gives 33554431 * 64 =
    // 2147483584, which fits; one Hz more would give 2^31.
    f.answers = "0\n40000000\n";
    add(f);

    f = fault("span too short for a spectrum",
              "lfsim: dft_result.csv: no spectrum: the analysed span is 0.000000 s (0 samples at the stored time "
              "step 0.031250 s)");
    // At 0.5 Hz and 64 steps a period the time step is 1 / (0.5 * 64) = 0.03125 s, the step in the
    // message, and the analysed span holds no sample.
    f.answers = "0\n0.5\n";
    add(f);
    return table;
}

TEST(InputFaults, EachFaultGivesItsOneLineMessageAndExitStatus) {
    for (const Fault& f : every_fault()) {
        // Rows for different inputs share a name, so the label adds the file to tell them apart.
        std::string label = std::string(f.name) + (f.absent ? std::string(" ") + f.absent : "") +
                            (f.directory ? std::string(" ") + f.directory : "");
        ScratchFolder folder;
        folder.write("driver_parameters.txt", f.driver);
        folder.write("analysis_option.txt", f.options);
        folder.write("cases.txt", f.cases);
        if (f.absent) fs::remove(folder.path() / f.absent);
        if (f.directory) {
            // The file must go before a directory can take its name. For debuglog.txt there is no
            // file yet, and remove then just returns false.
            fs::remove(folder.path() / f.directory);
            fs::create_directory(folder.path() / f.directory);
        }
        RunResult r = folder.run(f.answers);
        // Takes out two known warnings that are not the subject of a row; left in, they would
        // upset the count of one line below.
        r.err = without_lines(r.err, {sampling_warning, unstable_step_warning});
        EXPECT_EQ(r.exit_status, f.exit_status) << label << "\n" << r.err;
        EXPECT_NE(r.err.find(f.message), std::string::npos) << label << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << label << ": " << r.err;
        EXPECT_EQ(r.err.rfind("lfsim: ", 0), 0u) << label;
        EXPECT_EQ(r.err.back(), '\n') << label;

        // True where an input cannot be opened. debuglog.txt is also set through directory, but it
        // is an output, and others may exist by the time it fails.
        bool input_fault = f.absent || (f.directory && std::string(f.directory) != "debuglog.txt");
        if (input_fault) {
            // The inputs are opened first: nothing is created, nothing is shown.
            for (const std::string& output : output_names) EXPECT_FALSE(folder.exists(output)) << label << ": " << output;
            EXPECT_EQ(r.out, "") << label;
        }
    }
}

TEST(InputFaults, MissingInputLeavesAnEarlierRunUntouched) {
    for (const char* missing : input_names) {
        ScratchFolder folder;
        folder.write("driver_parameters.txt", good_driver);
        folder.write("analysis_option.txt", good_options);
        folder.write("cases.txt", good_cases);
        for (const std::string& output : output_names) folder.write(output, std::string("earlier run of ") + output + "\n");
        fs::remove(folder.path() / missing);
        RunResult r = folder.run("0\n50\n");
        EXPECT_EQ(r.exit_status, 1);
        // The whole text is compared, path included. The path goes through canonical because the
        // message must show the folder with symbolic links resolved, and a temporary directory may
        // be reached through one.
        EXPECT_EQ(r.err, std::string("lfsim: ") + missing + ": cannot open: No such file or directory; the folder " +
                             fs::canonical(folder.path()).string() +
                             " must hold all three input files driver_parameters.txt, analysis_option.txt and "
                             "cases.txt (lfsim --help describes them)\n");
        for (const std::string& output : output_names)
            EXPECT_EQ(folder.read(output), std::string("earlier run of ") + output + "\n") << missing << ": " << output;
    }
}

// The folder after a run of these inputs over the files of an earlier run: every file but the
// inputs, by name.
std::map<std::string, std::string> folder_after(const std::string& driver, const std::string& options,
                                                const std::string& answers, RunResult& result) {
    ScratchFolder folder;
    folder.write("driver_parameters.txt", driver);
    folder.write("analysis_option.txt", options);
    folder.write("cases.txt", good_cases);
    // The planted files make three outcomes visible in the returned map: a file left alone,
    // overwritten or removed.
    for (const std::string& output : output_names) folder.write(output, std::string("earlier run of ") + output + "\n");
    result = folder.run(answers);
    std::map<std::string, std::string> files;
    for (const std::string& name : folder.files())
        if (std::find(std::begin(input_names), std::end(input_names), name) == std::end(input_names))
            files[name] = folder.read(name);
    return files;
}

// A garbled option stops the run where a garbled driver value does, before the menu: the same
// files, the same bytes in them, nothing on standard output, and nothing of the run in the log.
TEST(InputFaults, GarbledOptionLeavesTheFolderAsAGarbledDriverValueDoes) {
    RunResult driver_fault;
    auto expected = folder_after("10\n5,5\n50\n4\n", good_options, "0\n50\n", driver_fault);
    // If the driver fault did not stop its run, the comparisons below would be with the wrong
    // state.
    ASSERT_EQ(driver_fault.exit_status, 1);
    struct Case {
        const char* options;
        const char* message;
    };
    const Case cases[] = {
        {"9O\n1.4\n1\n1\n0\n100\n0\n", "lfsim: analysis_option.txt: value 1 (resolution bit) is not a whole number "
                                       "(found \"9O\"); use a whole number from 0 to 10\n"},
        {"6\n1,4\n1\n1\n0\n100\n0\n",
         "lfsim: analysis_option.txt: value 2 (Cp/Cv) is not a number (found \"1,4\"); write 1.4, with a decimal "
         "point\n"},
        // Values before the fault that a normalisation would change are not told: the run stops first.
        {"12\n1.3\n0\n1\n0\n100\nverbose\n", "lfsim: analysis_option.txt: value 7 (debug level) is not a whole number "
                                             "(found \"verbose\"); use 0, 1 or 2\n"},
    };
    for (const Case& c : cases) {
        RunResult r;
        auto after = folder_after(good_driver, c.options, "0\n50\n", r);
        EXPECT_EQ(r.exit_status, 1) << c.options;
        // The third row has bit 12, Cp/Cv 1.3 and force 0 ahead of its fault, and each of them
        // would be worth a warning. Comparing the whole of standard error shows that none is
        // printed.
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(r.out, "") << c.options;
        EXPECT_EQ(after, expected) << c.options;
        // Must come after the comparison of the maps: operator[] adds an empty entry when the name
        // is absent, which would make them differ.
        EXPECT_EQ(after["debuglog.txt"].find("DEBUG LOG"), std::string::npos) << c.options;
    }
}

// A normalised value gives, file for file and byte for byte, the run of the value used; the
// warning on standard error is all it adds.
TEST(InputFaults, NormalisedValueRunsAsTheValueUsedAndOnlyWarns) {
    struct Case {
        const char* what;
        std::string options, answers;
        std::string options_used, answers_used;
        const char* warning;
    };
    auto opts = [](const char* bit, const char* hcr, const char* b, const char* vvso, const char* sweep) {
        return std::string(bit) + "\n" + hcr + "\n" + b + "\n1\n" + vvso + "\n" + sweep + "\n0\n";
    };
    // Each row pairs inputs that get normalised with the inputs that result. Menu answer 1 selects
    // the sweep, whose high end is held between 200 and 400 Hz: 1000 becomes 400 and 50 becomes
    // 200.
    const Case cases[] = {
        {"bit 11", opts("11", "1.4", "1", "0", "100"), "0\n50\n", opts("10", "1.4", "1", "0", "100"), "0\n50\n",
         "lfsim: warning: analysis_option.txt: value 1 (resolution bit) 11 is above 10; 10 is used\n"},
        {"Cp/Cv 1.3", opts("6", "1.3", "1", "0", "100"), "0\n50\n", opts("6", "1.4", "1", "0", "100"), "0\n50\n",
         "lfsim: warning: analysis_option.txt: value 2 (Cp/Cv) 1.3 is neither 1 (isothermal) nor 1.4 (adiabatic); 1.4 "
         "is used\n"},
        {"force 0", opts("6", "1.4", "0", "0", "100"), "0\n50\n", opts("6", "1.4", "1", "0", "100"), "0\n50\n",
         "lfsim: warning: analysis_option.txt: value 3 (force amplitude) 0 drives nothing; 1 is used\n"},
        {"vector-sum option 5", opts("6", "1.4", "1", "5", "100"), "0\n50\n", opts("6", "1.4", "1", "1", "100"),
         "0\n50\n",
         "lfsim: warning: analysis_option.txt: value 5 (vector-sum option) 5 is neither 0 nor 1; 1 is used\n"},
        {"sweep rate 0", opts("6", "1.4", "1", "0", "0"), "1\n300\n", opts("6", "1.4", "1", "0", "100"), "1\n300\n",
         "lfsim: warning: analysis_option.txt: value 6 (sweep rate) 0 gives a sweep without end; 100 is used\n"},
        {"sweep end 1000 Hz", opts("6", "1.4", "1", "0", "100"), "1\n1000\n", opts("6", "1.4", "1", "0", "100"),
         "1\n400\n", "lfsim: warning: frequency: the sweep's high end 1000 Hz is above 400 Hz; 400 Hz is used\n"},
        {"sweep end 50 Hz", opts("6", "1.4", "1", "0", "100"), "1\n50\n", opts("6", "1.4", "1", "0", "100"),
         "1\n200\n", "lfsim: warning: frequency: the sweep's high end 50 Hz is below 200 Hz; 200 Hz is used\n"},
    };
    for (const Case& c : cases) {
        RunResult normalised, used;
        auto files = folder_after(good_driver, c.options, c.answers, normalised);
        auto expected = folder_after(good_driver, c.options_used, c.answers_used, used);
        // Stops if the reference run fails, since two runs that fail alike could pass the file
        // comparisons below.
        ASSERT_EQ(used.exit_status, 0) << c.what << ": " << used.err;
        EXPECT_EQ(normalised.exit_status, 0) << c.what;
        // The new warning comes first, and the rest must equal what the reference run printed, so
        // no lines have to be filtered out here.
        EXPECT_EQ(normalised.err, c.warning + used.err) << c.what;
        EXPECT_EQ(normalised.out, used.out) << c.what;
        // Checked before the loop, because files[name] adds a missing name to the map. The loop
        // walks expected only, so a file too many would show just here.
        EXPECT_EQ(files.size(), expected.size()) << c.what;
        for (const auto& [name, text] : expected)
            EXPECT_TRUE(files[name] == text) << c.what << ": " << name << " differs";
    }
}

// Runs the same inputs but for the cases file, and returns every file the run left.
std::vector<std::pair<std::string, std::string>> outputs_of(const std::string& cases, const std::string& answers,
                                                            RunResult& result) {
    ScratchFolder folder;
    folder.write("driver_parameters.txt", good_driver);
    folder.write("analysis_option.txt", good_options);
    folder.write("cases.txt", cases);
    result = folder.run(answers);
    std::vector<std::pair<std::string, std::string>> files;
    // Each output name gets an entry, with a marker text for a file that was not made, so two
    // results have equal length and can be compared index by index.
    for (const std::string& output : output_names)
        files.emplace_back(output, folder.exists(output) ? folder.read(output) : "<absent>");
    return files;
}

TEST(InputFaults, CasesCompletedBeforeAFaultStayIntact) {
    // Stops just before the end mark of record 2. With 0 added the run ends there; with 1 added it
    // goes on to record 3, whose sixth field is x. The two good records differ in that end mark
    // alone.
    const std::string completed = "1 0 10 1\n2 1 10 2 5 5 50 50 ";
    RunResult clean, faulty;
    auto expected = outputs_of(completed + "0\n", "0\n50\n", clean);
    auto after_fault = outputs_of(completed + "1\n3 1 10 2 5 x 50 50 0\n", "0\n50\n", faulty);
    ASSERT_EQ(clean.exit_status, 0) << clean.err;
    EXPECT_EQ(faulty.exit_status, 1);
    EXPECT_EQ(without_lines(faulty.err, {sampling_warning, unstable_step_warning}),
              "lfsim: cases.txt: record 3 (case 3): field 6 (area of duct mass 2) is not a number (found \"x\") "
              "(record 2 ended at line 2 with end mark 1; if its end mark is missing, 1 is the label of this "
              "record)\n");
    EXPECT_EQ(faulty.out, clean.out);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(after_fault[i].second == expected[i].second) << expected[i].first << " differs";
    // The sequence case did complete: 391 levels after the two labels.
    const std::string& table = expected[7].second;
    // The sum is 783 commas. It catches a sequence cut short in both runs alike, which the
    // comparison above would let pass.
    EXPECT_EQ(std::count(table.begin(), table.end(), ','), 391 + 2 + 390);
}

// Records after one with end mark 0 are only counted: the run, file for file, is that of the
// first record alone, and the warning is all it adds.
TEST(InputFaults, RecordsAfterEndMarkZeroAreWarnedAndChangeNoFile) {
    RunResult alone, followed;
    auto expected = outputs_of("1 0 10 0\n", "0\n50\n", alone);
    // Record 2 has end mark 1 and record 3 end mark 0; both lie behind the first end mark 0, so
    // the message counts two records and names cases 2 and 3.
    auto files = outputs_of("1 0 10 0\n2 1 10 2 5 5 50 50 1\n3 0 12 0\n", "0\n50\n", followed);
    ASSERT_EQ(alone.exit_status, 0) << alone.err;
    EXPECT_EQ(followed.exit_status, 0);
    // The single record may give warnings of its own, so these are expected unchanged after the
    // new one.
    EXPECT_EQ(followed.err, "lfsim: warning: cases.txt: record 1 (case 1) has end mark 0, so the run ends with it; "
                            "the 2 records after it (cases 2, 3) are ignored; give record 1 a non-zero end mark to "
                            "run them\n" + alone.err);
    EXPECT_EQ(followed.out, alone.out);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(files[i].second == expected[i].second) << expected[i].first << " differs";
}

TEST(InputFaults, ShortSpanLetsLaterCasesRunAndFailsTheRun) {
    RunResult r;
    // At 0.5 Hz the first case is too short for a spectrum, as in the table of faults. Its end
    // mark 1 still lets case 2 run, and the exit status must be 1 even though that later case
    // succeeds.
    auto files = outputs_of("1 0 10 1\n2 0 12 0\n", "0\n0.5\n", r);
    r.err = without_lines(r.err, {sampling_warning, unstable_step_warning});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("choose a frequency of 1 Hz or more"), std::string::npos) << r.err;
    EXPECT_EQ(files[9].second, "frequency[Hz],SPL,phase,Pa,Re,Im\n") << "no rows of undefined frequency";
    // The one time step of the 0.5 Hz case is in its history; the second case ran as a sequence.
    EXPECT_EQ(std::count(files[0].second.begin(), files[0].second.end(), '\n'), 2);
    const std::string& sequence = files[6].second;
    EXPECT_EQ(sequence.rfind("case,2\nfrequency[Hz],SPL,phase,Pa,Re,Im\n10.000000,", 0), 0u);
    // Two heading lines and 391 rows make a full sequence of 393 lines, so the failure of case 1
    // cost case 2 nothing.
    EXPECT_EQ(std::count(sequence.begin(), sequence.end(), '\n'), 2 + 391);
    EXPECT_NE(r.out.find("PROCESSING ABOVE CASE\t2"), std::string::npos);
}

}  // namespace
}  // namespace lfsim::test
