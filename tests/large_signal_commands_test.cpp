// lfsim distortion, compression and maxspl: settled sines against the frequency solve, a linear
// design's harmonics at the numerical floor, the same bytes at any number of threads, the
// options they refuse, and the charts plot draws of their tables.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "design/design_inputs.hpp"
#include "design_texts.hpp"
#include "distortion/large_signal_runs.hpp"
#include "e2e_support.hpp"
#include "io/number_format.hpp"
#include "response/frequency_response.hpp"
#include "xml_check.hpp"

namespace lfsim {
namespace {

// A CSV table as columns by their head names.
std::map<std::string, std::vector<double>> columns(const std::string& csv) {
    std::istringstream in(csv);
    std::string line, name;
    std::getline(in, line);
    std::vector<std::string> names;
    std::istringstream head(line);
    while (std::getline(head, name, ',')) names.push_back(name);
    std::map<std::string, std::vector<double>> out;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string f;
        for (size_t k = 0; k < names.size(); ++k) {
            if (!std::getline(fields, f, ',')) f.clear();
            out[names[k]].push_back(f.empty() || !(std::isdigit(f[0]) || f[0] == '-') ? NAN : std::stod(f));
        }
    }
    return out;
}

DesignCase design_case(const std::string& file) {
    DesignCase d;
    d.path = file;
    d.label = design_label(file);
    EXPECT_TRUE(read_design(example_text(file), file, d.design).ok());
    d.model = network_model(d.design);
    return d;
}

// The sine of a linear design settles onto the frequency solve: its fundamental is response's
// SPL and excursion (the step's own error below 0.01 dB and 0.1 % up to 200 Hz), and its
// harmonics, which only the transient left over and rounding can make, stay below 1e-6 %.
TEST(Distortion, LinearDesignSettlesOntoTheFrequencySolveWithHarmonicsAtTheFloor) {
    test::ScratchFolder folder;
    folder.write("vented.toml", example_text("vented.toml"));
    const test::RunResult r = folder.run("", {"distortion", "vented.toml", "--voltage", "2.83", "--per-octave", "3"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    auto t = columns(folder.read("distortion_vented.csv"));
    const std::vector<double>& f = t["frequency_hz"];
    ASSERT_EQ(f.size(), 10u);  // 20*2^(k/3) up to 200 Hz
    const DesignCase d = design_case("vented.toml");
    const PhysicalModel& model = d.model.physical;
    const DriverParameters driver = driver_parameters(model.driver, model.air, d.design.drive);
    for (size_t i = 0; i < f.size(); ++i) {
        const ResponsePoint p = response_at(model, driver, d.design.drive, f[i]);
        EXPECT_NEAR(t["spl_db"][i], p.spl_db, 0.01) << f[i];
        EXPECT_NEAR(t["excursion_mm"][i], p.excursion_mm, 1e-3 * p.excursion_mm) << f[i];
        EXPECT_LT(t["thd_percent"][i], 1e-6) << f[i];
        EXPECT_LT(t["excursion_thd_percent"][i], 1e-6) << f[i];
        EXPECT_LT(std::fabs(t["excursion_dc_mm"][i]), 1e-9) << f[i];
        // Harmonic k's level in dB is its percentage of the fundamental on the SPL scale.
        EXPECT_NEAR(t["h3_spl_db"][i], t["spl_db"][i] + 20 * std::log10(t["h3_percent"][i] / 100), 1e-3) << f[i];
        EXPECT_GT(t["settled_s"][i], 0.3);
        EXPECT_LT(t["settled_s"][i], longest_settling);
    }
    EXPECT_NE(r.out.find("10 sines at 2.83 V rms from 20 to 160 Hz"), std::string::npos) << r.out;
}

// With nothing nonlinear, compression is the time step's own error against the frequency
// solve, and the largest output is the search's ceiling, beside response's largest within xmax.
TEST(LargeSignalCommands, LinearDesignHasNoCompressionAndReachesTheCeiling) {
    test::ScratchFolder folder;
    folder.write("vented.toml", example_text("vented.toml"));
    ASSERT_EQ(folder.run("", {"compression", "vented.toml", "--voltages", "1,10", "--per-octave", "2"}).exit_status, 0);
    auto c = columns(folder.read("compression_vented.csv"));
    ASSERT_EQ(c["voltage_v"].size(), 14u);
    for (size_t i = 0; i < 14; ++i) {
        EXPECT_EQ(c["voltage_v"][i], i < 7 ? 1 : 10);
        EXPECT_LT(std::fabs(c["compression_db"][i]), 0.01);
        if (i >= 7) {
            EXPECT_NEAR(c["linear_spl_db"][i], c["linear_spl_db"][i - 7] + 20, 1.5e-4);
        }
    }
    ASSERT_EQ(folder.run("", {"maxspl", "vented.toml", "--per-octave", "2", "--max-voltage", "50"}).exit_status, 0);
    ASSERT_EQ(folder.run("", {"response", "vented.toml", "--from", "20", "--to", "200", "--per-octave", "2"}).exit_status, 0);
    auto m = columns(folder.read("maxspl_vented.csv"));
    auto lin = columns(folder.read("response_vented.csv"));
    ASSERT_EQ(m["frequency_hz"].size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(m["voltage_v"][i], 50);
        EXPECT_LT(m["thd_percent"][i], 1e-6);
        EXPECT_NEAR(m["max_spl_db"][i], lin["spl_db"][i] + 20 * std::log10(50 / 2.83), 0.01);
        EXPECT_NEAR(m["linear_max_spl_db"][i], lin["max_spl_db"][i], 1e-9);
    }
    EXPECT_NE(folder.read("maxspl_vented.csv").find(",max_voltage,"), std::string::npos);
}

// The heated coil is held at the temperature the noise left: with no other large-signal term the
// hot sine is the frequency solve of the same design with re raised as copper's resistance rises.
TEST(LargeSignalCommands, HotSineIsTheFrequencySolveAtTheHeatedResistance) {
    const std::string thermal = "\n[driver.thermal]\nrtv = 2.5\nctv = 5.0\nrtm = 1.5\nctm = 400.0\n";
    test::ScratchFolder folder;
    folder.write("vented.toml", example_text("vented.toml") + thermal);
    const test::RunResult r = folder.run(
        "", {"compression", "vented.toml", "--voltages", "12", "--noise-length", "4", "--per-octave", "1"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    auto t = columns(folder.read("compression_vented.csv"));
    ASSERT_EQ(t["frequency_hz"].size(), 4u);
    const double T = t["coil_temperature_c"][0];
    EXPECT_GT(T, 25);
    EXPECT_LT(T, 20 + 12.0 * 12.0 / 6.0 * (2.5 + 1.5));  // within the steady rise P*(Rtv + Rtm), P = V^2/Re
    const double hot_re = 6.0 * (1 + 0.00393 * (T - 20));
    DesignCase hot;
    ASSERT_TRUE(read_design(edited_design("vented.toml", "re = 6.0", "re = " + fixed_text(hot_re, 12)), "hot", hot.design)
                    .ok());
    hot.model = network_model(hot.design);
    const PhysicalModel& model = hot.model.physical;
    const DriverParameters driver = driver_parameters(model.driver, model.air, hot.design.drive);
    for (size_t i = 0; i < 4; ++i) {
        const double f = t["frequency_hz"][i];
        const double expected = response_at(model, driver, hot.design.drive, f).spl_db + 20 * std::log10(12 / 2.83);
        EXPECT_NEAR(t["hot_spl_db"][i], expected, 0.01) << f;
        EXPECT_NEAR(t["compression_db"][i], 0, 0.01) << f;
        EXPECT_GT(t["hot_compression_db"][i], 0.01) << f;
    }
}

struct ThreadCase {
    const char* name;
    std::vector<std::string> args;
    const char* table;
};

class LargeSignalThreads : public ::testing::TestWithParam<ThreadCase> {};

// Every frequency is computed on its own: one thread and five write the same bytes.
TEST_P(LargeSignalThreads, SameBytesAtOneAndSeveralThreads) {
    const ThreadCase& c = GetParam();
    std::string tables[2];
    for (int k = 0; k < 2; ++k) {
        test::ScratchFolder folder;
        folder.write("vented.toml", example_text("vented.toml"));
        const test::RunResult r = folder.run("", c.args, k == 0 ? "LFSIM_THREADS=1" : "LFSIM_THREADS=5");
        ASSERT_EQ(r.exit_status, 0) << r.err;
        tables[k] = folder.read(c.table);
    }
    EXPECT_FALSE(tables[0].empty());
    EXPECT_EQ(tables[0], tables[1]);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, LargeSignalThreads,
    ::testing::Values(
        ThreadCase{"distortion", {"distortion", "vented.toml", "--voltage", "4", "--per-octave", "4"}, "distortion_vented.csv"},
        ThreadCase{"compression", {"compression", "vented.toml", "--voltages", "2,8", "--per-octave", "2"}, "compression_vented.csv"},
        ThreadCase{"maxspl", {"maxspl", "vented.toml", "--per-octave", "1", "--max-voltage", "8"}, "maxspl_vented.csv"}),
    [](const ::testing::TestParamInfo<ThreadCase>& i) { return std::string(i.param.name); });

struct RefusedCase {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};

class LargeSignalRefuses : public ::testing::TestWithParam<RefusedCase> {};

// A command line that cannot be run is a usage error (status 2) that says what would work, and
// leaves the table of an earlier run as it was.
TEST_P(LargeSignalRefuses, BadOptionsAreUsageErrorsThatWriteNothing) {
    const RefusedCase& c = GetParam();
    test::ScratchFolder folder;
    folder.write("vented.toml", example_text("vented.toml"));
    folder.write("distortion_vented.csv", "earlier\n");
    folder.write("compression_vented.csv", "earlier\n");
    const test::RunResult r = folder.run("", c.args);
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(folder.read("distortion_vented.csv"), "earlier\n");
    EXPECT_EQ(folder.read("compression_vented.csv"), "earlier\n");
    EXPECT_EQ(folder.files().size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Options, LargeSignalRefuses,
    ::testing::Values(
        RefusedCase{"negative_voltage", {"distortion", "vented.toml", "--voltage", "-1"},
                    "lfsim: option '--voltage' needs a value above 0, found '-1' (for example --voltage 10)"},
        RefusedCase{"text_voltage", {"distortion", "vented.toml", "--voltage", "loud"}, "'--voltage'"},
        RefusedCase{"no_design", {"distortion", "--voltage", "2"}, "distortion needs a design file"},
        RefusedCase{"empty_list", {"compression", "vented.toml", "--voltages", ""},
                    "compression needs the voltages to compare: --voltages 1,2.83,10"},
        RefusedCase{"no_list", {"compression", "vented.toml"}, "compression needs the voltages to compare"},
        RefusedCase{"hole_in_list", {"compression", "vented.toml", "--voltages", "1,,10"},
                    "option '--voltages' needs voltages above 0 separated by commas, found '' in '1,,10'"},
        RefusedCase{"zero_in_list", {"compression", "vented.toml", "--voltages", "1,0"}, "found '0' in '1,0'"},
        RefusedCase{"falling_range", {"distortion", "vented.toml", "--from", "200", "--to", "20"},
                    "the frequencies must rise: --to 20 is below --from 200"},
        RefusedCase{"range_too_high", {"maxspl", "vented.toml", "--to", "5000"}, "option '--to' takes at most 1000 Hz"},
        RefusedCase{"per_octave", {"distortion", "vented.toml", "--per-octave", "0"},
                    "option '--per-octave' needs a whole number from 1 to 96"},
        RefusedCase{"foreign_option", {"distortion", "vented.toml", "--voltages", "1,2"}, "unknown option '--voltages'"},
        RefusedCase{"zero_thd", {"maxspl", "vented.toml", "--thd", "0"}, "option '--thd' needs a value above 0"}),
    [](const ::testing::TestParamInfo<RefusedCase>& i) { return std::string(i.param.name); });

// A sine whose numbers cannot be right (here a voltage whose harmonics overflow when squared) is
// an error naming the frequency and the voltage, and the earlier table stays.
TEST(LargeSignalCommands, ARunThatIsNotFiniteIsAnError) {
    test::ScratchFolder folder;
    folder.write("vented.toml", example_text("vented.toml"));
    folder.write("distortion_vented.csv", "earlier\n");
    const test::RunResult r = folder.run("", {"distortion", "vented.toml", "--voltage", "1e300", "--per-octave", "1"});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err.rfind("lfsim: vented.toml: the sine of 20 Hz at 1e+300 V rms grows without bound", 0), 0u) << r.err;
    EXPECT_EQ(folder.read("distortion_vented.csv"), "earlier\n");
}

// examples/large_signal.toml, which the README's commands and charts use, is the README's
// example driver in its box: the same series, thermal values, chamber and port.
TEST(LargeSignalCommands, ExampleFileIsTheReadmesDesign) {
    Design file, readme;
    ASSERT_TRUE(read_design(example_text("large_signal.toml"), "large_signal.toml", file).ok());
    ASSERT_TRUE(read_design(large_signal_example(), "README.md", readme).ok());
    const DesignDriver& a = file.drivers.at(0);
    const DesignDriver& b = readme.drivers.at(0);
    EXPECT_EQ(a.mass, b.mass);
    EXPECT_EQ(a.fs, b.fs);
    EXPECT_EQ(a.coil.re, b.coil.re);
    EXPECT_EQ(a.coil.bl, b.coil.bl);
    for (auto series : {&LargeSignal::bl, &LargeSignal::kms, &LargeSignal::le}) {
        ASSERT_TRUE((a.large_signal.*series).has_value() && (b.large_signal.*series).has_value());
        EXPECT_EQ((a.large_signal.*series)->c, (b.large_signal.*series)->c);
        EXPECT_EQ((a.large_signal.*series)->from, (b.large_signal.*series)->from);
        EXPECT_EQ((a.large_signal.*series)->to, (b.large_signal.*series)->to);
    }
    ASSERT_TRUE(a.thermal && b.thermal);
    for (auto value : {&CoilThermal::rtv, &CoilThermal::ctv, &CoilThermal::rtm, &CoilThermal::ctm})
        EXPECT_EQ((*a.thermal).*value, (*b.thermal).*value);
    EXPECT_EQ(file.chambers.at(0).volume, readme.chambers.at(0).volume);
    EXPECT_EQ(file.ducts.at(0).loss_k, readme.ducts.at(0).loss_k);
    EXPECT_EQ(file.ducts.at(0).length, readme.ducts.at(0).length);
    EXPECT_EQ(file.drive.voltage, readme.drive.voltage);
}

// A design file that cannot be read names its line and key, and nothing is written.
TEST(LargeSignalCommands, UnreadableDesignNamesTheLineAndWritesNothing) {
    test::ScratchFolder folder;
    folder.write("vented.toml", edited_design("vented.toml", "volume = 35.0", "volume = -35.0"));
    const test::RunResult r = folder.run("", {"distortion", "vented.toml", "--voltage", "2"});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.err.find("lfsim: vented.toml: line "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("volume"), std::string::npos) << r.err;
    EXPECT_EQ(folder.files().size(), 1u);
}

// A table that cannot be written (a full disk, here /dev/full) is an error naming it, and the
// other design's table of an earlier run stays as it was: the tables are put in place together.
TEST(LargeSignalCommands, AFailedWriteKeepsTheEarlierTables) {
    test::ScratchFolder folder;
    folder.write("vented.toml", example_text("vented.toml"));
    folder.write("sealed.toml", example_text("sealed.toml"));
    folder.write("distortion_vented.csv", "earlier\n");
    std::filesystem::create_symlink("/dev/full", folder.path() / "distortion_sealed.csv");
    const test::RunResult r =
        folder.run("", {"distortion", "vented.toml", "sealed.toml", "--voltage", "2", "--per-octave", "1"});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, "lfsim: distortion_sealed.csv: write failed: No space left on device\n");
    EXPECT_EQ(folder.read("distortion_vented.csv"), "earlier\n");
    EXPECT_EQ(r.out.find("written"), std::string::npos) << r.out;
}

// plot draws a chart of each table, well-formed, and says so.
TEST(LargeSignalCommands, PlotDrawsEachTable) {
    test::ScratchFolder folder;
    folder.write("vented.toml", example_text("vented.toml"));
    ASSERT_EQ(folder.run("", {"distortion", "vented.toml", "--per-octave", "2"}).exit_status, 0);
    ASSERT_EQ(folder.run("", {"compression", "vented.toml", "--voltages", "1,4", "--per-octave", "2"}).exit_status, 0);
    ASSERT_EQ(folder.run("", {"maxspl", "vented.toml", "--per-octave", "1", "--max-voltage", "4"}).exit_status, 0);
    const test::RunResult r = folder.run("", {"plot"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    for (const char* chart : {"distortion_vented.svg", "compression_vented.svg", "maxspl_vented.svg"}) {
        EXPECT_NE(r.out.find(std::string(chart) + ": "), std::string::npos) << r.out;
        const std::string svg = folder.read(chart);
        EXPECT_EQ(test::xml_problem(svg), "") << chart;
        EXPECT_NE(svg.find("<path d=\"M"), std::string::npos) << chart;
    }
    EXPECT_NE(folder.read("distortion_vented.svg").find(">THD</title>"), std::string::npos);
}

struct ClosedFormCase {
    const char* name;
    const char* table;  // the series, appended to the sealed example in a box large enough not to stiffen it
    int harmonic;       // of the excursion the series makes first
    double coefficient; // b1, b2, k1 or k2 of x in mm: the series' term over the small-signal value
};

class DistortionClosedForm : public ::testing::TestWithParam<ClosedFormCase> {};

// Far below the resonance (f = fs/32) the cone follows the force over the stiffness: with
// Bl(x) = Bl0*(1 + b1*x) the excursion is X*sin + b1*X^2*sin^2, so H2/H1 = |b1|*X/2, and a
// quadratic term gives H3/H1 = |b2|*X^2/4 (the same for the suspension's k1, k2). The pressure
// follows the cone's acceleration: its harmonic n stands n^2 higher against the fundamental.
TEST_P(DistortionClosedForm, LowFrequencyHarmonicsFollowTheSeries) {
    const ClosedFormCase& c = GetParam();
    test::ScratchFolder folder;
    folder.write("sealed.toml",
                 edited_design("sealed.toml", "volume = 25.0", "volume = 20000.0") + "\n[driver.large_signal]\n" + c.table);
    const double f = 30.0 / 32;
    const test::RunResult r = folder.run("", {"distortion", "sealed.toml", "--voltage", "1", "--from", fixed_text(f, 6),
                                              "--to", fixed_text(f, 6)});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    auto t = columns(folder.read("distortion_sealed.csv"));
    ASSERT_EQ(t["frequency_hz"].size(), 1u);
    const double X = t["excursion_mm"][0];
    EXPECT_GT(X, 1.5);
    const std::string n = std::to_string(c.harmonic);
    const double expected = c.harmonic == 2 ? std::fabs(c.coefficient) * X / 2 : std::fabs(c.coefficient) * X * X / 4;
    const double excursion = t["excursion_h" + n + "_percent"][0] / 100;
    EXPECT_NEAR(excursion, expected, 0.05 * expected) << "X " << X << " mm";
    const double pressure = t["h" + n + "_percent"][0] / 100;
    EXPECT_NEAR(pressure, c.harmonic * c.harmonic * expected, 0.05 * c.harmonic * c.harmonic * expected);
}

// Bl0 8.5 N/A; K0 = (2*pi*30)^2*0.030 kg = 1.0659 N/mm.
INSTANTIATE_TEST_SUITE_P(
    Series, DistortionClosedForm,
    ::testing::Values(ClosedFormCase{"bl1", "bl1 = -0.425\nbl_from = -10.0\nbl_to = 10.0\n", 2, -0.05},
                      ClosedFormCase{"bl2", "bl2 = -0.0425\nbl_from = -10.0\nbl_to = 10.0\n", 3, -0.005},
                      ClosedFormCase{"kms1", "kms1 = 0.053296\nkms_from = -10.0\nkms_to = 10.0\n", 2, 0.05}),
    [](const ::testing::TestParamInfo<ClosedFormCase>& i) { return std::string(i.param.name); });

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

// The README's charts of the example are what its commands draw today. Three minutes of pink
// noise and some 250 sines take a minute and a half under the sanitizers on two cores: the
// plain build checks the charts, whose numbers are the same.
TEST(LargeSignalCommands, ReadmeChartsAreThoseOfTheExample) {
    if (sanitized) GTEST_SKIP() << "the plain build checks the README's charts";
    test::ScratchFolder folder;
    folder.write("large_signal.toml", example_text("large_signal.toml"));
    ASSERT_EQ(folder.run("", {"distortion", "large_signal.toml", "--voltage", "10", "--per-octave", "6"}).exit_status, 0);
    ASSERT_EQ(folder.run("", {"compression", "large_signal.toml", "--voltages", "2.83,10,20", "--per-octave", "6"})
                  .exit_status,
              0);
    ASSERT_EQ(folder.run("", {"maxspl", "large_signal.toml", "--per-octave", "6"}).exit_status, 0);
    ASSERT_EQ(folder.run("", {"plot"}).exit_status, 0);
    for (const char* chart : {"distortion_large_signal.svg", "compression_large_signal.svg", "maxspl_large_signal.svg"})
        EXPECT_TRUE(folder.read(chart) == test::read_file(test::source_dir() / "docs" / chart))
            << "docs/" << chart << " is out of date: remake it as the README says";
}

}  // namespace
}  // namespace lfsim
