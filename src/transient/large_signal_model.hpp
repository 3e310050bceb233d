// The large-signal part of a voltage model and of its state: the drivers' series, the coils'
// temperatures and the ducts' flow losses as the large-signal step (transient/large_signal_step.hpp)
// takes them. Empty for a linear design, whose step is the linear map alone.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "state/large_signal.hpp"
#include "transient/coil_temperature.hpp"
#include "transient/excursion_function.hpp"

namespace lfsim {

// A driver with large-signal terms: its cone (mass), its coil's loop, and the terms.
struct LargeSignalCoil {
    int driver = 0;  // its place in the model's drivers
    std::string name;
    int mass = 0, loop = 0;
    double sign = 1;  // the coil's polarity
    bool bl = false, kms = false, le = false;
    ExcursionFunction dBl;   // Bl(x) - Bl0, N/A
    ExcursionFunction dLe;   // Le(x) - Le0, mH
    ExcursionFunction dU;    // the suspension's potential beyond its linear spring, N*mm
    std::optional<CoilThermal> thermal;
    ThermalStep heat;  // its advance over the model's step
    double Re = 0;  // ohm, the coil's own at t0
    // Its places among the unknowns of the step: the cone's x+ (Bl, Kms or Le) and the loop's
    // i+ (Bl, Le or a thermal table); -1 when it has none.
    int x_unknown = -1, i_unknown = -1;
};

// A duct's flow loss: the force -c*v*|v| on its air plug, c = k*rho*S/2.
struct LargeSignalDuct {
    int mass = 0;
    double c = 0;  // N*s^2/m^2
    int unknown = -1;  // among the Newton unknowns; -1 when it stands alone
    double g = 0;      // alone: its x+ per unit force on it, m/N
};

struct LargeSignalModel {
    bool on = false;
    std::vector<LargeSignalCoil> coils;
    std::vector<LargeSignalDuct> ducts;
    // The unknowns solved together by Newton's method: first the masses' x+ and the loops' i+,
    // in the order found; their rows of the state (x+: the mass, i+: ND + loop).
    std::vector<int> row;
    // Each unknown's input (a force on its mass, a voltage in its loop) and the response of all
    // of x+, i+, V+ to a unit of it: response[r*inputs + j], inputs = row.size() + the lone ducts.
    int inputs = 0;
    std::vector<double> response;
    std::vector<double> G;  // unknowns x unknowns: the unknowns' own rows of response
    std::vector<int> loop_unknown;  // per loop, its i+'s place among the unknowns or -1
    // One coil whose cone and loop are the only Newton unknowns: solved in straight lines.
    bool one_coil = false;
};

// What the large-signal step carries from step to step.
struct LargeSignalState {
    // The inputs of the last two steps: the next one's first guess extrapolates them.
    std::vector<double> w, w_behind;
    std::vector<double> y, y0, r, jacobian, dw;  // the unknowns and the Newton iteration's scratch
    // Per coil: Le(x) - Le0 (H) at x_n and x_(n-1), the excursion's extremes (m), the temperatures
    // and the coil's resistance at t_n.
    std::vector<double> dLe_now, dLe_behind, low, high;
    // Per coil, found at x_n for the step: Bl(x_n) - Bl0 with the coil's sign (N/A), half the
    // suspension's stiffness beyond its linear spring (N/m), the coil's resistance above re
    // (ohm); and Le(x+) - Le0 as the last iteration found it (H) with its slope (H/m).
    std::vector<double> dBl, half_stiffness, dRe, dLe_next, dLe_slope;
    std::vector<CoilTemperature> temperature;
    std::vector<double> coil_temperature, coil_resistance;
    long long iterations = 0;  // evaluations of the inputs over the run, for the benchmark and the checks
};

}  // namespace lfsim
