// The physical model of a design made ready to step in time under a voltage: the voice coils in
// the loop, the lossy chambers as states, the drive filters on the voltage, and a step that is a
// whole divisor of the output period. Built once from the one physical model, then only read.
//
// The scheme. The masses step by central differences, as the run steps them:
//   M*(x+ - 2x + x-)/d^2 + Ct*(x+ - x-)/(2d) + K*x = f,
// every force that depends on the velocity taken at the centred velocity v = (x+ - x-)/(2d).
// The coil currents and the lossy chambers' compressed volumes are first-order states that live
// at the half steps and advance by the midpoint (trapezoidal) rule about the same centre:
//   Le*(i+ - i-)/d + R*ib = e - B*v,      ib = (i+ + i-)/2,  force B'*ib on the masses,
//   (V+ - V-)/d = qc,  p = Vb/C + R_AB*qc,  B'*v = qc + p/R_AL,  Vb = (V+ + V-)/2,  force -w*p.
// Solved for ib and p, both are a known part plus a damping on v, so the step stays explicit:
// the damping joins Ct (Bl^2/(R + 2*Le/d) on a coil's masses, a dense block over a lossy
// chamber's walls), and x+ comes from one product with the step matrices. Multiplying each
// equation by its centred rate gives the discrete energy balance exactly: the voltage's work
// d*e*ib equals d*ib*R*ib + d*v*C*v + d*(R_AB*qc^2 + p^2/R_AL) plus the change of
// (1/2)*v+'*M*v+ + (1/2)*x'*K*x+ + (1/2)*Le*i^2 + V^2/(2C), with v+ = (x+ - x)/d.
#pragma once

#include <vector>

#include "input/drive_file.hpp"
#include "model/physical_model.hpp"
#include "model/response_model.hpp"
#include "transient/large_signal_model.hpp"

namespace lfsim {

// A mass that a coil's current pushes: its index and the coil's force factor on it, T*m.
struct CoilMass {
    int mass = 0;
    double Bl = 0;
};

// One loop of the amplifier's circuit: the voltage e drives its current through its resistance
// (the coils' Re and the amplifier's Rg) and inductance, against the back EMF of its coils. One
// driver is one loop; coils in series share a loop, coils in parallel have one each.
struct CoilLoop {
    double R = 0;   // ohm, its coils' Re
    double Le = 0;  // H
    std::vector<CoilMass> coils;
    std::string name;  // the driver's name, for the current's column
};

// The amplifier's circuit: its loops, and the resistance every loop shares (the amplifier's and
// the cable's Rg, through which the currents of coils in parallel all flow).
struct CoilCircuit {
    std::vector<CoilLoop> loops;
    double first_Re = 0;  // ohm, the first driver's own
    double shared_R = 0;  // ohm
};

// A second-order section of a drive filter at the time step, by the bilinear transform (the
// trapezoidal rule on the section's two states): y = (B0 + B1 z^-1 + B2 z^-2)/(1 + A1 z^-1 + A2 z^-2) x.
struct StepSection {
    double B0 = 1, B1 = 0, B2 = 0, A1 = 0, A2 = 0;
};

// A lossy chamber as the step realises it: its walls (s*A of each mass that moves into it) and
// the coefficients of p = alpha*V- + beta*Q, Q the volume velocity its walls move into it.
struct StepChamber {
    std::vector<ChamberWall> walls;
    double C = 0;         // m^5/N
    double R_AB = 0;      // Pa*s/m^3 (0: no absorption)
    double g_L = 0;       // 1/R_AL, m^3/(Pa*s) (0: no leak)
    double alpha = 0;     // Pa/m^3
    double beta = 0;      // Pa*s/m^3
    double D = 1;         // 1 + g_L*(R_AB + d/(2C))
};

struct VoltageModel {
    int ND = 0;            // masses
    double rate = 0;       // output samples per second
    int substeps = 1;      // steps per output sample
    double delta = 0;      // s, the step
    double half_rate = 0, rate_squared = 0;  // 1/(2*delta) and 1/delta^2, formed once
    double omega_max = 0;  // the model's highest natural angular frequency, rad/s
    // x+ = P*x - Qx*x- + Fe*u + Fc*V-, row-major ND x ND, ND x loops and ND x chambers; u the
    // loops' known part of the centred current.
    std::vector<double> P, Qx, Fe, Fc;
    std::vector<double> Fm;  // x+ per unit force on each mass, ND x ND (A^-1*2d^2)
    bool q_diagonal = true;  // Qx diagonal (no dense damping): only its diagonal is used
    std::vector<CoilLoop> loops;
    double first_Re = 0;  // ohm, the first driver's coil, whose power pe rates
    // ib = u - RB*v with u = Rs^-1*(e + (2Le/d)*i-), Rs = R + 2Le/d (loops x loops, and loops x ND).
    std::vector<double> Rs_inv, RB, two_Le_d;
    std::vector<double> Rloop;  // the loops' resistance matrix, for the energy they take
    std::vector<StepChamber> chambers;
    // The whole step as one linear map of the state z = (x, x-, i-, V-) and the voltage:
    // z+ = A*z + b*e, its rows (x+, i+, V+) stored by their non-zero coefficients in increasing
    // column. Every row is independent of the others, so the step's chain of dependent
    // operations is one row long instead of the equations' sequence. Formed by stepping the
    // equations from each unit state (reference_step).
    std::vector<int> row_start, column;
    std::vector<double> coefficient, b;
    std::vector<StepSection> filter;
    // The radiated volume: sum area*x, and each leaky chamber's leaked volume w'*x - Vb.
    MassVector area{};
    double pressure_per_volume_acceleration = 0;  // rho/(2*pi*d) or rho/(4*pi*d)
    // For the energy balance: the lossless chambers' springs and the suspensions, the masses
    // and their own damping (the ducts' loss included).
    std::vector<double> K;  // ND x ND
    MassVector M{}, C{};
    // The large-signal terms (transient/large_signal_step.hpp); off for a linear design.
    LargeSignalModel large;
};

// The highest natural angular frequency times the step stays within this: a quarter of the
// stability limit 2 of central differences, where the highest mode rings at most 1 % sharp
// ((w*d)^2/24) and rounding can never tip it over.
inline constexpr double step_margin = 0.5;

// The steps per output sample: the fewest that keep omega_max*delta within step_margin, or
// `at_least` when that is more.
int substeps_for(double omega_max, double rate, int at_least = 1);

// The circuit of the model's drivers on the amplifier, the first driver's coil as `first` gives
// it: one driver is one loop (Re and Le, Bl on its cone, Rg shared); drivers wired in parallel
// are a loop each with Rg shared, in series one loop through all their coils (the Re and Le
// summed, each Bl on its own cone), every Bl with the sign of its polarity.
CoilCircuit coil_circuit(const PhysicalModel& model, const DriverParameters& first, const Drive& drive);

// The model ready to step at `rate` samples per second; substeps_at_least raises the steps per
// sample above what the margin asks (a finer step for a check).
VoltageModel voltage_model(const PhysicalModel& model, const CoilCircuit& circuit, const Drive& drive, double rate,
                           int substeps_at_least = 1);

}  // namespace lfsim
