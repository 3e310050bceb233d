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

// Each normalisation that changes a value of the file is told on standard error with the value
// found and the value used; a value that needs none is silent.
TEST(ParameterFiles, OptionsAreNormalisedAndEachChangeIsTold) {
    const std::string warning = "lfsim: warning: analysis_option.txt: ";
    struct Case {
        const char* what;
        std::string analysis;
        int bit, division;
        double HCR, b;
        int vvso;
        double sweep_rate;
        int debuglevel;
        std::string warnings;  // standard error, exactly
    };
    const Case cases[] = {
        {"values kept", options("7", "1.4", "2", "0", "100", "1"), 7, 128, 1.4, 2, 0, 100, 1, ""},
        {"bit 11", options("11", "1.4", "1", "0", "100", "0"), 10, 1024, 1.4, 1, 0, 100, 0,
         warning + "value 1 (resolution bit) 11 is above 10; 10 is used\n"},
        {"bit 40", options("40", "1.4", "1", "0", "100", "0"), 10, 1024, 1.4, 1, 0, 100, 0,
         warning + "value 1 (resolution bit) 40 is above 10; 10 is used\n"},
        {"bit 10", options("10", "1.4", "1", "0", "100", "0"), 10, 1024, 1.4, 1, 0, 100, 0, ""},
        {"bit 0", options("0", "1.4", "1", "0", "100", "0"), 0, 1, 1.4, 1, 0, 100, 0, ""},
        {"isothermal", options("10", "1", "1", "0", "100", "0"), 10, 1024, 1, 1, 0, 100, 0, ""},
        {"HCR 1.40", options("10", "1.40", "1", "0", "100", "0"), 10, 1024, 1.4, 1, 0, 100, 0, ""},
        {"HCR 1.3", options("10", "1.3", "1", "0", "100", "0"), 10, 1024, 1.4, 1, 0, 100, 0,
         warning + "value 2 (Cp/Cv) 1.3 is neither 1 (isothermal) nor 1.4 (adiabatic); 1.4 is used\n"},
        {"HCR 1.41", options("10", "1.41", "1", "0", "100", "0"), 10, 1024, 1.4, 1, 0, 100, 0,
         warning + "value 2 (Cp/Cv) 1.41 is neither 1 (isothermal) nor 1.4 (adiabatic); 1.4 is used\n"},
        {"HCR 0", options("10", "0", "1", "0", "100", "0"), 10, 1024, 1.4, 1, 0, 100, 0,
         warning + "value 2 (Cp/Cv) 0 is neither 1 (isothermal) nor 1.4 (adiabatic); 1.4 is used\n"},
        {"HCR nan", options("10", "nan", "1", "0", "100", "0"), 10, 1024, 1.4, 1, 0, 100, 0,
         warning + "value 2 (Cp/Cv) nan is neither 1 (isothermal) nor 1.4 (adiabatic); 1.4 is used\n"},
        {"force 0", options("10", "1.4", "0", "0", "100", "0"), 10, 1024, 1.4, 1, 0, 100, 0,
         warning + "value 3 (force amplitude) 0 drives nothing; 1 is used\n"},
        {"force -0", options("10", "1.4", "-0.0", "0", "100", "0"), 10, 1024, 1.4, 1, 0, 100, 0,
         warning + "value 3 (force amplitude) -0 drives nothing; 1 is used\n"},
        {"force below the smallest double", options("10", "1.4", "1e-400", "0", "100", "0"), 10, 1024, 1.4, 1, 0, 100,
         0, warning + "value 3 (force amplitude) 0 drives nothing; 1 is used\n"},
        {"force kept", options("10", "1.4", "-0.5", "0", "100", "0"), 10, 1024, 1.4, -0.5, 0, 100, 0, ""},
        {"vvso 1", options("10", "1.4", "1", "1", "100", "0"), 10, 1024, 1.4, 1, 1, 100, 0, ""},
        {"vvso 5", options("10", "1.4", "1", "5", "100", "0"), 10, 1024, 1.4, 1, 1, 100, 0,
         warning + "value 5 (vector-sum option) 5 is neither 0 nor 1; 1 is used\n"},
        {"vvso -3", options("10", "1.4", "1", "-3", "100", "0"), 10, 1024, 1.4, 1, 1, 100, 0,
         warning + "value 5 (vector-sum option) -3 is neither 0 nor 1; 1 is used\n"},
        {"sweep 0", options("10", "1.4", "1", "0", "0", "0"), 10, 1024, 1.4, 1, 0, 100, 0,
         warning + "value 6 (sweep rate) 0 gives a sweep without end; 100 is used\n"},
        {"sweep 50", options("10", "1.4", "1", "0", "50", "0"), 10, 1024, 1.4, 1, 0, 50, 0, ""},
        {"debug 3", options("10", "1.4", "1", "0", "100", "3"), 10, 1024, 1.4, 1, 0, 100, 2, ""},
        {"debug 2", options("10", "1.4", "1", "0", "100", "2"), 10, 1024, 1.4, 1, 0, 100, 2, ""},
        {"debug -1 kept", options("10", "1.4", "1", "0", "100", "-1"), 10, 1024, 1.4, 1, 0, 100, -1, ""},
        {"six values", "10\n1.4\n1\n1.5\n0\n100\n", 10, 1024, 1.4, 1, 0, 100, 0, ""},
        {"one line", "10 1.4 1 1.5 0 100 2", 10, 1024, 1.4, 1, 0, 100, 2, ""},
        {"every rule at once, in the order of the values", options("12", "1.3", "0", "2", "0", "3"), 10, 1024, 1.4,
         1, 1, 100, 2,
         warning + "value 1 (resolution bit) 12 is above 10; 10 is used\n" + warning +
             "value 2 (Cp/Cv) 1.3 is neither 1 (isothermal) nor 1.4 (adiabatic); 1.4 is used\n" + warning +
             "value 3 (force amplitude) 0 drives nothing; 1 is used\n" + warning +
             "value 5 (vector-sum option) 2 is neither 0 nor 1; 1 is used\n" + warning +
             "value 6 (sweep rate) 0 gives a sweep without end; 100 is used\n"},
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
        EXPECT_EQ(p.errors(), c.warnings) << c.what;
        EXPECT_EQ(p.memory.console(), "") << c.what;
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
        EXPECT_EQ(p.log(), "") << "driver: " << c.driver;
    }
}

TEST(ParameterFiles, DriverWithoutResonanceIsValid) {
    ParameterRun p("10 5 0 4", options("10", "1.4", "1", "0", "100", "0"));
    ASSERT_TRUE(p.status.ok()) << p.failure();
    EXPECT_EQ(p.s.Ku, 0);
}

// A value that is there but does not read as a number, whole token and all, is an error: read
// as far as it goes, "9O" would be bit 9 and "1,4" a Cp/Cv of 1. Nothing is written, not even the
// driver's sections of the log, and nothing is warned before it.
TEST(ParameterFiles, GarbledOptionIsAnErrorNamingValueAndText) {
    struct Case {
        std::string analysis;
        const char* message;
    };
    const Case cases[] = {
        {"9O\n1.4\n1\n1\n0\n100\n0\n",
         "value 1 (resolution bit) is not a whole number (found \"9O\"); use a whole number from 0 to 10"},
        {"9 O\n1.4\n1\n1\n0\n100\n0\n",
         "value 2 (Cp/Cv) is not a number (found \"O\"); use 1.4 (adiabatic) or 1 (isothermal)"},
        {"10.0\n1.4\n1\n1\n0\n100\n0\n",
         "value 1 (resolution bit) is not a whole number (found \"10.0\"); use a whole number from 0 to 10"},
        {"99999999999\n",
         "value 1 (resolution bit) is out of range (found \"99999999999\"); use a whole number from 0 to 10"},
        {"9\n1,4\n1\n1\n0\n100\n0\n",
         "value 2 (Cp/Cv) is not a number (found \"1,4\"); write 1.4, with a decimal point"},
        {"9\n1,4,1\n1\n1\n0\n100\n0\n",
         "value 2 (Cp/Cv) is not a number (found \"1,4,1\"); use 1.4 (adiabatic) or 1 (isothermal)"},
        {"9\n,\n1\n1\n0\n100\n0\n",
         "value 2 (Cp/Cv) is not a number (found \",\"); use 1.4 (adiabatic) or 1 (isothermal)"},
        {"9\n1.4\n1N\n1\n0\n100\n0\n",
         "value 3 (force amplitude) is not a number (found \"1N\"); use the amplitude in newtons, such as 1"},
        {"9\n1.4\n1\n1,25\n0\n100\n0\n",
         "value 4 (duct damping) is not a number (found \"1,25\"); write 1.25, with a decimal point"},
        {"9\n1.4\n1\n1\n0.5\n100\n0\n",
         "value 5 (vector-sum option) is not a whole number (found \"0.5\"); use 0 (every mass) or 1 (internal duct "
         "masses left out)"},
        {"9\n1.4\n1\n1\n1,0\n100\n0\n",
         "value 5 (vector-sum option) is not a whole number (found \"1,0\"); use 0 (every mass) or 1 (internal duct "
         "masses left out)"},
        {"9\n1.4\n1\n1\n0\nfast\n0\n",
         "value 6 (sweep rate) is not a number (found \"fast\"); use a number such as 100 (a 1 s sweep)"},
        {"9\n1.4\n1\n1\n0\n100\nhigh\n",
         "value 7 (debug level) is not a whole number (found \"high\"); use 0, 1 or 2"},
        {"12 1.3 0 1 5 0 2x", "value 7 (debug level) is not a whole number (found \"2x\"); use 0, 1 or 2"},
    };
    for (const Case& c : cases) {
        ParameterRun p(driver_10g_5cm_50hz, c.analysis);
        ASSERT_FALSE(p.status.ok()) << c.analysis;
        EXPECT_EQ(p.failure(), std::string("analysis_option.txt: ") + c.message) << c.analysis;
        EXPECT_EQ(p.errors(), "") << c.analysis;
        EXPECT_EQ(p.log(), "") << c.analysis;
    }
}

// A file that ends early keeps the defaults (0 before the normalisations, so Cp/Cv 1.4, force 1,
// sweep rate 100), and one warning lists each with the value taken. Six values are the short
// layout of the file and need no word.
TEST(ParameterFiles, ShortOptionFileWarnsOnceWithEachDefaultTaken) {
    const std::string warning = "lfsim: warning: analysis_option.txt: ";
    struct Case {
        const char* analysis;
        std::string warnings;
        int bit;
        double HCR, b, cd;
        int vvso;
        double sweep_rate;
        int debuglevel;
    };
    const Case cases[] = {
        {"", warning + "holds no values, so every value takes its default: resolution bit 0, Cp/Cv 1.4, force "
                       "amplitude 1, duct damping 0, vector-sum option 0, sweep rate 100, debug level 0\n",
         0, 1.4, 1, 0, 0, 100, 0},
        {" \n\t\n", warning + "holds no values, so every value takes its default: resolution bit 0, Cp/Cv 1.4, force "
                              "amplitude 1, duct damping 0, vector-sum option 0, sweep rate 100, debug level 0\n",
         0, 1.4, 1, 0, 0, 100, 0},
        {"8\n",
         warning + "ends after value 1 (resolution bit), so the values after it take their defaults: Cp/Cv 1.4, force "
                   "amplitude 1, duct damping 0, vector-sum option 0, sweep rate 100, debug level 0\n",
         8, 1.4, 1, 0, 0, 100, 0},
        {"8\n1\n2\n1.5\n",
         warning + "ends after value 4 (duct damping), so the values after it take their defaults: vector-sum option "
                   "0, sweep rate 100, debug level 0\n",
         8, 1, 2, 1.5, 0, 100, 0},
        {"8\n1\n2\n1.5\n1\n",
         warning + "ends after value 5 (vector-sum option), so the values after it take their defaults: sweep rate "
                   "100, debug level 0\n",
         8, 1, 2, 1.5, 1, 100, 0},
        {"8\n1\n2\n1.5\n1\n50\n", "", 8, 1, 2, 1.5, 1, 50, 0},
        // The values the file holds are normalised and told first; a default is never told twice.
        {"11 1.3",
         warning + "value 1 (resolution bit) 11 is above 10; 10 is used\n" + warning +
             "value 2 (Cp/Cv) 1.3 is neither 1 (isothermal) nor 1.4 (adiabatic); 1.4 is used\n" + warning +
             "ends after value 2 (Cp/Cv), so the values after it take their defaults: force amplitude 1, duct "
             "damping 0, vector-sum option 0, sweep rate 100, debug level 0\n",
         10, 1.4, 1, 0, 0, 100, 0},
    };
    for (const Case& c : cases) {
        ParameterRun p(driver_10g_5cm_50hz, c.analysis);
        ASSERT_TRUE(p.status.ok()) << c.analysis << ": " << p.failure();
        EXPECT_EQ(p.errors(), c.warnings) << "options: " << c.analysis;
        EXPECT_EQ(p.s.bit, c.bit) << c.analysis;
        EXPECT_EQ(p.s.division, 1 << c.bit) << c.analysis;
        EXPECT_EQ(p.s.HCR, c.HCR) << c.analysis;
        EXPECT_EQ(p.s.b, c.b) << c.analysis;
        EXPECT_EQ(p.s.cd, c.cd) << c.analysis;
        EXPECT_EQ(p.s.vvso, c.vvso) << c.analysis;
        EXPECT_EQ(p.s.sweep_rate, c.sweep_rate) << c.analysis;
        EXPECT_EQ(p.s.debuglevel, c.debuglevel) << c.analysis;
    }
}

// An eighth value most likely means one value too many higher up: every value after it has moved
// one place. The run goes on with the first seven, but says where the rest begins.
TEST(ParameterFiles, TextAfterTheSeventhValueIsToldWithItsLine) {
    struct Case {
        const char* analysis;
        const char* warnings;
    };
    const Case cases[] = {
        {"10\n1.4\n1\n1.5\n0\n100\n0\n5\n",
         "lfsim: warning: analysis_option.txt: holds more than seven values: the text from line 8 on is ignored\n"},
        {"10 1.4 1 1.5 0 100 0 # bit, Cp/Cv, ...\n",
         "lfsim: warning: analysis_option.txt: holds more than seven values: the text from line 1 on is ignored\n"},
        {"10\n1.4\n1\n1.5\n0\n100\n0\n\n\n", ""},
    };
    for (const Case& c : cases) {
        ParameterRun p(driver_10g_5cm_50hz, c.analysis);
        ASSERT_TRUE(p.status.ok()) << c.analysis << ": " << p.failure();
        EXPECT_EQ(p.errors(), c.warnings) << c.analysis;
        EXPECT_EQ(p.s.bit, 10);
        EXPECT_EQ(p.s.debuglevel, 0);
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
        EXPECT_EQ(p.log(), "") << c.analysis;
    }
}

}  // namespace
}  // namespace lfsim
