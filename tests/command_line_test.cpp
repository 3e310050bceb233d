// The command line: what each form asks for, and what the binary does with it.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/command_line.hpp"
#include "e2e_support.hpp"
#include "io/nearest_name.hpp"

namespace lfsim {
namespace {

namespace fs = std::filesystem;

struct Form {
    std::vector<std::string> args;
    Command command;
    std::string directory;
    bool quiet = false;
    bool stored_step = false;
};

void PrintTo(const Form& f, std::ostream* os) {
    *os << "lfsim";
    for (const auto& a : f.args) *os << " " << a;
}

class CommandLineForm : public ::testing::TestWithParam<Form> {};

TEST_P(CommandLineForm, IsUnderstood) {
    const Form& f = GetParam();
    ParseResult r = parse_command_line(f.args);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.line.command, f.command);
    EXPECT_EQ(r.line.directory, f.directory);
    EXPECT_EQ(r.line.quiet, f.quiet);
    EXPECT_EQ(r.line.stored_step, f.stored_step);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, CommandLineForm,
    ::testing::Values(Form{{}, Command::run, "."}, Form{{"-C", "a"}, Command::run, "a"},
                      Form{{"-Ca"}, Command::run, "a"}, Form{{"--directory=a"}, Command::run, "a"},
                      Form{{"--directory", "a", "-C", "b"}, Command::run, "a/b"},  // as make -C
                      Form{{"-C", "a", "-C", "/abs"}, Command::run, "/abs"},
                      Form{{"-q", "--exact-step"}, Command::run, ".", true, false},  // the default
                      Form{{"--stored-step"}, Command::run, ".", false, true},
                      Form{{"--quiet"}, Command::run, ".", true},
                      Form{{"plot"}, Command::plot, "."}, Form{{"plot", "run1"}, Command::plot, "run1"},
                      Form{{"-C", "a", "plot", "b"}, Command::plot, "a/b"},
                      Form{{"plot", "b", "-C", "a"}, Command::plot, "a/b"},
                      Form{{"-C", "a", "steady", "/x"}, Command::steady, "/x"},
                      Form{{"--help"}, Command::help, "."}, Form{{"-V"}, Command::version, "."}));

TEST(CommandLine, UsageErrorsSayWhatWasNotUnderstood) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    for (const Case& c : {Case{{"--frobnicate"}, "unknown option '--frobnicate'"},
                          Case{{"-x"}, "unknown option '-x'"},
                          Case{{"-C"}, "option '-C' needs a folder"},
                          Case{{"-C", ""}, "the folder name is empty"},
                          Case{{"plot", "a", "b"}, "unexpected argument 'b'"},
                          Case{{"stedy"}, "unknown command 'stedy'; did you mean 'steady'?"},
                          Case{{"-C", "a", "plto"}, "unknown command 'plto'; did you mean 'plot'?"},
                          Case{{"run"},
                               "unknown command 'run'; the commands are plot, steady, response, convert, driver, drivers, duct, optimise, simulate, new, box, distortion, compression, maxspl, sweep, page and serve, and a run takes no argument: "
                               "name its folder with -C DIR"},
                          Case{{"--stored-stpe"}, "unknown option '--stored-stpe'; did you mean '--stored-step'?"},
                          Case{{"--quite=1"}, "unknown option '--quite=1'; did you mean '--quiet'?"},
                          Case{{"--exact-step", "--stored-step"},
                               "options '--stored-step' and '--exact-step' contradict each other; the exact step is "
                               "the default, so give '--stored-step' alone to step as lfsim 0.1 did"}}) {
        EXPECT_EQ(parse_command_line(c.args).error, c.error) << c.args[0];
    }
}

TEST(CommandLine, NearestWordIsASlipOfALetterOrTwo) {
    const std::vector<std::string_view> words{"plot", "steady"};
    struct Case {
        const char* typed;
        const char* nearest;
    };
    for (const Case& c : {Case{"stedy", "steady"}, Case{"steady", "steady"}, Case{"staedy", "steady"},
                          Case{"sready", "steady"}, Case{"stdy", "steady"}, Case{"plto", "plot"}, Case{"plots", "plot"},
                          Case{"lpot", "plot"}, Case{"ptol", ""},  // two slips in four letters
                          Case{"STEADY", ""}, Case{"", ""}, Case{"x", ""}, Case{"slot", "plot"}}) {
        EXPECT_EQ(nearest_slip(c.typed, words), c.nearest) << c.typed;
    }
    EXPECT_EQ(nearest_slip("steady", {}), "");
}

TEST(CommandLine, UnknownOptionOrCommandExitsWithStatusTwoAndAHint) {
    test::ScratchFolder folder;
    test::RunResult r = folder.run("", {"--frobnicate"});
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_EQ(r.err, "lfsim: unknown option '--frobnicate'\nTry 'lfsim --help' for more information.\n");
    EXPECT_EQ(r.out, "");
    r = folder.run("", {"stedy"});
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_EQ(r.err, "lfsim: unknown command 'stedy'; did you mean 'steady'?\nTry 'lfsim --help' for more information.\n");
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(folder.files().empty());
}

TEST(CommandLine, MissingFolderIsAnErrorNamingItAndCreatesNothing) {
    test::ScratchFolder folder;
    test::RunResult r = folder.run("0\n60\n", {"-C", "nowhere"});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, "lfsim: nowhere: cannot work in this folder: No such file or directory\n");
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(folder.files().empty());
    EXPECT_FALSE(fs::exists(folder.path() / "nowhere"));

    folder.write("plain", "");
    r = folder.run("", {"-C", "plain"});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, "lfsim: plain: is not a folder\n");
}

TEST(CommandLine, AFolderWithoutInputsIsNamedWithTheThreeFilesItMustHold) {
    test::ScratchFolder folder;
    fs::create_directories(folder.path() / "enclosure");
    const std::string none =
        " holds none of the three input files driver_parameters.txt, analysis_option.txt and cases.txt: run lfsim "
        "in the folder that holds them, or name it with -C DIR\n";
    // As given with -C, and the working folder by its full path; the same for steady.
    test::RunResult r = folder.run("0\n60\n", {"-C", "enclosure"});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err,
              "lfsim: driver_parameters.txt: cannot open: No such file or directory; the folder enclosure" + none);
    EXPECT_EQ(r.out, "");
    r = folder.run("", {"steady"});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, "lfsim: driver_parameters.txt: cannot open: No such file or directory; the folder " +
                         fs::canonical(folder.path()).string() + none);
    EXPECT_TRUE(folder.files().empty());
    EXPECT_TRUE(fs::is_empty(folder.path() / "enclosure"));
}

TEST(CommandLine, RunInAnotherFolderWritesThereExactlyAsARunInIt) {
    // The recorded run, started from the folder above its own.
    fs::path golden = test::source_dir() / "tests" / "golden" / "sine-50hz-one-subchamber";
    test::ScratchFolder folder;
    fs::create_directories(folder.path() / "enclosure");
    for (const char* input : {"driver_parameters.txt", "analysis_option.txt", "cases.txt"})
        fs::copy_file(golden / input, folder.path() / "enclosure" / input);
    test::RunResult r = folder.run(test::read_file(golden / "stdin"), {"-C", "enclosure", "--quiet"});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, test::read_file(golden / "expected" / "stdout.txt"));
    for (const auto& e : fs::directory_iterator(golden / "expected")) {
        if (e.path().filename() == "stdout.txt") continue;
        EXPECT_TRUE(test::read_file(folder.path() / "enclosure" / e.path().filename()) == test::read_file(e.path()))
            << e.path().filename();
    }
    EXPECT_TRUE(folder.files().empty());  // nothing in the folder it was started from
}

TEST(CommandLine, ResponseTakesAFolderAndItsFrequencyRange) {
    ParseResult r = parse_command_line({"-C", "a", "response", "b", "--from", "20", "--to=200.5", "--per-octave", "12"});
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.line.command, Command::response);
    EXPECT_EQ(r.line.directory, "a/b");
    EXPECT_EQ(r.line.response.from_hz, 20);
    EXPECT_EQ(r.line.response.to_hz, 200.5);
    EXPECT_EQ(r.line.response.per_octave, 12);
    r = parse_command_line({"--per-octave=3", "response"});  // options stand anywhere
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.line.response.per_octave, 3);
    r = parse_command_line({"response"});
    EXPECT_EQ(r.line.response.from_hz, 10);
    EXPECT_EQ(r.line.response.to_hz, 400);
    EXPECT_EQ(r.line.response.per_octave, 48);
}

TEST(CommandLine, ResponseRangeErrorsSayWhatWorks) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    for (const Case& c :
         {Case{{"response", "--from"}, "option '--from' needs a frequency in Hz"},
          Case{{"response", "--per-octave"}, "option '--per-octave' needs a number of points per octave"},
          Case{{"response", "--from", "abc"},
               "option '--from' needs a frequency above 0 in Hz, found 'abc' (for example --from 10)"},
          Case{{"response", "--to=-5"}, "option '--to' needs a frequency above 0 in Hz, found '-5' (for example --to 400)"},
          Case{{"response", "--to", "inf"},
               "option '--to' needs a frequency above 0 in Hz, found 'inf' (for example --to 400)"},
          Case{{"response", "--per-octave", "0"},
               "option '--per-octave' needs a whole number from 1 to 10000, found '0' (for example --per-octave 48)"},
          Case{{"response", "--per-octave", "4.5"},
               "option '--per-octave' needs a whole number from 1 to 10000, found '4.5' (for example --per-octave 48)"},
          Case{{"response", "--from", "500"}, "--to 400 Hz is below --from 500 Hz; give a range that rises"},
          Case{{"response", "--from", "1e-30", "--per-octave", "10000"},
               "--from 1e-30 to 400 Hz at 10000 per octave gives 1.08302e+06 frequencies; at most 1000000 fit: take "
               "fewer per octave or a narrower range"},
          Case{{"steady", "--from", "20"}, "option '--from' belongs to the response command: lfsim response --from ..."},
          Case{{"--per-octave=3"}, "option '--per-octave' belongs to the response command: lfsim response --per-octave ..."}}) {
        EXPECT_EQ(parse_command_line(c.args).error, c.error) << c.args.back();
    }
}

}  // namespace
}  // namespace lfsim
