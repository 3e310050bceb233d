// The time step of a design with large-signal terms: the linear map of transient/voltage_step.hpp
// with the terms as forces on the masses and voltages in the coils' loops, solved with them.
//
// The scheme. Each term is discretised so that the step's energy balance stays exact, as the
// linear step's is (voltage_model.hpp):
//   Bl(x): the force Bl(x_n)*ib on the cone and the back EMF Bl(x_n)*v in the loop, both at the
//     step's centre x_n: the power one takes the other gives back.
//   Kms(x): the suspension's force beyond its linear spring (that spring stays in K) is the
//     discrete gradient of its potential U(x) = int (Kms(s) - Kms0)*s ds over the step,
//     -(U(x+) - U(x-))/(x+ - x-), so that its work over the step is -(U(x+) - U(x-))/2: the
//     change of (U(x) + U(x+))/2, the potential held between two steps.
//   Le(x): the flux at the half steps is Lh*i with Lh = (Le(x) + Le(x+))/2, so the loop's
//     equation is (Lh+*i+ - Lh-*i-)/d + R*ib = e - Bl*v; multiplied by ib its term is the
//     change of Lh*i^2/2 plus i+*i-*(Lh+ - Lh-)/2, which the force on the cone
//     (1/2)*i+*i-*(Le(x+) - Le(x-))/(x+ - x-) takes back: the reluctance force (1/2)*i^2*dLe/dx.
//   The duct's loss: the force -k*rho*S*v*|v|/2 on its air plug at the centred speed
//     v = (x+ - x-)/(2d), the speed the ledger takes its power at.
//   Re(Tv): the coil's resistance from its temperature at the step's start; the power
//     i^2*Re(Tv) at the centred current heats it over the step (coil_temperature.hpp).
// Each term's difference from the linear model is an input of the linear map: a force on a
// mass or a voltage in a loop, whose response (response) is formed once from the equations.
// The unknowns x+ of the masses with terms and i+ of their loops are then found by Newton's
// method on y = y0 + G*w(y), y0 the linear map's values and G the unknowns' own response, from
// the last two steps' inputs extrapolated. The step's coupling is weak (G on a mass is about
// d^2/M) and the loops' inputs are linear in their i+, so one evaluation of the terms and one
// Newton correction, taken with the inputs linearised about the guess, leaves the inputs right
// to far below rounding of the energy whenever the correction moves x+ by less than 1e-7 of
// the excursion; a larger one is evaluated again, until the residual is below 1e-13. One
// coil's cone and loop, the most common case, are solved in straight lines (Cramer's rule).
// A duct that nothing else in the step couples to (no dense damping between the masses) has
// its speed in closed form:
//   v = v0 - a*v*|v|, a = g*c/(2d):  |v| = 2|v0|/(1 + sqrt(1 + 4a|v0|)), v of the sign of v0.
// Beyond a fit's range a series is held at its end (its slope 0 there), the suspension's
// potential continuing as the held spring's, so the force stays continuous.
#pragma once

#include <string>
#include <vector>

#include "model/physical_model.hpp"
#include "run/run_context.hpp"
#include "state/large_signal.hpp"
#include "transient/voltage_step.hpp"

namespace lfsim {

// Adds the terms to a model formed by voltage_model; a model with none stays linear, and its
// step the linear map bit for bit.
void add_large_signal(VoltageModel& vm, const PhysicalModel& model, const LargeSignalTerms& terms);

// The step of a model with terms (step() calls it).
void large_signal_step(const VoltageModel& m, VoltageState& s, double e);

// The large-signal state at rest: every coil at its ambient temperature.
void large_signal_rest(const VoltageModel& m, VoltageState& s);

// The energy the terms hold between the last two steps beyond the linear model's, J: the
// suspension's potential (U(x_(n-1)) + U(x_n))/2 and the inductance's Lh*i^2/2 beyond Le0.
double large_signal_stored(const VoltageModel& m, const VoltageState& s);

// A fit whose range the excursion left in a run.
struct RangeLeft {
    std::string driver;
    std::string series;  // "bl", "kms", "le"
    double from = 0, to = 0;  // mm
    double reached = 0;       // mm, the farthest beyond it
};
std::vector<RangeLeft> ranges_left(const VoltageModel& m, const VoltageState& s);

// Warns of each fit left, once per run for each design, driver and series.
void warn_ranges_left(RunContext& run, const std::string& design, const VoltageModel& m, const VoltageState& s);
void warn_ranges_left(RunContext& run, const std::string& design, const std::vector<RangeLeft>& left);

}  // namespace lfsim
