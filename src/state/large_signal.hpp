// A driver's large-signal behaviour: the force factor, the suspension's stiffness and the
// coil's inductance as power series in the excursion, each over the range its fit holds, and the
// two-node thermal model of the voice coil and the magnet.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace lfsim {

inline constexpr int max_series_order = 8;

// c[0] + c[1]*x + ... + c[8]*x^8 over from..to (mm); outside the range the value at its nearer
// end, since a fitted polynomial extrapolates badly.
struct ExcursionSeries {
    std::array<double, max_series_order + 1> c{};
    double from = 0, to = 0;  // mm
    bool nonlinear() const;
    double value(double x_mm) const;
    double slope(double x_mm) const;  // per mm; 0 beyond the range, where the value is held
};

struct LargeSignal {
    std::optional<ExcursionSeries> bl;   // N/A and N/A/mm^k
    std::optional<ExcursionSeries> kms;  // N/mm and N/mm^(k+1)
    std::optional<ExcursionSeries> le;   // mH and mH/mm^k
    int line = 0;                        // of its table
    bool any() const { return bl || kms || le; }
};

// Ctv*dTv/dt = P - (Tv - Tm)/Rtv, Ctm*dTm/dt = (Tv - Tm)/Rtv - (Tm - Ta)/Rtm,
// P = i^2*Re(Tv), Re(T) = Re*(1 + alpha*(T - T0)).
struct CoilThermal {
    double rtv = 0, ctv = 0, rtm = 0, ctm = 0;  // K/W, J/K
    double alpha = 0.00393;                     // 1/K, copper
    double t0 = 20, ambient = 20;               // degC
    int line = 0;                               // of its table
};

// The large-signal terms of a model as the time step takes them: only those that change
// anything (a series with a term of order 1 or more, a thermal table, a duct's loss_k above 0).
struct DriverLargeSignal {
    int driver = 0;  // its place in the model's drivers
    LargeSignal series;  // the nonlinear series only
    std::optional<CoilThermal> thermal;
};
struct DuctFlowLoss {
    int mass = 0;
    double area = 0;  // m^2, of its air plug
    double k = 0;     // the pressure drop k*rho*v*|v|/2
};
struct LargeSignalTerms {
    std::vector<DriverLargeSignal> drivers;
    std::vector<DuctFlowLoss> ducts;
    bool any() const { return !drivers.empty() || !ducts.empty(); }
};

}  // namespace lfsim
