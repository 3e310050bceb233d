#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "model/natural_frequencies.hpp"
#include "model_fixture.hpp"

namespace lfsim {
namespace {

TEST(NaturalFrequencies, ClosedBoxIsOneSpringOneMass) {
    Model s;
    s.n = 0;
    s.ND = 1;
    s.M[0] = 0.02;
    s.K[0][0] = 5000;
    auto omega = natural_angular_frequencies(s);
    ASSERT_EQ(omega.size(), 1u);
    EXPECT_NEAR(omega[0], std::sqrt(5000 / 0.02), 1e-9);
}

TEST(NaturalFrequencies, TwoMassChainMatchesTheClosedForm) {
    // Masses m1, m2; springs k1 to ground on mass 0 and k2 between them.
    Model s;
    s.ND = 2;
    double m1 = 0.02, m2 = 0.001, k1 = 3000, k2 = 800;
    s.M[0] = m1;
    s.M[1] = m2;
    s.K[0][0] = k1 + k2;
    s.K[0][1] = s.K[1][0] = -k2;
    s.K[1][1] = k2;
    // det(K - w^2 M) = 0 is a quadratic in w^2.
    double a = m1 * m2, b = -((k1 + k2) * m2 + k2 * m1), c = k1 * k2;
    double hi = (-b + std::sqrt(b * b - 4 * a * c)) / (2 * a);
    double lo = (-b - std::sqrt(b * b - 4 * a * c)) / (2 * a);
    auto omega = natural_angular_frequencies(s);
    ASSERT_EQ(omega.size(), 2u);
    EXPECT_NEAR(omega[0], std::sqrt(lo), 1e-6 * std::sqrt(lo));
    EXPECT_NEAR(omega[1], std::sqrt(hi), 1e-6 * std::sqrt(hi));
    EXPECT_DOUBLE_EQ(highest_angular_frequency(s), omega[1]);
}

// With n sub-chambers, a motion of the duct air compresses no chamber when the driver stays, the
// inner ducts' flows into the main chamber cancel (one condition) and each outer duct carries
// its inner duct's flow (n conditions): 2n unknowns, n + 1 conditions, n - 1 free flow paths.
// Each is exactly 0 Hz; every other mode meets a spring and lies well above rounding.
TEST(NaturalFrequencies, FreeFlowPathsAreExactlyZeroOneFewerThanTheSubChambers) {
    for (int n = 0; n <= 12; ++n) {
        const Model s = test::built_model(n).model;
        std::vector<double> omega = natural_angular_frequencies(s);
        ASSERT_EQ(omega.size(), static_cast<size_t>(2 * n + 1));
        const size_t free_paths = n >= 2 ? static_cast<size_t>(n - 1) : 0;
        for (size_t i = 0; i < omega.size(); ++i) {
            if (i < free_paths) EXPECT_EQ(omega[i], 0.0) << n << " sub-chambers, mode " << i;
            else EXPECT_GT(omega[i], 2 * std::numbers::pi * 5) << n << " sub-chambers, mode " << i;
        }
    }
}

}  // namespace
}  // namespace lfsim
