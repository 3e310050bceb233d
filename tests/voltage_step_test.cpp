// The time step under a voltage against the frequency solve, a closed form and its own energy
// balance.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>

#include "design_texts.hpp"
#include "design/design_file.hpp"
#include "design/network_model.hpp"
#include "model/response_model.hpp"
#include "response/frequency_response.hpp"
#include "transient/drive_signal.hpp"
#include "transient/voltage_model.hpp"
#include "transient/voltage_step.hpp"

namespace lfsim {
namespace {

struct Loaded {
    Design design;
    PhysicalModel model;
    DriverParameters driver;
};

std::string edited(const std::string& name, const std::string& from, const std::string& to) {
    bool found = true;
    std::string t = edited_design(name, from, to, &found);
    EXPECT_TRUE(found) << from;
    return t;
}

Loaded load_text(const std::string& text, const std::string& name) {
    Loaded l;
    Status st = read_design(text, name, l.design);
    EXPECT_TRUE(st.ok()) << (st.ok() ? "" : st.failure().what);
    l.model = network_model(l.design).physical;
    l.driver = driver_parameters(l.model.driver, l.model.air, l.design.drive);
    return l;
}

// Least-squares a*sin(wt) + b*cos(wt) + c over the samples given.
struct Fit {
    double s_ss = 0, s_sc = 0, s_cc = 0, s_s1 = 0, s_c1 = 0, n = 0, y_s = 0, y_c = 0, y_1 = 0;
    void add(double w, double t, double y) {
        const double s = std::sin(w * t), c = std::cos(w * t);
        s_ss += s * s, s_sc += s * c, s_cc += c * c, s_s1 += s, s_c1 += c, n += 1;
        y_s += y * s, y_c += y * c, y_1 += y;
    }
    // sqrt(a^2 + b^2) and the phase atan2(b, a): y = A*sin(wt + phase).
    std::complex<double> phasor() const {
        Eigen::Matrix3d A;
        A << s_ss, s_sc, s_s1, s_sc, s_cc, s_c1, s_s1, s_c1, n;
        const Eigen::Vector3d x = A.ldlt().solve(Eigen::Vector3d(y_s, y_c, y_1));
        return {x(0), x(1)};  // a + i*b: |.| the amplitude, arg the phase
    }
};

double degrees(double r) { return r * 180 / std::numbers::pi; }
double wrap(double deg) {
    while (deg > 180) deg -= 360;
    while (deg <= -180) deg += 360;
    return deg;
}

struct SteadyCase {
    const char* name;  // the test's
    const char* file;  // an example, or "twelve"
    const char* from = "";
    const char* to = "";
};

class SineSteadyState : public ::testing::TestWithParam<SteadyCase> {};

// A sine that has settled gives what the frequency solve gives: the pressure's amplitude
// within 0.01 dB and its phase within 0.1 degree, the excursion and every duct's air speed
// within 0.1 %.
TEST_P(SineSteadyState, EqualsTheFrequencyResponse) {
    const SteadyCase& c = GetParam();
    const Loaded l = load_text(edited(c.file, c.from, c.to), c.file);
    // A case with a loss key must have its loss in the model.
    const std::string to = c.to;
    bool lossy = false;
    for (const char* key : {"ql =", "qa =", "qp =", "fill ="})
        lossy = lossy || to.rfind(key, 0) == 0 || to.find(std::string("\n") + key) != std::string::npos;
    EXPECT_TRUE(!lossy || l.model.losses.any());
    const Drive& drive = l.design.drive;
    const VoltageModel vm = voltage_model(l.model, coil_circuit(l.model, l.driver, drive), drive, 48000);
    double worst_db = 0, worst_deg = 0, worst_x = 0, worst_v = 0;
    for (int k = 0; k < 20; ++k) {
        const double f = 10 * std::pow(40.0, k / 19.0);
        const ResponsePoint r = response_at(l.model, l.driver, drive, f);
        SignalRequest request;
        request.kind = SignalKind::sine;
        request.frequency = f;
        request.voltage = drive.voltage;
        std::unique_ptr<DriveSignal> signal;
        ASSERT_TRUE(make_drive_signal(request, "", 1, 48000, signal).ok());
        const double w = model_omega(f);
        // Settled after 1.5 s (every mode of the examples has decayed by 1e-6 by then), then
        // fitted over whole periods, at least 0.1 s.
        const double settle = 1.5;
        const double window = std::ceil(0.1 * f) / f;
        const long long steps = static_cast<long long>((settle + window) / vm.delta) + 2;
        const long long first = static_cast<long long>(settle / vm.delta);
        VoltageState s = rest_state(vm);
        Fit p, x0;
        std::vector<Fit> ducts(l.model.ducts.size());
        for (long long n = 0; n < steps; ++n) {
            const double t = static_cast<double>(n) * vm.delta;
            step(vm, s, signal->at(t));
            if (n <= first) continue;
            x0.add(w, t, s.xn_now[0]);
            p.add(w, t - vm.delta, s.pressure_behind);
            for (size_t d = 0; d < ducts.size(); ++d) ducts[d].add(w, t, s.v[l.model.ducts[d].mass]);
        }
        const std::complex<double> P = p.phasor();
        const double db = 20 * std::log10(std::abs(P) / std::sqrt(2.0) / std::abs(r.p));
        const double deg = wrap(degrees(std::arg(P)) - r.phase_deg);
        // With several drivers, the first driver's own excursion.
        const double ex =
            std::abs(x0.phasor()) * 1000 / (r.driver_excursion_mm.empty() ? r.excursion_mm : r.driver_excursion_mm[0]) - 1;
        worst_db = std::max(worst_db, std::fabs(db));
        worst_deg = std::max(worst_deg, std::fabs(deg));
        worst_x = std::max(worst_x, std::fabs(ex));
        EXPECT_LT(std::fabs(db), 0.01) << f << " Hz";
        EXPECT_LT(std::fabs(deg), 0.1) << f << " Hz";
        EXPECT_LT(std::fabs(ex), 1e-3) << f << " Hz";
        for (size_t d = 0; d < ducts.size(); ++d) {
            const double dv = std::abs(ducts[d].phasor()) / r.duct_velocity[d] - 1;
            worst_v = std::max(worst_v, std::fabs(dv));
            EXPECT_LT(std::fabs(dv), 1e-3) << f << " Hz, " << l.model.ducts[d].name;
        }
    }
    std::printf("%s: substeps %d, worst %.2e dB, %.2e deg, excursion %.2e, duct speed %.2e\n", c.name,
                vm.substeps, worst_db, worst_deg, worst_x, worst_v);
}

INSTANTIATE_TEST_SUITE_P(Examples, SineSteadyState,
                         ::testing::Values(
                             SteadyCase{"sealed", "sealed.toml"}, SteadyCase{"vented", "vented.toml"},
                             SteadyCase{"bandpass4", "bandpass4.toml"}, SteadyCase{"bandpass6", "bandpass6.toml"},
                             SteadyCase{"passive_radiator", "passive_radiator.toml"},
                             SteadyCase{"case1", "case1.toml"}, SteadyCase{"twelve_subchambers", "twelve"},
                             // The box losses as states: a leak, an absorption, both, a fill, a port's loss.
                             SteadyCase{"vented_leak", "vented.toml", "volume = 35.0", "volume = 35.0\nql = 7"},
                             SteadyCase{"vented_absorption", "vented.toml", "volume = 35.0", "volume = 35.0\nqa = 5"},
                             SteadyCase{"vented_leak_and_absorption", "vented.toml", "volume = 35.0",
                                        "volume = 35.0\nql = 5\nqa = 10"},
                             SteadyCase{"sealed_fill_and_leak", "sealed.toml", "[[chamber]]",
                                        "[[chamber]]\nfill = 0.8\nql = 10"},
                             SteadyCase{"vented_port_loss", "vented.toml", "damping = 1.0", "damping = 1.0\nqp = 20"},
                             SteadyCase{"bandpass6_leaks", "bandpass6.toml", "[[duct]]",
                                        "ql = 8\nqa = 30\n[[duct]]"},
                             // Several drivers, each coil its own loop or all in one.
                             SteadyCase{"two_drivers_parallel", "parallel"}, SteadyCase{"two_drivers_series", "series"},
                             // The drive filters on the voltage.
                             SteadyCase{"vented_subsonic", "vented.toml", "[drive]",
                                        "[drive]\nhighpass_hz = 25\nhighpass_order = 3"},
                             SteadyCase{"sealed_linkwitz", "sealed.toml", "[drive]",
                                        "[drive]\nlinkwitz_f0 = 50\nlinkwitz_q0 = 0.9\nlinkwitz_fp = 25\n"
                                        "linkwitz_qp = 0.6\nhighpass_hz = 15\nhighpass_order = 2"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lfsim

namespace lfsim {
namespace {

// A voltage step on a sealed box with Le = 0: the cone is a second-order system under the force
// Bl*E/Re, damped by Rms + Bl^2/Re, and its acceleration (the pressure) is the step response
// of the second-order high-pass, p(t) = rho*Sd/(2*pi*d) * (F/M)*e^(-a*t)*(cos(wd*t) - (a/wd)*sin(wd*t)).
TEST(VoltageStep, SealedBoxStepIsTheSecondOrderHighPass) {
    const Loaded l = load_text(edited("sealed.toml", "le = ", "# le = "), "sealed.toml");
    ASSERT_EQ(l.driver.Le, 0);
    const Drive& drive = l.design.drive;
    const VoltageModel vm = voltage_model(l.model, coil_circuit(l.model, l.driver, drive), drive, 48000);
    SignalRequest request;
    request.kind = SignalKind::step;
    request.voltage = 10;
    std::unique_ptr<DriveSignal> signal;
    ASSERT_TRUE(make_drive_signal(request, "", 0.2, 48000, signal).ok());
    const double Re = l.driver.Re + drive.rg, Bl = l.driver.Bl, M = l.model.M[0];
    const double F = Bl * request.voltage / Re, c = l.model.C[0] + Bl * Bl / Re;
    const double a = c / (2 * M), wd = std::sqrt(l.model.K[0][0] / M - a * a);
    const double k = l.model.area[0] * l.model.air.rho / (two_pi * drive.distance);
    const double peak = std::fabs(k * F / M);
    VoltageState s = rest_state(vm);
    double worst = 0;
    for (long long n = 0; n < static_cast<long long>(0.2 / vm.delta); ++n) {
        step(vm, s, signal->at(static_cast<double>(n) * vm.delta));
        if (n < 2) continue;  // the pressure at t_(n-1); at t = 0 itself the jump's mean
        const double t = static_cast<double>(n - 1) * vm.delta;
        const double p = k * (F / M) * std::exp(-a * t) * (std::cos(wd * t) - a / wd * std::sin(wd * t));
        worst = std::max(worst, std::fabs(s.pressure_behind - p));
    }
    std::printf("step response: largest difference %.3e of the peak %.4g Pa\n", worst / peak, peak);
    EXPECT_LT(worst, 1e-4 * peak);
}

struct EnergyCase {
    const char* name;
    const char* file;
    const char* from;
    const char* to;
};

class BurstEnergy : public ::testing::TestWithParam<EnergyCase> {};

// Halfway through a burst, with much of its energy still in the box, the voltage's work equals what the coil's resistance, the
// masses' damping and the chambers' losses took plus what is still stored, to rounding.
TEST_P(BurstEnergy, WorkInIsLossesPlusStored) {
    const EnergyCase& c = GetParam();
    const Loaded l = load_text(edited(c.file, c.from, c.to), c.file);
    const Drive& drive = l.design.drive;
    const VoltageModel vm = voltage_model(l.model, coil_circuit(l.model, l.driver, drive), drive, 48000);
    std::unique_ptr<DriveSignal> signal = burst(40, 20, 0.3);
    VoltageState s = rest_state(vm);
    for (long long n = 0; n < static_cast<long long>(0.08 / vm.delta); ++n)
        step(vm, s, signal->at(static_cast<double>(n) * vm.delta));
    const double losses = s.loss_coils + s.loss_damping + s.loss_chambers;
    const double stored = stored_energy(vm, s);
    std::printf("%s: work %.6g J, losses %.6g J, stored %.3g J, off by %.2e of the work\n", c.name, s.work, losses,
                stored, (s.work - losses - stored) / s.work);
    EXPECT_GT(stored, 0.01 * s.work);
    EXPECT_LT(std::fabs(s.work - losses - stored), 1e-6 * s.work);
}

INSTANTIATE_TEST_SUITE_P(
    Designs, BurstEnergy,
    ::testing::Values(EnergyCase{"vented", "vented.toml", "", ""},
                      EnergyCase{"vented_all_losses", "vented.toml", "volume = 35.0", "volume = 35.0\nql = 5\nqa = 10"},
                      EnergyCase{"bandpass6_rg_subsonic", "bandpass6.toml", "[drive]",
                                 "[drive]\nrg = 0.5\nhighpass_hz = 20\nhighpass_order = 3"},
                      EnergyCase{"passive_radiator_absorption", "passive_radiator.toml", "volume = 30.0",
                                 "volume = 30.0\nqa = 3"},
                      EnergyCase{"twelve_subchambers", "twelve", "", ""},
                      EnergyCase{"two_drivers_parallel", "parallel", "", ""},
                      EnergyCase{"two_drivers_series", "series", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lfsim

namespace lfsim {
namespace {

// The step by its linear map follows the equations stepped in their order (from which the map
// is formed) through a burst, to rounding, for a lossy box with a filter and for coils in series.
TEST(VoltageStep, MapFollowsTheEquations) {
    const std::pair<const char*, std::string> cases[] = {
        {"vented.toml", edited("vented.toml", "volume = 35.0", "volume = 35.0\nql = 5\nqa = 10")},
        {"bandpass6.toml", edited("bandpass6.toml", "[drive]", "[drive]\nhighpass_hz = 20\nhighpass_order = 3")},
        {"series", edited("series", "", "")},
        {"twelve", edited("twelve", "", "")}};
    for (const auto& [name, text] : cases) {
        const Loaded l = load_text(text, name);
        const Drive& drive = l.design.drive;
        const VoltageModel vm = voltage_model(l.model, coil_circuit(l.model, l.driver, drive), drive, 48000);
        std::unique_ptr<DriveSignal> signal = burst(60, 10, 0.1);
        VoltageState fast = rest_state(vm), plain = rest_state(vm);
        double worst_x = 0, largest_x = 0, worst_i = 0, largest_i = 0;
        for (long long n = 0; n < 4800; ++n) {
            const double e = signal->at(static_cast<double>(n) * vm.delta);
            step(vm, fast, e);
            reference_step(vm, plain, e);
            for (int a = 0; a < vm.ND; ++a) {
                worst_x = std::max(worst_x, std::fabs(fast.x[a] - plain.x[a]));
                largest_x = std::max(largest_x, std::fabs(plain.x[a]));
            }
            worst_i = std::max(worst_i, std::fabs(fast.current[0] - plain.current[0]));
            largest_i = std::max(largest_i, std::fabs(plain.current[0]));
        }
        EXPECT_LT(worst_x, 1e-10 * largest_x) << name;
        EXPECT_LT(worst_i, 1e-10 * largest_i) << name;
        EXPECT_NEAR(fast.work, plain.work, 1e-10 * plain.work) << name;
    }
}

}  // namespace
}  // namespace lfsim
