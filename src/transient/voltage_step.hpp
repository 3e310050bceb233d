// One step of a voltage model (transient/voltage_model.hpp) and the data it changes: the
// displacements at the last two steps, the loops' currents and the lossy chambers' volumes at
// the half step behind, the filters' states, and the energy ledger.
#pragma once

#include <vector>

#include "transient/voltage_model.hpp"

namespace lfsim {

struct VoltageState {
    long long n = 0;              // the step about to be taken
    std::vector<double> x, xp;    // x_n and x_(n-1), m
    std::vector<double> i_half;   // every loop's current at n - 1/2, A
    std::vector<double> V_half;   // every lossy chamber's compressed volume at n - 1/2, m^3
    std::vector<double> z;        // two states of each filter section
    // What the step just taken found at t_n: the voltage after the filters, the centred
    // currents (A), displacements (m) and velocities (m/s).
    double e = 0;
    std::vector<double> current, xn_now, v;
    // The pressure at t_(n-1), known one step late (it needs the leak's flow on both sides).
    double pressure_behind = 0;
    // The energy ledger, J: the voltage's work, what the loops' resistances, the masses' own
    // damping and the chambers' losses took.
    double work = 0, loss_coils = 0, loss_damping = 0, loss_chambers = 0;
    double loss_ports = 0;  // the ducts' flow losses (loss_k)
    // The radiated volume's acceleration at n - 1 from the masses, and the leaks' flow at
    // n - 1 and n - 2: the pressure's parts.
    double mass_acceleration_behind = 0, leak_flow_behind = 0, leak_flow_behind2 = 0;
    std::vector<double> scratch_u, scratch_x, z_now, z_next;
    LargeSignalState large;  // a model with large-signal terms only
};

// At rest.
VoltageState rest_state(const VoltageModel& m);

// Steps from t_n to t_(n+1) under the amplifier's voltage e at t_n (before the filters), by the
// model's linear map of the state.
void step(const VoltageModel& m, VoltageState& s, double e);
// The same by the equations in their order: the map is formed from it, and proven against it.
// force (N, per mass) and volts (V, per loop), when given, act beside the model's own terms:
// the large-signal step's responses are formed from them.
void reference_step(const VoltageModel& m, VoltageState& s, double e, const double* force = nullptr,
                    const double* volts = nullptr);
// Forms the model's linear map (row_start, column, coefficient, b) from reference_step; the
// model must have no filter yet (they act on e before the map).
void form_step_map(VoltageModel& m);

// The energy held by the masses, coils and chambers between the last two steps, J (with the
// large-signal terms' own, when the model has them).
double stored_energy(const VoltageModel& m, const VoltageState& s);

}  // namespace lfsim
