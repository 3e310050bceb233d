// Huge or hostile input, end to end on the built binary: every case ends in bounded time and
// memory with a clear message (or, where the input is merely large, with a normal run).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "bounded_run.hpp"

namespace lfsim::test {
namespace {

namespace fs = std::filesystem;

// Gives the binary inputs of extreme size or kind, such as megabyte tokens, pseudo-random bytes,
// and directories or pipes in place of files, and checks how the run ends. Each row of a table
// pairs a change to a folder with a way to launch. One parameterised test writes the valid inputs,
// applies the change, and checks time, exit status, message, memory and leftover files. A separate
// test compares two whole runs, one of them with standard output closed.
const std::string driver = "20\n8\n40\n5\n";
const std::string options = "3\n1.4\n1\n1\n0\n100\n0\n";  // bit 3: a short run
// Nine fields: label 1, one sub-chamber, volumes 20 and 8, duct areas 12 and 12, duct lengths 80
// and 120, end mark 0.
const std::string record = "1\t1\t20\t8\t12\t12\t80\t120\t0\n";
const std::string answers = "0\n50\n";
constexpr size_t one_megabyte = 1000 * 1000;
// No input here justifies more: the files are read whole, but they are small or refused.
constexpr long most_kib = 256 * 1024;

std::string garbage(size_t size) {
    // Every byte value, NUL and line breaks included, in a fixed pseudo-random order.
    std::string g(size, '\0');
    unsigned state = 12345;
    for (char& c : g) {
        // Unsigned arithmetic wraps by definition, so the overflow is well defined. The next line
        // takes the byte from bit 16 up, because the low bits of such a generator repeat quickly.
        // With a 32-bit unsigned the first state is 3554416254, which gives byte 220.
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 16);
    }
    return g;
}

// count must be at least 1, since count - 1 is unsigned and would wrap. digits(4, '1', '0') gives
// "1000".
std::string digits(size_t count, char first, char rest) { return first + std::string(count - 1, rest); }

struct Hostile {
    const char* name;
    // A row whose fault lies in the launch passes write_inputs here, which just writes the same
    // files again.
    std::function<void(const ScratchFolder&)> prepare;  // after the valid inputs are written
    Launch launch;
    int exit_status;
    std::string message;  // standard error, exactly ("" for none)
    bool message_is_prefix = false;  // garbage is quoted shortened: the message begins so, on one line
};

// GoogleTest finds this function by argument lookup and prints the short name; otherwise it would
// dump bytes of the object.
void PrintTo(const Hostile& h, std::ostream* os) { *os << h.name; }

void write_inputs(const ScratchFolder& f) {
    f.write("driver_parameters.txt", driver);
    f.write("analysis_option.txt", options);
    f.write("cases.txt", record);
}

Launch console(const std::string& text) {
    Launch l;
    l.in_text = text;
    return l;
}

Launch stream(Stream in, Stream out = Stream::text) {
    Launch l;
    l.in = in;
    l.out = out;
    return l;
}

const std::string long_letters(one_megabyte, 'x');
// The expected messages quote the first 40 characters of a long token, then three dots.
const std::string shortened_letters = std::string(40, 'x') + "...";

// Length alone is no error: "50." with 9997 zeros is 10000 characters and still means 50, so that
// row exits with 0, while a 5 followed by 9999 zeros lies beyond the range of a double.
std::vector<Hostile> hostile_inputs() {
    return {
        {"record_split_by_a_megabyte_of_blanks",
         [](const ScratchFolder& f) {
             // The blanks take the place of the tab before the end mark, so the record keeps its
             // nine fields and the run must succeed.
             f.write("cases.txt", "1\t1\t20\t8\t12\t12\t80\t120" + std::string(one_megabyte, ' ') + "0\n");
         },
         console(answers), 0, ""},
        {"megabyte_token_in_the_case_file",
         [](const ScratchFolder& f) { f.write("cases.txt", "1\t1\t" + long_letters + "\n"); }, console(answers), 1,
         "lfsim: cases.txt: record 1 (case 1): field 3 (volume of chamber 0) is not a number (found \"" +
             shortened_letters + "\")\n"},
        {"megabyte_number_in_the_driver_file",
         [](const ScratchFolder& f) { f.write("driver_parameters.txt", std::string(one_megabyte, '7') + "\n8 40 5\n"); },
         console(answers), 1,
         "lfsim: driver_parameters.txt: value 1 (moving mass) is out of range (found \"" + std::string(40, '7') +
             "...\")\n"},
        {"megabyte_of_blanks_before_the_console_answer", write_inputs,
         console(std::string(one_megabyte, ' ') + "0\n50\n"), 0, ""},
        {"megabyte_console_line", write_inputs, console(long_letters + "\n"), 1,
         "lfsim: choice: the answer is not a whole number (found \"" + shortened_letters + "\"); answer 0, 1, 2 or 3\n"},
        {"binary_driver_file", [](const ScratchFolder& f) { f.write("driver_parameters.txt", garbage(65536)); },
         console(answers), 1,
         "lfsim: driver_parameters.txt: value 1 (moving mass) is not a number (found \"", true},
        {"binary_case_file", [](const ScratchFolder& f) { f.write("cases.txt", garbage(65536)); }, console(answers), 1,
         "lfsim: cases.txt: record 1: field 1 (case label) is not a whole number (found \"", true},
        {"binary_console", write_inputs, console(garbage(65536)), 1,
         "lfsim: choice: the answer is not a whole number (found \"", true},
        {"ten_thousand_digit_driver_value",
         [](const ScratchFolder& f) { f.write("driver_parameters.txt", digits(10000, '1', '0') + "\n8\n40\n5\n"); },
         console(answers), 1,
         "lfsim: driver_parameters.txt: value 1 (moving mass) is out of range (found \"1" + std::string(39, '0') +
             "...\")\n"},
        {"ten_thousand_digit_case_label",
         [](const ScratchFolder& f) { f.write("cases.txt", digits(10000, '9', '9') + "\t0\t20\t0\n"); },
         console(answers), 1,
         "lfsim: cases.txt: record 1: field 1 (case label) is out of range (found \"" + std::string(40, '9') +
             "...\")\n"},
        {"ten_thousand_digit_frequency_that_fits", write_inputs,
         console("0\n50." + std::string(9997, '0') + "\n"), 0, ""},
        {"ten_thousand_digit_frequency_out_of_range", write_inputs, console("0\n" + digits(10000, '5', '0') + "\n"),
         1, "lfsim: frequency: the answer is out of range (found \"5" + std::string(39, '0') + "...\")\n"},
        {"ten_thousand_digit_menu_answer", write_inputs, console(digits(10000, '1', '0') + "\n"), 1,
         "lfsim: choice: the answer is out of range (found \"1" + std::string(39, '0') +
             "...\"); answer 0, 1, 2 or 3\n"},
        {"input_file_is_a_directory",
         [](const ScratchFolder& f) {
             write_inputs(f);
             // The file must go first: a directory cannot be created under a name in use.
             fs::remove(f.path() / "analysis_option.txt");
             fs::create_directory(f.path() / "analysis_option.txt");
         },
         console(answers), 1, "lfsim: analysis_option.txt: is a directory, not a file\n"},
        {"output_file_is_a_directory",
         [](const ScratchFolder& f) { fs::create_directory(f.path() / "v_vectors.csv"); }, console(answers), 1,
         "lfsim: v_vectors.csv: cannot create: Is a directory\n"},
        {"time_series_file_is_a_directory", [](const ScratchFolder& f) { fs::create_directory(f.path() / "dftv.txt"); },
         console(answers), 1, "lfsim: dftv.txt: cannot create: Is a directory\n"},
        {"input_file_is_a_pipe_with_no_writer",
         [](const ScratchFolder& f) {
             fs::remove(f.path() / "cases.txt");
             // Opening a pipe for reading normally waits for a writer, so a plain open would hang
             // until the deadline. ASSERT_EQ in a lambda leaves only the lambda; the test body
             // goes on.
             ASSERT_EQ(::mkfifo((f.path() / "cases.txt").c_str(), 0600), 0);
         },
         console(answers), 1, "lfsim: cases.txt: is not a regular file\n"},
        {"output_file_is_a_pipe_with_no_reader",
         [](const ScratchFolder& f) { ASSERT_EQ(::mkfifo((f.path() / "x_vectors.csv").c_str(), 0600), 0); },
         console(answers), 1, "lfsim: x_vectors.csv: cannot create: it is a named pipe that nobody reads\n"},
        {"standard_input_closed", write_inputs, stream(Stream::closed), 1,
         "lfsim: choice: no answer was given; answer 0, 1, 2 or 3\n"},
        {"standard_input_is_dev_null", write_inputs, stream(Stream::dev_null), 1,
         "lfsim: choice: no answer was given; answer 0, 1, 2 or 3\n"},
    };
}

class HostileInput : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileInput, EndsBrieflyWithAClearMessage) {
    const Hostile& h = GetParam();
    ScratchFolder folder;
    write_inputs(folder);
    h.prepare(folder);
    BoundedRun r = run_bounded(folder, h.launch);
    // Fatal, because the status and output of a killed run say nothing about how the program ends
    // by itself.
    ASSERT_FALSE(r.killed_at_deadline) << "the run did not end";
    EXPECT_EQ(r.exit_status, h.exit_status) << visible(r.err);
    if (h.message_is_prefix) {
        EXPECT_EQ(visible(r.err.substr(0, h.message.size())), visible(h.message));
        // The first line break must also be the last character, which makes the message one line.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << visible(r.err);
        // Both bounds matter for bytes of 0x80 or more: where char is signed they are negative and
        // fail the first, where it is unsigned they fail the second.
        for (char c : r.err.substr(0, r.err.size() - 1))
            EXPECT_TRUE(c >= 0x20 && c < 0x7f) << "unprintable character in " << visible(r.err);
    } else {
        EXPECT_EQ(visible(r.err), visible(h.message));
    }
    EXPECT_LT(r.peak_kib, most_kib);
    // A run that ends before its first case has results leaves the folder as it was, with no
    // temporary file behind.
    EXPECT_EQ(folder.exists("case_out.csv"), h.exit_status == 0);
    for (const auto& e : fs::directory_iterator(folder.path()))
        EXPECT_EQ(e.path().filename().string().find(".lfsim-"), std::string::npos) << e.path();
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique, so
// the row names must keep to that.
INSTANTIATE_TEST_SUITE_P(Table, HostileInput, ::testing::ValuesIn(hostile_inputs()),
                         [](const auto& info) { return std::string(info.param.name); });

// With standard output closed, the console text must not land in the first result file that
// takes its descriptor: the results equal those of a normal run, and the lost console is an error.
TEST(HostileInput, ClosedStandardOutputLeavesTheResultsIntact) {
    ScratchFolder normal, closed;
    write_inputs(normal);
    write_inputs(closed);
    BoundedRun expected = run_bounded(normal, console(answers));
    // The reference must be a good run, or equal files would prove nothing.
    ASSERT_EQ(expected.exit_status, 0) << expected.err;
    Launch l = console(answers);
    l.out = Stream::closed;
    BoundedRun r = run_bounded(closed, l);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, "lfsim: standard output: write failed: Bad file descriptor\n");
    // The names come from the normal run, so each result it made must have the same bytes in the
    // other folder. The inputs are passed over, as the test wrote them itself.
    for (const std::string& name : normal.files()) {
        bool input = name == "driver_parameters.txt" || name == "analysis_option.txt" || name == "cases.txt";
        EXPECT_TRUE(input || closed.read(name) == normal.read(name)) << name << " differs";
    }
}

}  // namespace
}  // namespace lfsim::test
