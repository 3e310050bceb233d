// A driver's large-signal table and thermal table, and a duct's loss_k, in design files: what
// they give, the series held at the ends of their range, and every error naming its key.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <vector>
#include <string>

#include "design/design_file.hpp"
#include "design_texts.hpp"
#include "e2e_support.hpp"

namespace lfsim {
namespace {

const std::string driver =
    "[driver]\n"             // 1
    "mass = 25.0\n"          // 2
    "radius = 8.3\n"         // 3
    "fs = 32.0\n"            // 4
    "qms = 5.0\n"            // 5
    "re = 6.0\n"             // 6
    "bl = 9.5\n"             // 7
    "le = 0.8\n"             // 8
    "back = \"box\"\n"       // 9
    "front = \"outside\"\n"  // 10
    "\n";                    // 11
const std::string network =
    "[[chamber]]\n"
    "name = \"box\"\n"
    "volume = 35.0\n"
    "[[duct]]\n"
    "name = \"port\"\n"
    "from = \"box\"\n"
    "to = \"outside\"\n"
    "area = 40.0\n"
    "length = 220.0\n";
const std::string large_signal =
    "[driver.large_signal]\n"  // 12
    "bl1 = -0.2\n"             // 13
    "bl2 = -0.09\n"            // 14
    "bl_from = -8.0\n"         // 15
    "bl_to = 8.0\n"            // 16
    "kms1 = 0.05\n"            // 17
    "kms2 = 0.02\n"            // 18
    "kms_from = -7.0\n"        // 19
    "kms_to = 9.0\n"           // 20
    "le1 = -0.04\n"            // 21
    "le_from = -6.0\n"         // 22
    "le_to = 6.0\n";           // 23
const std::string thermal =
    "[driver.thermal]\n"
    "rtv = 2.5\n"
    "ctv = 5.0\n"
    "rtm = 1.5\n"
    "ctm = 400.0\n";

// Gives the failure as one string, subject first, or an empty string when the text reads without
// error. A case that expects an error therefore fails if the reader accepts its text.
std::string error_of(const std::string& text) {
    Design d;
    Status s = read_design(text, "big.toml", d);
    return s.ok() ? "" : s.failure().subject + ": " + s.failure().what;
}

// Replaces only the first occurrence, in a copy, so the shared texts stay as they are. If the
// wanted text is absent, the running test is marked as failed and the text comes back unchanged;
// otherwise a changed example could leave a case testing nothing.
std::string with(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(LargeSignal, SeriesStartFromTheSmallSignalValuesAndHoldBeyondTheirRange) {
    Design d;
    ASSERT_TRUE(read_design(driver + large_signal + thermal + network, "big.toml", d).ok());
    const LargeSignal& ls = d.drivers[0].large_signal;
    // The series are dereferenced below, so a missing one has to stop the test here.
    ASSERT_TRUE(ls.bl && ls.kms && ls.le);
    EXPECT_EQ(ls.bl->c[0], 9.5);
    // The terms at 2 mm are -0.2*2 = -0.4 and -0.09*2^2 = -0.36, which gives 8.74.
    EXPECT_EQ(ls.bl->value(2), 9.5 - 0.4 - 0.36);
    // The derivative is bl1 + 2*bl2*x, here -0.2 - 0.36 = -0.56.
    EXPECT_EQ(ls.bl->slope(2), -0.2 - 2 * 0.09 * 2);
    // Evaluated at 11 mm itself, the polynomial would give 9.5 - 2.2 - 10.89 = -3.59, a negative
    // force factor; the held value is 9.5 - 1.6 - 5.76 = 2.14.
    EXPECT_EQ(ls.bl->value(11), ls.bl->value(8));  // held at the end of the fit
    // A held value is constant, so its slope has to be 0 outside the range, below it as well as
    // above.
    EXPECT_EQ(ls.bl->slope(-9), 0);
    // Kms0 = (2*pi*fs)^2*Mms in N/mm, from the driver's fs and mass.
    const double ws = 2 * pi * 32.0;
    // The 25 g of the file are 0.025 kg, so the stiffness is about 1010.6 N/m; dividing by 1000
    // gives about 1.0106 N/mm.
    EXPECT_NEAR(ls.kms->c[0], ws * ws * 0.025 / 1000, 1e-12);
    EXPECT_EQ(ls.kms->from, -7.0);
    EXPECT_EQ(ls.kms->to, 9.0);
    EXPECT_EQ(ls.le->c[0], 0.8);
    ASSERT_TRUE(d.drivers[0].thermal);
    EXPECT_EQ(d.drivers[0].thermal->rtv, 2.5);
    // The thermal text sets neither alpha nor t0, so these two are the reader's defaults.
    EXPECT_EQ(d.drivers[0].thermal->alpha, 0.00393);
    EXPECT_EQ(d.drivers[0].thermal->t0, 20);
    EXPECT_EQ(d.ducts[0].loss_k, 0);
    const LargeSignalTerms terms = large_signal_terms(d);
    ASSERT_EQ(terms.drivers.size(), 1u);
    EXPECT_TRUE(terms.drivers[0].series.bl && terms.drivers[0].series.kms && terms.drivers[0].series.le);
    EXPECT_TRUE(terms.drivers[0].thermal);
    EXPECT_TRUE(terms.ducts.empty());
}

// Bl from qes and the driver's mechanics when the file gives no bl.
TEST(LargeSignal, ForceFactorAtRestComesFromQesWithoutBl) {
    Design d;
    ASSERT_TRUE(read_design(with(driver, "bl = 9.5", "qes = 0.4") + large_signal + network, "big.toml", d).ok());
    // Bl = sqrt(2*pi*fs*Mms*Re/Qes), here the square root of about 75.4, or 8.68.
    EXPECT_NEAR(d.drivers[0].large_signal.bl->c[0], std::sqrt(2 * pi * 32.0 * 0.025 * 6.0 / 0.4), 1e-12);
}

// Under [[driver]], each driver's own tables follow it.
TEST(LargeSignal, EachOfSeveralDriversHasItsOwnTables) {
    // A [driver.…] table belongs to the [[driver]] above it, so the order of the pieces decides
    // the owner: the thermal table comes before driver b and goes to a, the large-signal table
    // comes after b and goes to b.
    const std::string two = with(driver, "[driver]", "[[driver]]\nname = \"a\"") + "[driver.thermal]\nrtv = 3\nctv = 6\nrtm = 1\nctm = 300\n" +
                            with(with(driver, "[driver]", "[[driver]]\nname = \"b\""), "back = \"box\"", "back = \"box\"") +
                            large_signal + network;
    Design d;
    Status s = read_design(two, "big.toml", d);
    ASSERT_TRUE(s.ok()) << s.failure().what;
    ASSERT_EQ(d.drivers.size(), 2u);
    EXPECT_FALSE(d.drivers[0].large_signal.any());
    ASSERT_TRUE(d.drivers[0].thermal);
    EXPECT_EQ(d.drivers[0].thermal->rtv, 3);
    EXPECT_TRUE(d.drivers[1].large_signal.bl);
    EXPECT_FALSE(d.drivers[1].thermal);
}

// Only the terms that change anything reach the time step: a series given with zero terms is
// the linear driver, a duct's loss_k counts above 0.
TEST(LargeSignal, OnlyTermsThatChangeAnythingReachTheStep) {
    Design d;
    ASSERT_TRUE(read_design(driver + network, "big.toml", d).ok());
    EXPECT_FALSE(large_signal_terms(d).any());
    const std::string zeros = "[driver.large_signal]\nbl1 = 0.0\nbl_from = -8.0\nbl_to = 8.0\nkms2 = 0.0\n"
                              "kms_from = -8.0\nkms_to = 8.0\n";
    ASSERT_TRUE(read_design(driver + zeros + network + "loss_k = 0\n", "big.toml", d).ok());
    // The design keeps a series whose terms are all 0; it is large_signal_terms that leaves it
    // out. The earlier read gave this driver no table, so the check also shows that reading into a
    // used Design replaces its driver.
    EXPECT_TRUE(d.drivers[0].large_signal.bl);
    EXPECT_FALSE(large_signal_terms(d).any());
    // With only kms2 and loss_k above 0, each series is judged by itself: the zero bl series stays
    // out although the same driver's kms series goes through.
    ASSERT_TRUE(read_design(driver + with(zeros, "kms2 = 0.0", "kms2 = 0.01") + network + "loss_k = 1.5\n", "big.toml", d).ok());
    const LargeSignalTerms terms = large_signal_terms(d);
    ASSERT_EQ(terms.drivers.size(), 1u);
    EXPECT_FALSE(terms.drivers[0].series.bl);
    EXPECT_TRUE(terms.drivers[0].series.kms);
    ASSERT_EQ(terms.ducts.size(), 1u);
    EXPECT_EQ(terms.ducts[0].mass, 1);
    EXPECT_EQ(terms.ducts[0].k, 1.5);
    // The file's 40 cm^2 arrive as 40e-4 m^2.
    EXPECT_NEAR(terms.ducts[0].area, 40e-4, 1e-15);
}


// The rows of a table: its columns by name, each a vector of its values.
std::map<std::string, std::vector<double>> columns_of(const std::string& csv) {
    std::istringstream in(csv);
    std::string line, cell;
    std::getline(in, line);
    std::vector<std::string> names;
    for (std::istringstream head(line); std::getline(head, cell, ',');) names.push_back(cell);
    std::map<std::string, std::vector<double>> out;
    while (std::getline(in, line)) {
        std::istringstream row(line);
        for (size_t k = 0; std::getline(row, cell, ','); ++k) out[names[k]].push_back(std::stod(cell));
    }
    return out;
}

// The README's example driver: it reads, its series stay positive over their fits, and simulate
// steps it with the coil's temperature among its columns.
TEST(LargeSignal, ReadmeExampleReadsAndSimulates) {
    const std::string text = large_signal_example();
    Design d;
    Status s = read_design(text, "woofer.toml", d);
    ASSERT_TRUE(s.ok()) << s.failure().what;
    const LargeSignal& ls = d.drivers[0].large_signal;
    ASSERT_TRUE(ls.bl && ls.kms && ls.le);
    EXPECT_NEAR(ls.bl->value(8) / ls.bl->value(0), 0.378, 0.001);  // Bl down to about 38 % at +8 mm
    EXPECT_EQ(d.ducts[0].loss_k, 1.2);
    test::ScratchFolder folder;
    folder.write("woofer.toml", text);
    const test::RunResult r = folder.run("", {"simulate", "woofer.toml"});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string table = folder.read("simulate_woofer.csv");
    // The whole header is compared, so a column added, renamed or moved fails here.
    EXPECT_EQ(table.substr(0, table.find('\n')),
              "time_s,voltage_v,current_a,excursion_mm,port_velocity_m_s,pressure_pa,coil_temperature_c");
    // The leading line break ties the match to the start of a row, and the closing comma to the
    // full column name.
    EXPECT_NE(folder.read("simulate_summary.csv").find("\nwoofer,coil_temperature_c,"), std::string::npos);
}

// A run long against the coil's and the magnet's time constants (here 0.09 s and 0.41 s) ends
// with the coil P*(Rtv + Rtm) above the ambient, P the mean power into the coil's resistance at
// its temperature, i^2*re*(1 + alpha*(T - t0)), as the table's current and temperature give it
// over the last second.
TEST(LargeSignal, SimulatedCoilSettlesAtTheStagesSteadyRise) {
    // The steady rise depends on the two resistances and not on the heat capacities, so shrinking
    // ctv and ctm only shortens the wait. The 4 s before the measured second are about ten times
    // the slower time constant.
    const std::string text = with(with(large_signal_example(), "ctv = 5.0", "ctv = 0.05"), "ctm = 400.0", "ctm = 0.2");
    test::ScratchFolder folder;
    folder.write("woofer.toml", text);
    const test::RunResult r = folder.run("", {"simulate", "woofer.toml", "--signal", "sine", "--frequency", "100",
                                              "--voltage", "10", "--length", "5", "--rate", "8000"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    const auto table = columns_of(folder.read("simulate_woofer.csv"));
    const std::vector<double>& i = table.at("current_a");
    const std::vector<double>& T = table.at("coil_temperature_c");
    // 5 s at 8000 samples a second. The loop below counts back 8000 rows from the end, which needs
    // at least that many.
    ASSERT_EQ(T.size(), 40000u);
    double power = 0, mean_T = 0;
    // The last 8000 rows hold 100 whole periods of the 100 Hz sine, 80 samples each, so the mean
    // of i^2 is not skewed by a part period. Dividing each term by 8000 makes the sums means.
    for (size_t k = T.size() - 8000; k < T.size(); ++k) {
        power += i[k] * i[k] * 5.6 * (1 + 0.00393 * (T[k] - 20)) / 8000;
        mean_T += T[k] / 8000;
    }
    const double expected = 20 + power * (2.5 + 1.5);
    std::printf("mean power %.4g W over the last second: coil at %.5g degC, the steady rise gives %.5g degC\n",
                power, mean_T, expected);
    // A rise of more than 20 degrees keeps the ratio below meaningful; a coil that hardly warmed
    // would prove little.
    EXPECT_GT(mean_T, 40);
    // Compares the rises above 20 and not the temperatures, so the ambient does not hide an error;
    // they must agree within 0.2 %.
    EXPECT_NEAR((mean_T - 20) / (expected - 20), 1, 2e-3);
}

// Tables whose terms are all 0, and a loss_k of 0, leave simulate's files as the design without them
// writes them, byte for byte.
TEST(LargeSignal, ZeroTermsSimulateAsTheLinearDesign) {
    const std::string vented = example_text("vented.toml");
    // The new table follows the driver's front key, and loss_k follows damping, because a key
    // belongs to the last table header above it.
    const std::string zeros = with(with(vented, "front = \"outside\"\n",
                                        "front = \"outside\"\n\n[driver.large_signal]\nbl1 = 0.0\nbl_from = -8.0\n"
                                        "bl_to = 8.0\nkms2 = 0.0\nkms_from = -9.0\nkms_to = 9.0\nle1 = 0.0\n"
                                        "le_from = -5.0\nle_to = 5.0\n"),
                                   "damping = 1.0", "damping = 1.0\nloss_k = 0.0");
    // Two folders let both designs carry the same file name, so the names and texts in their
    // outputs can match.
    test::ScratchFolder linear, zero;
    linear.write("vented.toml", vented);
    zero.write("vented.toml", zeros);
    const std::vector<std::string> args{"simulate", "vented.toml", "--signal", "burst", "--voltage", "30", "--listen"};
    const test::RunResult a = linear.run("", args), b = zero.run("", args);
    EXPECT_EQ(a.exit_status, 0);
    EXPECT_EQ(b.exit_status, 0) << b.err;
    EXPECT_EQ(a.out, b.out);
    EXPECT_EQ(b.err, "");
    // Comparing inside EXPECT_TRUE makes a mismatch print the file's name and not the contents of
    // two whole files.
    for (const char* file : {"simulate_vented.csv", "simulate_summary.csv", "vented_pressure.wav", "vented_listen.wav"})
        EXPECT_TRUE(linear.read(file) == zero.read(file)) << file;
}

// An excursion beyond a fit's range is said once per series, also when --listen runs the design
// twice; a run within the ranges says nothing.
TEST(LargeSignal, LeavingAFitsRangeWarnsOncePerSeries) {
    test::ScratchFolder folder;
    folder.write("woofer.toml", large_signal_example());
    const test::RunResult within =
        folder.run("", {"simulate", "woofer.toml", "--signal", "sine", "--frequency", "60", "--length", "0.2"});
    EXPECT_EQ(within.exit_status, 0);
    EXPECT_EQ(within.err, "");
    const test::RunResult beyond = folder.run("", {"simulate", "woofer.toml", "--signal", "burst", "--frequency", "30",
                                                   "--voltage", "40", "--listen"});
    EXPECT_EQ(beyond.exit_status, 0) << beyond.err;
    std::vector<std::string> lines;
    std::istringstream err(beyond.err);
    for (std::string line; std::getline(err, line);) lines.push_back(line);
    // One line for each of the three series. A warning repeated by the second run of --listen, or
    // any other message, would change the count.
    ASSERT_EQ(lines.size(), 3u) << beyond.err;
    const char* fits[] = {"Bl(x) from -8 to 8 mm (bl_from, bl_to)", "Kms(x) from -9 to 9 mm (kms_from, kms_to)",
                          "Le(x) from -8 to 8 mm (le_from, le_to)"};
    for (size_t k = 0; k < 3; ++k) {
        // rfind with position 0 matches only at the start of the line. The excursion that follows
        // is left unchecked, as it depends on the simulated motion.
        EXPECT_EQ(lines[k].rfind("lfsim: warning: woofer.toml: driver woofer: the excursion reached ", 0), 0u) << lines[k];
        EXPECT_NE(lines[k].find(std::string(" mm, beyond the fit of ") + fits[k] +
                                ", where the value is held at the range's end; lower the voltage, or widen the fit "
                                "to cover the excursion"),
                  std::string::npos)
            << lines[k];
    }
}

// The name becomes part of the test's name, so it has to be unique and made of letters, digits or
// underscores.
struct BadLargeSignal {
    const char* name;
    std::string text;
    std::string error;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace;
// it keeps whole design texts out of the failure output.
void PrintTo(const BadLargeSignal& b, std::ostream* os) { *os << b.name; }

class LargeSignalError : public testing::TestWithParam<BadLargeSignal> {};

TEST_P(LargeSignalError, NamesTheKey) { EXPECT_EQ(error_of(GetParam().text), GetParam().error); }

INSTANTIATE_TEST_SUITE_P(
    Tables, LargeSignalError,
    testing::Values(
        BadLargeSignal{"RangeWithoutZero", driver + with(large_signal, "bl_from = -8.0", "bl_from = 1.0") + network,
                       "big.toml: line 15: [driver.large_signal] bl_from = 1 and bl_to = 8 must hold the rest position 0 between them, bl_from below bl_to; for example bl_from = -8.0 and bl_to = 8.0"},
        BadLargeSignal{"RangeBackwards", driver + with(with(large_signal, "bl_from = -8.0", "bl_from = 8.0"), "bl_to = 8.0", "bl_to = -8.0") + network,
                       "big.toml: line 15: [driver.large_signal] bl_from = 8 and bl_to = -8 must hold the rest position 0 between them, bl_from below bl_to; for example bl_from = -8.0 and bl_to = 8.0"},
        BadLargeSignal{"TermWithoutRange", driver + with(large_signal, "le_to = 6.0\n", "") + network,
                       "big.toml: line 21: [driver.large_signal] le1 needs the excursion range its fit holds over; add le_from and le_to in mm, for example le_from = -8.0 and le_to = 8.0"},
        BadLargeSignal{"RangeWithoutTerm", driver + with(large_signal, "le1 = -0.04\n", "") + network,
                       "big.toml: line 21: [driver.large_signal] le_from gives the range of a fit, but the table has no term of the inductance; add one, for example le2 = -0.05, or remove le_from"},
        BadLargeSignal{"SeriesTurnsNegative", driver + with(large_signal, "bl2 = -0.09", "bl2 = -0.2") + network,
                       "big.toml: line 13: [driver.large_signal]: the force factor of the series bl1 ... bl8 turns non-positive inside its range (-1.7 at -8 mm); narrow bl_from and bl_to to where the fit holds, or mend the terms"},
        BadLargeSignal{"OrderNine", driver + large_signal + "bl9 = 0.001\n" + network,
                       "big.toml: line 24: unknown key 'bl9' in [driver.large_signal]; did you mean 'bl1'? ([driver.large_signal] holds bl1, bl2, bl3, bl4, bl5, bl6, bl7, bl8, bl_from, bl_to, kms1, kms2, kms3, kms4, kms5, kms6, kms7, kms8, kms_from, kms_to, le1, le2, le3, le4, le5, le6, le7, le8, le_from, le_to)"},
        BadLargeSignal{"ZeroThermalResistance", driver + with(thermal, "rtm = 1.5", "rtm = 0") + network,
                       "big.toml: line 15: [driver.thermal] rtm must be a number from 1e-06 to 1e+06 (the thermal resistance from the magnet to the air around it, in K/W), found 0; for example rtm = 1.5"},
        BadLargeSignal{"MissingHeatCapacity", driver + with(thermal, "ctv = 5.0\n", "") + network,
                       "big.toml: line 12: [driver.thermal] has no ctv (the heat capacity of the voice coil, in J/K); add it, for example ctv = 5.0"},
        BadLargeSignal{"NegativeLossCoefficient", driver + network + "loss_k = -1\n",
                       "big.toml: line 21: [[duct]] \"port\" loss_k must be a number from 0 to 100 (the coefficient k of the pressure drop k·ρ·v·|v|/2 across the duct, v its air's speed), found -1; for example loss_k = 1.5"},
        BadLargeSignal{"MisspeltTable", driver + with(large_signal, "[driver.large_signal]", "[driver.large_signl]") + network,
                       "big.toml: line 12: unknown table [driver.large_signl]; did you mean [driver.large_signal]? "
                       "([driver] holds the tables [driver.large_signal] and [driver.thermal])"},
        BadLargeSignal{"SeriesKeyInTheDriver", with(driver, "le = 0.8", "le = 0.8\nbl1 = 0.1") + network,
                       "big.toml: line 9: 'bl1' belongs in the [driver.large_signal] table, not in [driver]"}),
    [](const testing::TestParamInfo<BadLargeSignal>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace lfsim
