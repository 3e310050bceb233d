// The voice coil's and the magnet's temperatures under the power the coil's resistance takes:
// the two-node model of state/large_signal.hpp, a first-order state that advances by the
// trapezoidal rule about the step's centre as the coil currents do, so that a power centred on
// the step heats it over exactly that step.
#pragma once

#include "state/large_signal.hpp"

namespace lfsim {

struct CoilTemperature {
    double Tv = 20, Tm = 20;  // degC, the voice coil and the magnet
};

// Both at the ambient temperature.
CoilTemperature at_ambient(const CoilThermal& th);

// From t to t + dt under the power P (W) centred on the step.
void advance(const CoilThermal& th, double P, double dt, CoilTemperature& T);

// The same rule over a fixed dt as a linear map of Tv, Tm and P, formed once so that the time
// step advances without divisions: Tv+ = vv*Tv + vm*Tm + vp*P + v0, Tm+ alike.
struct ThermalStep {
    double vv = 0, vm = 0, vp = 0, v0 = 0, mv = 0, mm = 0, mp = 0, m0 = 0;
};
ThermalStep thermal_step(const CoilThermal& th, double dt);
inline void advance(const ThermalStep& a, double P, CoilTemperature& T) {
    const double Tv = a.vv * T.Tv + a.vm * T.Tm + a.vp * P + a.v0;
    T.Tm = a.mv * T.Tv + a.mm * T.Tm + a.mp * P + a.m0;
    T.Tv = Tv;
}

// The coil's resistance at its temperature: re*(1 + alpha*(Tv - t0)).
inline double coil_resistance(const CoilThermal& th, double re, double Tv) { return re * (1 + th.alpha * (Tv - th.t0)); }

// The closed forms: the steady rise of the coil above the ambient under P, P*(Rtv + Rtm), and
// the two time constants of the network (s), the fast one first: -1/lambda of the eigenvalues of
//   d/dt (Tv, Tm) = [-1/(Ctv*Rtv), 1/(Ctv*Rtv); 1/(Ctm*Rtv), -1/(Ctm*Rtv) - 1/(Ctm*Rtm)] (Tv, Tm) + ...
double steady_rise(const CoilThermal& th, double P);
struct ThermalTimes {
    double fast = 0, slow = 0;
};
ThermalTimes time_constants(const CoilThermal& th);

}  // namespace lfsim
