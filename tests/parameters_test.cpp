#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "memory_run.hpp"

namespace lfsim {
namespace {

using test::driver_10g_5cm_50hz;
using test::MemoryRun;
using test::text_of;

struct ParameterRun {
    MemoryRun memory;
    Model s;
    Status status;

    ParameterRun(const std::string& driver, const std::string& analysis)
        : memory({{"driver_parameters.txt", driver}, {"analysis_option.txt", analysis}}) {
        memory.open_files();
        status = prepare_parameters(s, memory.run);
    }
    std::string log() { return text_of(memory.run.debuglog); }
    std::string errors() { return memory.errors(); }
    std::string failure() const { return test::failure_text(status); }
};

std::string options(const std::string& bit, const std::string& hcr, const std::string& b, const std::string& vvso,
                    const std::string& sweep, const std::string& debug) {
    return bit + "\n" + hcr + "\n" + b + "\n1.5\n" + vvso + "\n" + sweep + "\n" + debug + "\n";
}

TEST(ParameterFiles, OptionsAreNormalised) {
    struct Case {
        const char* what;
        std::string analysis;
        int bit, division;
        double HCR, b;
        int vvso;
        double sweep_rate;
        int debuglevel;
    };
    const Case cases[] = {
        {"as written", options("7", "1.4", "2", "0", "100", "1"), 7, 128, 1.4, 2, 0, 100, 1},
        {"bit 11", options("11", "1.4", "1", "0", "100", "0"), 10, 1024, 1.4, 1, 0, 100, 0},
        {"bit 40", options("40", "1.4", "1", "0", "100", "0"), 10, 1024, 1.4, 1, 0, 100, 0},
        {"bit 0", options("0", "1.4", "1", "0", "100", "0"), 0, 1, 1.4, 1, 0, 100, 0},
        {"isothermal", options("10", "1", "1", "0", "100", "0"), 10, 1024, 1, 1, 0, 100, 0},
        {"HCR 1.3", options("10", "1.3", "1", "0", "100", "0"), 10, 1024, 1.4, 1, 0, 100, 0},
        {"HCR 1.41", options("10", "1.41", "1", "0", "100", "0"), 10, 1024, 1.4, 1, 0, 100, 0},
        {"HCR 0", options("10", "0", "1", "0", "100", "0"), 10, 1024, 1.4, 1, 0, 100, 0},
        {"HCR nan", options("10", "nan", "1", "0", "100", "0"), 10, 1024, 1.4, 1, 0, 100, 0},
        {"force 0", options("10", "1.4", "0", "0", "100", "0"), 10, 1024, 1.4, 1, 0, 100, 0},
        {"force kept", options("10", "1.4", "-0.5", "0", "100", "0"), 10, 1024, 1.4, -0.5, 0, 100, 0},
        {"vvso 5", options("10", "1.4", "1", "5", "100", "0"), 10, 1024, 1.4, 1, 1, 100, 0},
        {"vvso -3", options("10", "1.4", "1", "-3", "100", "0"), 10, 1024, 1.4, 1, 1, 100, 0},
        {"sweep 0", options("10", "1.4", "1", "0", "0", "0"), 10, 1024, 1.4, 1, 0, 100, 0},
        {"sweep 50", options("10", "1.4", "1", "0", "50", "0"), 10, 1024, 1.4, 1, 0, 50, 0},
        {"debug 3", options("10", "1.4", "1", "0", "100", "3"), 10, 1024, 1.4, 1, 0, 100, 2},
        {"debug 2", options("10", "1.4", "1", "0", "100", "2"), 10, 1024, 1.4, 1, 0, 100, 2},
        {"debug -1 kept", options("10", "1.4", "1", "0", "100", "-1"), 10, 1024, 1.4, 1, 0, 100, -1},
        {"six values", "10\n1.4\n1\n1.5\n0\n100\n", 10, 1024, 1.4, 1, 0, 100, 0},
        {"one line", "10 1.4 1 1.5 0 100 2", 10, 1024, 1.4, 1, 0, 100, 2},
    };
    for (const Case& c : cases) {
        ParameterRun p(driver_10g_5cm_50hz, c.analysis);
        ASSERT_TRUE(p.status.ok()) << c.what << ": " << p.failure();
        EXPECT_EQ(p.s.bit, c.bit) << c.what;
        EXPECT_EQ(p.s.division, c.division) << c.what;
        EXPECT_EQ(p.s.HCR, c.HCR) << c.what;
        EXPECT_EQ(p.s.b, c.b) << c.what;
        EXPECT_EQ(p.s.cd, 1.5) << c.what;
        EXPECT_EQ(p.s.vvso, c.vvso) << c.what;
        EXPECT_EQ(p.s.sweep_rate, c.sweep_rate) << c.what;
        EXPECT_EQ(p.s.debuglevel, c.debuglevel) << c.what;
        EXPECT_EQ(p.errors(), "") << c.what;
    }
}

// The 10 g driver of 5 cm radius resonating at 50 Hz, in the physics of its lumped model.
TEST(ParameterFiles, DriverQuantitiesAreThoseOfItsLumpedModel) {
    ParameterRun p(driver_10g_5cm_50hz, options("10", "1.4", "1", "0", "100", "0"));
    ASSERT_TRUE(p.status.ok()) << p.failure();
    const Model& s = p.s;
    EXPECT_NEAR(s.A[0], 78.5398, 1e-12) << "pi r^2 in cm^2, with the six-decimal pi";
    EXPECT_NEAR(s.M[0], 0.010, 1e-15) << "kg";
    EXPECT_EQ(s.R[0], 1) << "the driver is the reference area";
    // The equivalent air length: a column of the diaphragm's area that weighs as much as the driver.
    EXPECT_NEAR(1.2 * (s.A[0] * 1e-4) * s.L[0], s.M[0], 1e-15);
    // The suspension resonates with the moving mass at f0 (2 pi taken with six decimals).
    EXPECT_NEAR(std::sqrt(s.Ku / s.M[0]) / 6.283184, 50, 1e-12);
}

TEST(ParameterFiles, RunSectionsOfTheLogAreExact) {
    ParameterRun p(driver_10g_5cm_50hz, options("11", "1.3", "0", "5", "0", "3"));
    ASSERT_TRUE(p.status.ok()) << p.failure();
    EXPECT_EQ(p.log(),
              "DEBUG LOG : RAW INPUT PARAMETERS\n\n"
              "\tm0\t10.000000[g]\n"
              "\tr0\t5.000000[cm]\n"
              "\tf0\t50.000000[Hz]\n"
              "\tQm\t4.000000[-]\n\n"
              "DEBUG LOG : PARAMETERS VALUES (VARIOUS UNITS)\n\n"
              "\tA0\t78.539800[cm2]\n"
              "\tm0\t0.010000[kg]\n"
              "\tL0\t1.061033[m]\n"
              "\tr0\t1.000000[-]\n\n"
              "DEBUG LEVEL\n\n"
              "DEBUG LEVEL:\t2\n"
              "\t1: standard debug level\n"
              "\t2: verbose debug level\n"
              "\t3: default debug level\n\n"
              "Resolution bit :\n\t10\n"
              "Resolution division :\n\t1024\n"
              "Cp/Cv :\n\t1.400000\n"
              "Amplitude of force[N] :\n\t1.000000\n"
              "Vector sum option :\n\t1.000000\n"
              "\tDisplacements of internal duct masses are ignored\n"
              "coefficient of damping[N] :\n\t1.500000\n\n");
}

TEST(ParameterFiles, VectorSumOptionOffIncludesAllMasses) {
    ParameterRun p(driver_10g_5cm_50hz, options("10", "1", "2", "0", "100", "-1"));
    ASSERT_TRUE(p.status.ok()) << p.failure();
    std::string log = p.log();
    EXPECT_NE(log.find("DEBUG LEVEL:\t-1\n"), std::string::npos);
    EXPECT_NE(log.find("Cp/Cv :\n\t1.000000\n"), std::string::npos);
    EXPECT_NE(log.find("Vector sum option :\n\t0.000000\n\tDisplacements of all masses are included\n"),
              std::string::npos);
}

TEST(ParameterFiles, DriverFileFaultsNameTheValue) {
    struct Case {
        const char* driver;
        const char* message;
    };
    const Case cases[] = {
        {"", "value 1 (moving mass) is missing"},
        {"10\n", "value 2 (radius) is missing"},
        {"10\n5\n", "value 3 (resonance frequency) is missing"},
        {"10\n5\n50\n", "value 4 (quality factor) is missing"},
        {"ten\n5\n50\n4\n", "value 1 (moving mass) is not a number (found \"ten\")"},
        {"10\n5cm\n50\n4\n", "value 2 (radius) is not a number (found \"5cm\")"},
        {"10\n5\n50Hz\n4\n", "value 3 (resonance frequency) is not a number (found \"50Hz\")"},
        {"10\n5\n50\nQ\n", "value 4 (quality factor) is not a number (found \"Q\")"},
        {"0\n5\n50\n4\n", "value 1 (moving mass) must be positive"},
        {"-10\n5\n50\n4\n", "value 1 (moving mass) must be positive"},
        {"inf\n5\n50\n4\n", "value 1 (moving mass) must be positive"},
        {"nan\n5\n50\n4\n", "value 1 (moving mass) must be positive"},
        {"10\n0\n50\n4\n", "value 2 (radius) must be positive"},
        {"10\n-5\n50\n4\n", "value 2 (radius) must be positive"},
        {"10\n5\n-1\n4\n", "value 3 (resonance frequency) must be finite and not negative"},
        {"10\n5\ninf\n4\n", "value 3 (resonance frequency) must be finite and not negative"},
        {"10\n5\nnan\n4\n", "value 3 (resonance frequency) must be finite and not negative"},
        {"10\n5\n50\n0\n", "value 4 (quality factor) must be positive"},
        {"10\n5\n50\n-inf\n", "value 4 (quality factor) must be positive"},
    };
    for (const Case& c : cases) {
        ParameterRun p(c.driver, options("10", "1.4", "1", "0", "100", "0"));
        ASSERT_FALSE(p.status.ok()) << "driver: " << c.driver;
        EXPECT_EQ(p.failure(), std::string("driver_parameters.txt: ") + c.message) << "driver: " << c.driver;
    }
}

TEST(ParameterFiles, DriverWithoutResonanceIsValid) {
    ParameterRun p("10 5 0 4", options("10", "1.4", "1", "0", "100", "0"));
    ASSERT_TRUE(p.status.ok()) << p.failure();
    EXPECT_EQ(p.s.Ku, 0);
}

TEST(ParameterFiles, UnreadableOptionWarnsAndTheRestTakeDefaults) {
    const std::string prefix = "lfsim: warning: analysis_option.txt: ";
    struct Case {
        const char* analysis;
        const char* warning;  // empty: silent
        int bit;
        double HCR, b, cd;
        int vvso;
        double sweep_rate;
        int debuglevel;
    };
    const Case cases[] = {
        {"10\n1\n2\n1.5\n1\n50\n", "", 10, 1, 2, 1.5, 1, 50, 0},
        {"10\n1\n2\n1.5\n1\n50\nhigh\n",
         "value 7 (debug level) is not a whole number (found \"high\"); reading stopped there, so debug level takes "
         "its default",
         10, 1, 2, 1.5, 1, 50, 0},
        {"10\n1\n2\n1.5\n1\n",
         "value 6 (sweep rate) is missing; reading stopped there, so sweep rate, debug level take their defaults", 10,
         1, 2, 1.5, 1, 100, 0},
        {"10\n1\nstrong\n1.5\n1\n50\n2\n",
         "value 3 (force amplitude) is not a number (found \"strong\"); reading stopped there, so force amplitude, "
         "duct damping, vector-sum option, sweep rate, debug level take their defaults",
         10, 1, 1, 0, 0, 100, 0},
        {"10\n1\n2\n1.5\n0.5\n50\n2\n",
         "value 5 (vector-sum option) is not a whole number (found \"0.5\"); reading stopped there, so vector-sum "
         "option, sweep rate, debug level take their defaults",
         10, 1, 2, 1.5, 0, 100, 0},
        {"10.0\n1\n2\n1.5\n1\n50\n2\n",
         "value 1 (resolution bit) is not a whole number (found \"10.0\"); reading stopped there, so resolution bit, "
         "Cp/Cv, force amplitude, duct damping, vector-sum option, sweep rate, debug level take their defaults",
         0, 1.4, 1, 0, 0, 100, 0},
        {"",
         "value 1 (resolution bit) is missing; reading stopped there, so resolution bit, Cp/Cv, force amplitude, duct "
         "damping, vector-sum option, sweep rate, debug level take their defaults",
         0, 1.4, 1, 0, 0, 100, 0},
        {"99999999999\n",
         "value 1 (resolution bit) is out of range (found \"99999999999\"); reading stopped there, so resolution bit, "
         "Cp/Cv, force amplitude, duct damping, vector-sum option, sweep rate, debug level take their defaults",
         0, 1.4, 1, 0, 0, 100, 0},
    };
    for (const Case& c : cases) {
        ParameterRun p(driver_10g_5cm_50hz, c.analysis);
        ASSERT_TRUE(p.status.ok()) << c.analysis << ": " << p.failure();
        std::string expected = *c.warning ? prefix + c.warning + "\n" : "";
        EXPECT_EQ(p.errors(), expected) << "options: " << c.analysis;
        EXPECT_EQ(p.s.bit, c.bit) << c.analysis;
        EXPECT_EQ(p.s.HCR, c.HCR) << c.analysis;
        EXPECT_EQ(p.s.b, c.b) << c.analysis;
        EXPECT_EQ(p.s.cd, c.cd) << c.analysis;
        EXPECT_EQ(p.s.vvso, c.vvso) << c.analysis;
        EXPECT_EQ(p.s.sweep_rate, c.sweep_rate) << c.analysis;
        EXPECT_EQ(p.s.debuglevel, c.debuglevel) << c.analysis;
    }
}

// A negative bit divides the time step by zero, a negative sweep rate runs time backwards, and
// an infinite or undefined damping leaves no step matrix.
TEST(ParameterFiles, OptionsThatLeaveNoTimeBaseOrStepAreErrors) {
    struct Case {
        std::string analysis;
        const char* message;
    };
    const Case cases[] = {
        {options("-1", "1.4", "1", "0", "100", "0"),
         "analysis_option.txt: value 1 (resolution bit) is negative (-1); use 0 to 10"},
        {options("-2147483648", "1.4", "1", "0", "100", "0"),
         "analysis_option.txt: value 1 (resolution bit) is negative (-2147483648); use 0 to 10"},
        {options("10", "1.4", "1", "0", "-50", "0"), "analysis_option.txt: value 6 (sweep rate) is negative (-50.000000)"},
        {options("10", "1.4", "1", "0", "-inf", "0"), "analysis_option.txt: value 6 (sweep rate) is negative (-inf)"},
        {"10\n1.4\n1\nnan\n0\n100\n0\n", "analysis_option.txt: value 4 (duct damping) must be finite (found nan)"},
        {"10\n1.4\n1\ninf\n0\n100\n0\n", "analysis_option.txt: value 4 (duct damping) must be finite (found inf)"},
        {"10\n1.4\n1\n-inf\n0\n100\n0\n",
         "analysis_option.txt: value 4 (duct damping) must be finite (found -inf)"},
    };
    for (const Case& c : cases) {
        ParameterRun p(driver_10g_5cm_50hz, c.analysis);
        ASSERT_FALSE(p.status.ok()) << c.analysis;
        EXPECT_EQ(p.failure(), c.message);
    }
}

}  // namespace
}  // namespace lfsim
