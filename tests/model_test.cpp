#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "memory_run.hpp"

namespace lfsim {
namespace {

using test::failure_text;
using test::MemoryRun;
using test::text_of;

// The 10 g, 5 cm, 50 Hz, Qm 4 driver; bit 10, Cp/Cv 1.4, duct damping cd; random noise (so the
// time base asks nothing); then the first record of cases.
struct ModelRun {
    MemoryRun memory;
    ModelState s;
    Status status;

    explicit ModelRun(const std::string& cases, const std::string& cd = "1", const std::string& debug = "0")
        : memory({{"driver_parameters.txt", test::driver_10g_5cm_50hz},
                  {"analysis_option.txt", "10\n1.4\n1\n" + cd + "\n0\n100\n" + debug + "\n"},
                  {"cases.txt", cases}}) {
        memory.open_files();
        s.choice = 2;
        status = test::prepare_first_case(s, memory.run);
    }
    Status next_case(int record) { return test::prepare_next_case(s, memory.run, record); }
    std::string console() { return memory.console(); }
    std::string log() { return text_of(memory.run.debuglog); }
};

const double A0 = 25 * 3.141592;  // the 5 cm driver, cm^2
const double M0 = 10 * 0.001;     // kg
const double Ku = 50.0 * 50.0 * (6.283184 * 6.283184) * M0;
const double delta = (1 / 100.0) / 1024;  // the noise time base at bit 10

double chamber_stiffness(double litres) { return A0 * 1.4 * A0 * 1e-8 * 101300 / (litres / 1000); }

TEST(MassVectors, DuctOfFiveSquareCentimetresAndFiftyMillimetresHoldsThirtyMilligrams) {
    ModelRun m("1 1 10 2 5 5 50 50 0");
    ASSERT_TRUE(m.status.ok());
    EXPECT_EQ(m.s.M[1], 5 * 0.0001 * 50 * 0.001 * 1.2);
    EXPECT_NEAR(m.s.M[1], 0.00003, 1e-18);
    EXPECT_EQ(m.s.M[2], m.s.M[1]);
    EXPECT_EQ(m.s.R[1], 5 / A0);
    EXPECT_EQ(m.s.V[0], 10.0 / 1000);
    EXPECT_EQ(m.s.V[1], 2.0 / 1000);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m.s.MP[i], 2 * m.s.M[i] + m.s.C[i] * delta) << i;
        EXPECT_EQ(m.s.MM[i], 2 * m.s.M[i] - m.s.C[i] * delta) << i;
    }
    char rows[256];
    std::snprintf(rows, sizeof rows, "M[i]\tC[i]\n%f\t%f\n%f\t%f\n%f\t%f\n", m.s.M[0], m.s.C[0], m.s.M[1], m.s.C[1],
                  m.s.M[2], m.s.C[2]);
    EXPECT_NE(m.console().find(rows), std::string::npos) << m.console();
    EXPECT_EQ(std::string(rows).substr(0, 37), "M[i]\tC[i]\n0.010000\t0.785398\n0.000030\t");
}

TEST(MassVectors, UndampedDuctHasNoDampingEffect) {
    ModelRun m("1 1 10 2 5 5 50 50 0", "0", "1");
    ASSERT_TRUE(m.status.ok());
    EXPECT_EQ(m.s.C[1], 0);
    EXPECT_EQ(m.s.MP[1], 2 * m.s.M[1]);
    EXPECT_EQ(m.s.MM[1], m.s.MP[1]);
    std::string log = m.log();
    char driver_effect[32];
    std::snprintf(driver_effect, sizeof driver_effect, "%f\t", 1 - m.s.MM[0] / m.s.MP[0]);
    EXPECT_NE(log.find(std::string("\n-- damping effects below --\n") + driver_effect + "0.000000\t0.000000\t\n"),
              std::string::npos);
    // A non-zero debug level adds the converted units, with the masses in kilograms.
    EXPECT_NE(log.find("Chamber Volume in converted SI unit\n\t0 :\t0.010000[m3]\n\t1 :\t0.002000[m3]\n"),
              std::string::npos);
    EXPECT_NE(log.find("\t1 :\t5.000000[cm2]\t0.063662[-]\t0.000030[kg]\n"), std::string::npos);
}

TEST(MassVectors, NegativeDampingMayNotOutweighADuctMass) {
    ModelRun mild("1 1 10 2 5 5 50 50 0", "-0.5");
    ASSERT_TRUE(mild.status.ok()) << failure_text(mild.status);
    EXPECT_LT(mild.s.C[1], 0);
    EXPECT_EQ(mild.s.MP[1], 2 * mild.s.M[1] + mild.s.C[1] * delta);

    ModelRun overwhelming("1 1 10 2 5 5 50 50 0", "-1e9");
    EXPECT_EQ(failure_text(overwhelming.status),
              "analysis_option.txt: value 4 (duct damping) -1000000000.000000 outweighs the air mass of duct 1 at "
              "the time step 0.000010 s (2*M + C*delta must stay above 0)");
}

TEST(StepMatrices, ChamberStiffnessOfTenLitres) {
    ModelRun m("1 0 10 0");
    ASSERT_TRUE(m.status.ok());
    EXPECT_EQ(m.s.KS[0], chamber_stiffness(10));
    const double A0_squared = A0 * A0;
    EXPECT_NEAR(m.s.KS[0], A0_squared * 1.4 * 1e-8 * 101300 / 0.01, 1e-12 * m.s.KS[0]);
    char line[96];
    std::snprintf(line, sizeof line, "STANDARD STIFFNESS MATRIX 0\t%f\n\n", m.s.KS[0]);
    EXPECT_NE(m.console().find(line), std::string::npos);
    std::snprintf(line, sizeof line, "\nSTANDARD STIFFNESS VECTOR\n\ni\tKS\n0\t%f\n\n", m.s.KS[0]);
    EXPECT_NE(m.log().find(line), std::string::npos);
}

TEST(StepMatrices, StandardMatrixOfOneSubChamber) {
    ModelRun m("1 1 10 2 5 5 50 50 0");
    ASSERT_TRUE(m.status.ok());
    const double k0 = chamber_stiffness(10), k1 = chamber_stiffness(2);
    EXPECT_EQ(m.s.KS[1], k1);
    const double expected[3][3] = {{k0 + Ku, k0, 0}, {k0, k0 + k1, -k1}, {0, -k1, k1}};
    for (int i = 0; i < max_masses; ++i)
        for (int j = 0; j < max_masses; ++j) {
            double want = i < 3 && j < 3 ? expected[i][j] : 0;
            EXPECT_EQ(m.s.KH[i][j], want) << i << "," << j;
            EXPECT_EQ(m.s.K[i][j], want * m.s.R[i] * m.s.R[j]) << i << "," << j;
        }
    // The log lists KH row by row, every entry followed by a tab.
    char rows[512];
    std::snprintf(rows, sizeof rows, "STANDARD STIFFNESS MATRIX\n\n%f\t%f\t%f\t\n%f\t%f\t%f\t\n%f\t%f\t%f\t\n\n",
                  k0 + Ku, k0, 0.0, k0, k0 + k1, -k1, 0.0, -k1, k1);
    EXPECT_NE(m.log().find(rows), std::string::npos);
}

TEST(StepMatrices, ClosedBoxStepMatrixIsOneEntry) {
    ModelRun m("1 0 10 0");
    ASSERT_TRUE(m.status.ok());
    const double K00 = chamber_stiffness(10) + Ku;
    EXPECT_EQ(m.s.KH[0][0], K00);
    EXPECT_EQ(m.s.K[0][0], K00);
    const double MP0 = 2 * M0 + m.s.C[0] * delta;
    EXPECT_EQ(m.s.MP[0], MP0);
    EXPECT_EQ(m.s.Q[0][0], 2 * (2 * M0 - delta * delta * K00) / MP0);
    EXPECT_EQ(m.s.Q[0][1], 0);
    EXPECT_EQ(m.s.Q[1][0], 0);
}

TEST(StepMatrices, EqualAreasMakeTheActualMatrixTheStandardOne) {
    // Duct areas written to the last digit of the driver area, so every ratio is exactly 1.
    char area[32];
    std::snprintf(area, sizeof area, "%.17g", A0);
    std::string a = area;
    ModelRun m("1 2 10 2 3 " + a + " " + a + " " + a + " " + a + " 50 50 20 20 0");
    ASSERT_TRUE(m.status.ok());
    for (int i = 0; i < 5; ++i) ASSERT_EQ(m.s.R[i], 1) << i;
    EXPECT_EQ(m.s.K, m.s.KH);
    EXPECT_NE(m.s.KH[1][3], 0);
}

TEST(StepMatrices, EveryCaseStartsAtRestWithNothingLeftFromTheLast) {
    ModelRun m("1 2 10 2 3 5 5 4 4 50 50 20 20 1\n2 1 8 4 6 6 70 70 0\n");
    ASSERT_TRUE(m.status.ok());
    // What a simulation of the first case would have left behind.
    for (int i = 0; i < max_masses; ++i) {
        m.s.xp[i] = m.s.xc[i] = m.s.xn[i] = m.s.force[i] = 1;
        for (int j = 0; j < max_masses; ++j) m.s.KH[i][j] = m.s.K[i][j] = m.s.Q[i][j] = 7;
    }
    m.s.choice = 3;
    Status st = m.next_case(2);
    ASSERT_TRUE(st.ok()) << failure_text(st);
    ASSERT_EQ(m.s.ND, 3);
    for (int i = 0; i < max_masses; ++i) {
        EXPECT_EQ(m.s.xp[i], 0);
        EXPECT_EQ(m.s.xc[i], 0);
        EXPECT_EQ(m.s.xn[i], 0);
        EXPECT_EQ(m.s.force[i], 0);
        for (int j = 0; j < max_masses; ++j) {
            if (i < 3 && j < 3) continue;
            EXPECT_EQ(m.s.KH[i][j], 0) << i << "," << j;
            EXPECT_EQ(m.s.K[i][j], 0) << i << "," << j;
            EXPECT_EQ(m.s.Q[i][j], 0) << i << "," << j;
        }
    }
    EXPECT_EQ(m.s.KH[1][2], -chamber_stiffness(4));
    // The sequence base of the second case: one second at 10 Hz.
    const double sequence_delta = (1 / 10.0) / 1024;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double mass = i == j ? m.s.M[i] : 0;
            EXPECT_EQ(m.s.MK[i][j], (2 * mass - sequence_delta * sequence_delta * m.s.K[i][j]) * 2);
            EXPECT_EQ(m.s.Q[i][j], m.s.MK[i][j] / m.s.MP[i]);
        }
}

}  // namespace
}  // namespace lfsim
