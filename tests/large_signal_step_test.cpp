// The large-signal time step against the linear map it extends, closed forms of the harmonics
// a nonlinear force factor or suspension makes, the describing function of a duct's flow loss,
// and its own energy balance.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "design/design_file.hpp"
#include "design/network_model.hpp"
#include "design_texts.hpp"
#include "model/response_model.hpp"
#include "numeric_support.hpp"
#include "response/frequency_response.hpp"
#include "transient/drive_signal.hpp"
#include "transient/excursion_function.hpp"
#include "transient/large_signal_step.hpp"
#include "transient/voltage_model.hpp"
#include "transient/voltage_step.hpp"

namespace lfsim {
namespace {

constexpr double pi = std::numbers::pi;

std::string with(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

struct Prepared {
    Design design;
    PhysicalModel model;
    DriverParameters driver;
    VoltageModel vm;
};

// The design's model at `rate`, with its large-signal terms unless `linear`.
Prepared prepared(const std::string& text, bool linear = false, double rate = 48000) {
    Prepared p;
    Status st = read_design(text, "test.toml", p.design);
    EXPECT_TRUE(st.ok()) << (st.ok() ? "" : st.failure().what);
    p.model = network_model(p.design).physical;
    const Drive& drive = p.design.drive;
    p.driver = driver_parameters(p.model.driver, p.model.air, drive);
    p.vm = voltage_model(p.model, coil_circuit(p.model, p.driver, drive), drive, rate);
    if (!linear) add_large_signal(p.vm, p.model, large_signal_terms(p.design));
    return p;
}

// A series with the given terms of order 1 and 2 over -10..10 mm.
ExcursionSeries series(double c0, double c1, double c2) {
    ExcursionSeries s;
    s.c[0] = c0, s.c[1] = c1, s.c[2] = c2;
    s.from = -10, s.to = 10;
    return s;
}

// ---------------------------------------------------------------------------------------------
// Terms that are all zero: the large-signal step runs its whole machinery (the Newton iteration
// on the cone and the loop, the duct's closed form or its place in the iteration) and gives the
// linear map's values bit for bit.

struct ZeroCase {
    const char* name;
    const char* from;
    const char* to;
};
class ZeroTerms : public ::testing::TestWithParam<ZeroCase> {};

TEST_P(ZeroTerms, StepAsTheLinearMapBitForBit) {
    const ZeroCase& c = GetParam();
    const std::string text = edited_design("vented.toml", c.from, c.to);
    const Prepared linear = prepared(text, true);
    Prepared large = prepared(text, true);
    LargeSignalTerms terms;
    DriverLargeSignal t;
    t.series.bl = series(linear.driver.Bl, 0, 0);
    t.series.kms = series(1.0, 0, 0);
    t.series.le = series(linear.driver.Le * 1000, 0, 0);
    CoilThermal th{2.5, 5, 1.5, 400};
    th.alpha = 0;
    t.thermal = th;
    terms.drivers.push_back(t);
    terms.ducts.push_back({1, 40e-4, 0});
    add_large_signal(large.vm, large.model, terms);
    ASSERT_TRUE(large.vm.large.on);
    std::unique_ptr<DriveSignal> signal = burst(40, 30, 0.1);
    VoltageState a = rest_state(linear.vm), b = rest_state(large.vm);
    long long differing = 0;
    for (long long n = 0; n < static_cast<long long>(0.1 / linear.vm.delta); ++n) {
        const double e = signal->at(static_cast<double>(n) * linear.vm.delta);
        step(linear.vm, a, e);
        step(large.vm, b, e);
        auto same_values = [](const std::vector<double>& u, const std::vector<double>& v) {
            if (u.size() != v.size()) return false;
            for (size_t k = 0; k < u.size(); ++k)
                if (!test::same_bits(u[k], v[k])) return false;
            return true;
        };
        const bool same = same_values(a.x, b.x) && same_values(a.xp, b.xp) && same_values(a.i_half, b.i_half) &&
                          same_values(a.V_half, b.V_half) && same_values(a.v, b.v) && same_values(a.current, b.current) &&
                          same_values({a.pressure_behind, a.work, a.loss_coils, a.loss_chambers, a.loss_damping},
                                      {b.pressure_behind, b.work, b.loss_coils, b.loss_chambers, b.loss_damping});
        if (!same) ++differing;
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(b.large.iterations, 0);
    EXPECT_EQ(b.loss_ports, 0);
    EXPECT_EQ(stored_energy(large.vm, b), stored_energy(linear.vm, a));
    EXPECT_GT(b.large.coil_temperature[0], 20);  // the coil heats, but alpha 0 keeps its resistance
}

INSTANTIATE_TEST_SUITE_P(Boxes, ZeroTerms,
                         ::testing::Values(ZeroCase{"vented", "", ""},
                                           // Dense damping over the box's walls couples the duct to the cone.
                                           ZeroCase{"vented_leak_and_absorption", "volume = 35.0",
                                                    "volume = 35.0\nql = 5\nqa = 10"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The energy balance with every term on: the voltage's work equals what the coil's resistance
// (at its temperature), the masses' damping, the chambers and the ducts' flow losses took, plus
// what is stored (the masses, the springs with the suspension's potential, the coils' magnetic
// energy with Le(x), the chambers).

struct EnergyCase {
    const char* name;
    std::string text;
    double volts;
};
void PrintTo(const EnergyCase& c, std::ostream* os) { *os << c.name; }
class LargeSignalEnergy : public ::testing::TestWithParam<EnergyCase> {};

TEST_P(LargeSignalEnergy, WorkInIsLossesPlusStored) {
    const EnergyCase& c = GetParam();
    const Prepared p = prepared(c.text);
    ASSERT_TRUE(p.vm.large.on);
    std::unique_ptr<DriveSignal> signal = burst(35, c.volts, 0.3);
    VoltageState s = rest_state(p.vm);
    const long long steps = static_cast<long long>(0.12 / p.vm.delta);
    for (long long n = 0; n < steps; ++n) step(p.vm, s, signal->at(static_cast<double>(n) * p.vm.delta));
    const double losses = s.loss_coils + s.loss_damping + s.loss_chambers + s.loss_ports;
    const double stored = stored_energy(p.vm, s);
    const double off = (s.work - losses - stored) / s.work;
    double reach = 0;
    for (size_t k = 0; k < s.large.low.size(); ++k)
        reach = std::max({reach, -s.large.low[k] * 1000, s.large.high[k] * 1000});
    std::printf("%s: work %.6g J, ports %.3g J, stored %.3g J, off by %.2e of the work; reach %.3g mm, "
                "%.2f iterations a step\n",
                c.name, s.work, s.loss_ports, stored, off, reach,
                static_cast<double>(s.large.iterations) / static_cast<double>(steps));
    EXPECT_GT(stored, 0.01 * s.work);
    EXPECT_LT(std::fabs(off), 1e-6);
}

std::string two_drivers_with_terms(const std::string& wiring) {
    const std::string front = "[driver.large_signal]\nbl1 = -0.1\nbl2 = -0.04\nbl_from = -7.0\nbl_to = 7.0\n"
                              "kms1 = 0.03\nkms2 = 0.01\nkms_from = -8.0\nkms_to = 8.0\nle1 = -0.03\nle_from = -6.0\n"
                              "le_to = 6.0\n[driver.thermal]\nrtv = 2.0\nctv = 2.0\nrtm = 1.0\nctm = 100.0\n";
    const std::string rear = "[driver.large_signal]\nbl2 = -0.06\nbl_from = -6.0\nbl_to = 6.0\nle2 = 0.002\n"
                             "le_from = -6.0\nle_to = 6.0\n";
    std::string t = with(two_drivers(wiring), "front = \"outside\"\n", "front = \"outside\"\n" + front);
    t = with(t, "front = \"box\"\n", "front = \"box\"\n" + rear);
    return with(t, "length = 200\n", "length = 200\nloss_k = 1.4\n");
}

INSTANTIATE_TEST_SUITE_P(
    Designs, LargeSignalEnergy,
    ::testing::Values(EnergyCase{"example_within_the_fits", large_signal_example(), 10},
                      // Beyond the fits' ranges the series are held: the force stays continuous.
                      EnergyCase{"example_beyond_the_fits", large_signal_example(), 45},
                      // The chamber's losses couple the duct to the cone: one Newton iteration for all.
                      EnergyCase{"example_lossy_box", with(large_signal_example(), "volume = 25.0", "volume = 25.0\nql = 7\nqa = 5"),
                                 20},
                      EnergyCase{"two_drivers_series", two_drivers_with_terms("series"), 30},
                      EnergyCase{"two_drivers_parallel", two_drivers_with_terms("parallel"), 30}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The harmonics of the excursion under a sine far below the resonance, where the cone follows
// the force quasi-statically: K*x = Bl(x)*e/Re. With Bl = Bl0*(1 + b1*x + b2*x^2), x = x1 + b1*x1^2
// + (b1^2 + b2)*x1^3 + ... for x1 = X*sin(wt), so H2/H1 = |b1|*X/2 and H3/H1 = |b1^2 + b2|*X^2/4;
// with Kms = K0*(1 + k1*x + k2*x^2), Kt*x + K0*(k1*x^2 + k2*x^3) = F gives the same with
// b1 -> -k1', b2 -> -k2', k' = k*K0/Kt (Kt the suspension and the box's air together):
// H2/H1 = |k1'|*X/2, H3/H1 = |2*k1'^2 - k2'|*X^2/4. The forms neglect the mass and the damping:
// at f the mass changes the fundamental by (f/fc)^2 and the harmonic n by (n*f/fc)^2, and the
// electrical damping shifts the harmonic n's phase by about n*(f/fc)/Qtc; both are below 1 % at
// fc/32 but some per cent at fc/8, so the check runs at fc/32. The next terms of the series
// are of relative order (b1*X)^2, b2*X^2 and k2*X^2, which stay near 0.02 here; with k1 and k2
// together the fifth-order terms add to H3 about 8*(k1'*X)^2 (6 % at 3 mm, by the exact static
// solution), so that case runs at 2 mm. The pressure follows the cone's
// acceleration, so its harmonics stand n^2 times higher against the fundamental.

struct HarmonicCase {
    const char* name;
    bool suspension;  // the terms are Kms's (else Bl's)
    double c1, c2;    // per mm and per mm^2, relative to the value at rest
    int harmonic;
    double X = 3;     // mm, about
};
void PrintTo(const HarmonicCase& c, std::ostream* os) { *os << c.name; }
class QuasiStaticHarmonics : public ::testing::TestWithParam<HarmonicCase> {};

const std::string harmonic_driver =
    "[driver]\nmass = 25.0\nradius = 8.3\nfs = 32.0\nqms = 5.0\nre = 6.0\nbl = 5.0\nle = 0.5\n"
    "back = \"box\"\nfront = \"outside\"\n[[chamber]]\nname = \"box\"\nvolume = 400.0\n";

// The amplitude of the harmonic n of y over whole periods of N samples (sample k at phase 2*pi*k/N).
double harmonic_amplitude(const std::vector<double>& y, int N, int n) {
    double re = 0, im = 0;
    for (size_t k = 0; k < y.size(); ++k) {
        const double phase = 2 * pi * n * static_cast<double>(k % static_cast<size_t>(N)) / N;
        re += y[k] * std::cos(phase);
        im += y[k] * std::sin(phase);
    }
    return 2 * std::hypot(re, im) / static_cast<double>(y.size());
}

TEST_P(QuasiStaticHarmonics, FollowTheClosedForm) {
    const HarmonicCase& c = GetParam();
    Prepared p = prepared(harmonic_driver, true);
    const double K0 = p.model.driver.Mms * std::pow(2 * pi * p.model.driver.fs, 2), Kt = p.model.K[0][0];
    LargeSignalTerms terms;
    DriverLargeSignal t;
    if (c.suspension) t.series.kms = series(K0 / 1000, K0 / 1000 * c.c1, K0 / 1000 * c.c2);
    else t.series.bl = series(p.driver.Bl, p.driver.Bl * c.c1, p.driver.Bl * c.c2);
    terms.drivers.push_back(t);
    add_large_signal(p.vm, p.model, terms);
    // Whole periods of N samples at about fc/32; the voltage for about X.
    const double fc = std::sqrt(Kt / p.model.M[0]) / (2 * pi), rate = 48000;
    const int N = static_cast<int>(std::round(rate * 32 / fc));
    const double w = 2 * pi * rate / N;
    const double volts = c.X * 1e-3 * p.driver.Re * Kt / p.driver.Bl;  // peak
    ASSERT_EQ(p.vm.substeps, 1);
    VoltageState s = rest_state(p.vm);
    std::vector<double> x, pressure;
    for (long long n = 0; n < 3LL * N + 1; ++n) {
        step(p.vm, s, volts * std::sin(w * static_cast<double>(n) / rate));
        if (n > N) pressure.push_back(s.pressure_behind);  // of step n - 1
        if (n >= N && n < 3LL * N) x.push_back(s.x[0]);    // x+ of step n: x at n + 1
    }
    const double X = harmonic_amplitude(x, N, 1) * 1000;  // mm
    const double Hx = harmonic_amplitude(x, N, c.harmonic) * 1000 / X;
    const double Hp = harmonic_amplitude(pressure, N, c.harmonic) / harmonic_amplitude(pressure, N, 1);
    const double b1 = c.suspension ? -c.c1 * K0 / Kt : c.c1, b2 = c.suspension ? -c.c2 * K0 / Kt : c.c2;
    const double expected = c.harmonic == 2 ? std::fabs(b1) * X / 2
                            : c.suspension  ? std::fabs(2 * b1 * b1 + b2) * X * X / 4
                                            : std::fabs(b1 * b1 + b2) * X * X / 4;
    const double n2 = c.harmonic * c.harmonic;
    std::printf("%s: f %.4g Hz (fc %.4g Hz), X %.4g mm: excursion H%d/H1 %.5g, closed form %.5g (%+.2f %%); "
                "pressure's / n^2 %.5g (%+.3f %%)\n",
                c.name, w / (2 * pi), fc, X, c.harmonic, Hx, expected, 100 * (Hx / expected - 1), Hp / n2,
                100 * (Hp / n2 / Hx - 1));
    EXPECT_NEAR(X, c.X, 0.1 * c.X);
    EXPECT_NEAR(Hx / expected, 1, 0.05);
    EXPECT_NEAR(Hp / n2 / Hx, 1, 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Series, QuasiStaticHarmonics,
    ::testing::Values(HarmonicCase{"bl_first_order_H2", false, -0.015, 0, 2},
                      HarmonicCase{"bl_second_order_H3", false, 0, -0.003, 3},
                      HarmonicCase{"bl_both_H3", false, -0.02, 0.001, 3},
                      HarmonicCase{"kms_first_order_H2", true, 0.02, 0, 2},
                      HarmonicCase{"kms_second_order_H3", true, 0, 0.002, 3},
                      HarmonicCase{"kms_both_H3", true, 0.02, -0.002, 3, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// A duct's flow loss against its describing function: for v = V*sin(wt) the fundamental of
// v*|v| is 8/(3*pi)*V^2*sin(wt), so the plug sees the resistance (4/(3*pi))*k*rho*S*V. At the
// duct's resonance, where its speed is highest and the loss matters most, the time step's speed
// amplitude equals the frequency solve's with that resistance on the plug, V found so that the
// two agree (by bisection: more V, more resistance, less speed).

class PortCompression : public ::testing::TestWithParam<double> {};

TEST_P(PortCompression, FollowsTheDescribingFunction) {
    const double volts = GetParam(), k = 1.5;
    const std::string text = edited_design("vented.toml", "damping = 1.0", "damping = 1.0\nloss_k = 1.5");
    const Prepared p = prepared(text);
    const int port = p.model.ducts[0].mass;
    const double S = p.design.ducts[0].area * 1e-4, rho = p.model.air.rho;
    const double fb = std::sqrt(p.model.K[port][port] / p.model.M[port]) / (2 * pi);
    // The frequency solve with the equivalent resistance of a speed amplitude V.
    Drive drive = p.design.drive;
    drive.voltage = volts;
    auto solved = [&](double V) {
        PhysicalModel m = p.model;
        m.C[port] += 4 / (3 * pi) * k * rho * S * V;
        return response_at(m, p.driver, drive, fb).duct_velocity[0];
    };
    double low = 0, high = solved(0);
    for (int i = 0; i < 60; ++i) {
        const double mid = (low + high) / 2;
        (solved(mid) > mid ? low : high) = mid;
    }
    const double expected = (low + high) / 2, linear = solved(0);
    // The time step, settled for 1.5 s, over whole periods of at least 0.2 s.
    const double rate = 48000, w = 2 * pi * fb;
    const double settle = 1.5, window = std::ceil(0.2 * fb) / fb;
    VoltageState s = rest_state(p.vm);
    double re = 0, im = 0;
    long long count = 0;
    for (long long n = 0; n < static_cast<long long>((settle + window) * rate); ++n) {
        const double t = static_cast<double>(n) / rate;
        step(p.vm, s, volts * std::sqrt(2.0) * std::sin(w * t));
        if (t < settle) continue;
        re += s.v[port] * std::cos(w * t);
        im += s.v[port] * std::sin(w * t);
        ++count;
    }
    const double V = 2 * std::hypot(re, im) / static_cast<double>(count);
    std::printf("%g V at fb %.4g Hz: duct speed %.4g m/s (linear %.4g m/s), describing function %.4g m/s "
                "(%+.2f %%)\n",
                volts, fb, V, linear, expected, 100 * (V / expected - 1));
    EXPECT_LT(expected, 0.9 * linear);  // the loss compresses the port
    EXPECT_NEAR(V / expected, 1, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Voltages, PortCompression, ::testing::Values(5.0, 20.0));

// ---------------------------------------------------------------------------------------------
// Small signals: the example driver with every term approaches the linear model, and the
// difference falls with the square of the voltage (each term's first effect is of second
// order: a series' slope times the excursion, the duct's v*|v|; the coil's heating, of the
// power, changes the response only at the third).

TEST(LargeSignalStep, SmallSignalsDifferFromTheLinearByTheSquareOfTheVoltage) {
    const std::string text = large_signal_example();
    const Prepared linear = prepared(text, true), large = prepared(text);
    std::unique_ptr<DriveSignal> signal = burst(50, 1, 0.2);
    std::vector<double> differences;
    for (const double volts : {0.05, 0.1, 0.2}) {
        VoltageState a = rest_state(linear.vm), b = rest_state(large.vm);
        double sum = 0, size = 0;
        for (long long n = 0; n < static_cast<long long>(0.2 / linear.vm.delta); ++n) {
            const double e = volts * signal->at(static_cast<double>(n) * linear.vm.delta);
            step(linear.vm, a, e);
            step(large.vm, b, e);
            sum += (b.pressure_behind - a.pressure_behind) * (b.pressure_behind - a.pressure_behind);
            size += a.pressure_behind * a.pressure_behind;
        }
        differences.push_back(std::sqrt(sum));
        std::printf("%g V: the difference's rms %.4g of the linear pressure's\n", volts, std::sqrt(sum / size));
    }
    const double first = differences[1] / differences[0], second = differences[2] / differences[1];
    std::printf("doubling the voltage multiplies the difference by %.4f and %.4f (square law 4)\n", first, second);
    EXPECT_NEAR(first / 4, 1, 0.03);
    EXPECT_NEAR(second / 4, 1, 0.03);
}

// ---------------------------------------------------------------------------------------------
// The functions of the excursion: the divided difference across the fits' ends equals the
// difference quotient of the values, and the suspension's potential is the integral of its
// force beyond the linear spring (Simpson's rule on the series, split at the ends), whose slope
// it has everywhere, held stiffness beyond the range included.

// The integral of (Kms(s) - Kms0)*s from 0 to x by Simpson's rule, each side of an end apart.
double integrated_potential(const ExcursionSeries& kms, double x) {
    auto force = [&kms](double s) { return (kms.value(s) - kms.c[0]) * s; };
    auto simpson = [&force](double a, double b) {
        const int n = 2000;
        const double h = (b - a) / n;
        double sum = force(a) + force(b);
        for (int i = 1; i < n; ++i) sum += (i % 2 ? 4 : 2) * force(a + i * h);
        return sum * h / 3;
    };
    double total = 0, at = 0;
    for (const double end : {kms.from, kms.to})
        if ((x < end && end < 0) || (x > end && end > 0)) {
            total += simpson(at, end);
            at = end;
        }
    return total + simpson(at, x);
}

TEST(ExcursionFunctions, DividedDifferencesAcrossTheEndsAndThePotential) {
    ExcursionSeries bl;
    bl.c = {7.2, -0.12, -0.055, 0.002, 0.0004};
    bl.from = -8, bl.to = 6;
    ExcursionSeries kms = bl;
    kms.c = {2.1, -0.02, 0.012, -0.0005};
    const ExcursionFunction dBl = change_of(bl), dU = potential_of(kms);
    const struct {
        double a, b;
    } pairs[] = {{1.0, 2.5}, {-3.0, -2.999}, {4.0, 4.0}, {-9.0, -7.0}, {5.5, 6.5}, {-8.5, 7.0}, {7.0, 9.0}, {-9.0, -9.0}, {6.0, 6.0}};
    for (const auto& q : pairs) {
        auto change = [&bl](double x) { return bl.value(x) - bl.c[0]; };
        const double expected_bl = q.a == q.b ? bl.slope(q.a) : (change(q.a) - change(q.b)) / (q.a - q.b);
        EXPECT_NEAR(dBl.divided(q.a, q.b), expected_bl, 1e-9 * (1 + std::fabs(expected_bl))) << q.a << " " << q.b;
        const double expected_u = q.a == q.b ? (kms.value(q.a) - kms.c[0]) * q.a
                                             : (integrated_potential(kms, q.a) - integrated_potential(kms, q.b)) / (q.a - q.b);
        EXPECT_NEAR(dU.divided(q.a, q.b), expected_u, 1e-9 * (1 + std::fabs(expected_u))) << q.a << " " << q.b;
    }
    for (const double x : {-12.0, -8.0, -3.3, 0.0, 2.2, 6.0, 10.0}) {
        EXPECT_NEAR(dU.value(x), integrated_potential(kms, x), 1e-10) << x;
        EXPECT_NEAR(dU.slope(x), (kms.value(x) - kms.c[0]) * x, 1e-12) << x;
        EXPECT_NEAR(dBl.value(x), bl.value(x) - bl.c[0], 1e-12) << x;
    }
}

// The straight-line solve of a single coil's cone and loop and the general Newton iteration
// take the same steps, to rounding, through a burst that leaves every fit's range.
TEST(LargeSignalStep, OneCoilSolveIsTheGeneralIteration) {
    const Prepared p = prepared(large_signal_example());
    ASSERT_TRUE(p.vm.large.one_coil);
    VoltageModel general = p.vm;
    general.large.one_coil = false;
    std::unique_ptr<DriveSignal> signal = burst(30, 40, 0.2);
    VoltageState a = rest_state(p.vm), b = rest_state(general);
    double worst_x = 0, worst_i = 0, peak_x = 0, peak_i = 0;
    for (long long n = 0; n < static_cast<long long>(0.2 / p.vm.delta); ++n) {
        const double e = signal->at(static_cast<double>(n) * p.vm.delta);
        step(p.vm, a, e);
        step(general, b, e);
        worst_x = std::max(worst_x, std::fabs(a.x[0] - b.x[0]));
        worst_i = std::max(worst_i, std::fabs(a.i_half[0] - b.i_half[0]));
        peak_x = std::max(peak_x, std::fabs(a.x[0]));
        peak_i = std::max(peak_i, std::fabs(a.i_half[0]));
    }
    EXPECT_GT(peak_x, 0.009);  // beyond the fits of +-8 and +-9 mm
    EXPECT_LT(worst_x, 1e-12 * peak_x);
    EXPECT_LT(worst_i, 1e-12 * peak_i);
}

}  // namespace
}  // namespace lfsim
