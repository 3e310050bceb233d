// The two-node thermal model of the voice coil and the magnet against its closed forms: the
// steady rise P*(Rtv + Rtm), the two time constants, and the rise in time under a step of power.
#include <gtest/gtest.h>

#include <cmath>

#include "transient/coil_temperature.hpp"

namespace lfsim {
namespace {

// Magnitudes of a 6-8 inch woofer: a coil of a few J/K on a magnet of some hundreds.
CoilThermal woofer() {
    CoilThermal th;
    th.rtv = 2.5, th.ctv = 5.0, th.rtm = 1.5, th.ctm = 400.0, th.ambient = 25;
    return th;
}

TEST(CoilTemperature, TimeConstantsSolveTheCharacteristicEquation) {
    const CoilThermal th = woofer();
    const ThermalTimes t = time_constants(th);
    // s^2 - (a + b + c)*s + a*c = 0 in s = 1/tau: the roots' product and sum.
    EXPECT_NEAR(t.fast * t.slow, th.ctv * th.rtv * th.ctm * th.rtm, 1e-9 * t.fast * t.slow);
    const double sum = 1 / (th.ctv * th.rtv) + 1 / (th.ctm * th.rtv) + 1 / (th.ctm * th.rtm);
    EXPECT_NEAR(1 / t.fast + 1 / t.slow, sum, 1e-12 * sum);
    // With the magnet far the heavier: the coil settles onto the magnet through Rtv, and the
    // magnet, the coil riding on it, into the air through Rtm.
    EXPECT_NEAR(t.fast, th.ctv * th.rtv, 0.02 * th.ctv * th.rtv);
    EXPECT_NEAR(t.slow, th.ctm * th.rtm, 0.02 * th.ctm * th.rtm);
}

// From the ambient under a step of power P: Tv - Ta = P*R + A1*exp(-t/tf) + A2*exp(-t/ts) with
// Tv(0) = Ta and dTv/dt(0) = P/Ctv fixing A1 and A2.
TEST(CoilTemperature, RiseUnderAStepOfPowerFollowsTheTwoExponentials) {
    const CoilThermal th = woofer();
    const double P = 10;
    const ThermalTimes t = time_constants(th);
    const double R = steady_rise(th, P);
    EXPECT_DOUBLE_EQ(R, 40.0);
    // A1 + A2 = -R, A1/tf + A2/ts = -P/Ctv.
    const double A1 = (-P / th.ctv + R / t.slow) / (1 / t.fast - 1 / t.slow);
    const double A2 = -R - A1;
    CoilTemperature T = at_ambient(th);
    const double dt = t.fast / 200;
    double time = 0;
    for (double check : {0.5 * t.fast, 3 * t.fast, 0.5 * t.slow, 2 * t.slow, 12 * t.slow}) {
        while (time < check - dt / 2) advance(th, P, dt, T), time += dt;
        const double expected = th.ambient + R + A1 * std::exp(-time / t.fast) + A2 * std::exp(-time / t.slow);
        EXPECT_NEAR(T.Tv, expected, 1e-4 * R) << time;
    }
    // Settled: the coil P*(Rtv + Rtm) above the ambient, the magnet P*Rtm.
    EXPECT_NEAR(T.Tv - th.ambient, R, 1e-4 * R);
    EXPECT_NEAR(T.Tm - th.ambient, P * th.rtm, 1e-4 * R);
}

// The trapezoidal rule holds the steady state exactly, at any step.
TEST(CoilTemperature, SteadyStateStaysPutAtAnyStep) {
    const CoilThermal th = woofer();
    const double P = 7;
    for (double dt : {1e-5, 0.1, 100.0}) {
        CoilTemperature T{th.ambient + steady_rise(th, P), th.ambient + P * th.rtm};
        for (int n = 0; n < 10; ++n) advance(th, P, dt, T);
        EXPECT_NEAR(T.Tv, th.ambient + steady_rise(th, P), 1e-10) << dt;
        EXPECT_NEAR(T.Tm, th.ambient + P * th.rtm, 1e-10) << dt;
    }
}

TEST(CoilTemperature, ResistanceRisesWithTheCopperCoefficient) {
    CoilThermal th = woofer();
    EXPECT_DOUBLE_EQ(coil_resistance(th, 6.0, 20), 6.0);
    EXPECT_DOUBLE_EQ(coil_resistance(th, 6.0, 120), 6.0 * (1 + 0.00393 * 100));
}

// The rule as a linear map formed once gives the rule's temperatures, to rounding, under a power
// that changes every step, at a time step's dt and at a coarse one.
TEST(CoilTemperature, FormedStepIsTheRule) {
    const CoilThermal th = woofer();
    for (double dt : {1 / 48000.0, 0.5}) {
        const ThermalStep formed = thermal_step(th, dt);
        CoilTemperature a = at_ambient(th), b = a;
        double worst = 0;
        for (int n = 0; n < 20000; ++n) {
            const double P = 40 * (1 + std::sin(0.01 * n)) * (1 + std::sin(0.37 * n));
            advance(th, P, dt, a);
            advance(formed, P, b);
            worst = std::max({worst, std::fabs(a.Tv - b.Tv), std::fabs(a.Tm - b.Tm)});
        }
        EXPECT_GT(a.Tv, th.ambient + 1) << dt;
        EXPECT_LT(worst, 1e-11 * a.Tv) << dt;
    }
}

}  // namespace
}  // namespace lfsim
