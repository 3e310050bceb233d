#include "transient/coil_temperature.hpp"

#include <cmath>

namespace lfsim {

CoilTemperature at_ambient(const CoilThermal& th) { return {th.ambient, th.ambient}; }

void advance(const CoilThermal& th, double P, double dt, CoilTemperature& T) {
    // The heat flows at the step's centre, with the temperatures there the mean of both ends:
    //   Ctv*(Tv+ - Tv)/dt = P - (Tvc - Tmc)/Rtv,  Ctm*(Tm+ - Tm)/dt = (Tvc - Tmc)/Rtv - (Tmc - Ta)/Rtm.
    // In the centred temperatures Tvc, Tmc (T+ = 2*Tc - T) the two equations are
    //   a11*Tvc + a12*Tmc = r1,  a21*Tvc + a22*Tmc = r2, solved by Cramer's rule.
    const double gv = 1 / th.rtv, gm = 1 / th.rtm;
    const double cv = 2 * th.ctv / dt, cm = 2 * th.ctm / dt;
    const double a11 = cv + gv, a12 = -gv, a21 = -gv, a22 = cm + gv + gm;
    const double r1 = cv * T.Tv + P, r2 = cm * T.Tm + gm * th.ambient;
    const double det = a11 * a22 - a12 * a21;
    const double Tvc = (r1 * a22 - a12 * r2) / det;
    const double Tmc = (a11 * r2 - a21 * r1) / det;
    T.Tv = 2 * Tvc - T.Tv;
    T.Tm = 2 * Tmc - T.Tm;
}

ThermalStep thermal_step(const CoilThermal& th, double dt) {
    // advance's Cramer solution with T+ = 2*Tc - T, its terms gathered by Tv, Tm, P and Ta.
    const double gv = 1 / th.rtv, gm = 1 / th.rtm;
    const double cv = 2 * th.ctv / dt, cm = 2 * th.ctm / dt;
    const double a11 = cv + gv, a12 = -gv, a21 = -gv, a22 = cm + gv + gm;
    const double det = a11 * a22 - a12 * a21;
    ThermalStep s;
    s.vv = 2 * a22 * cv / det - 1;
    s.vm = -2 * a12 * cm / det;
    s.vp = 2 * a22 / det;
    s.v0 = -2 * a12 * gm * th.ambient / det;
    s.mv = -2 * a21 * cv / det;
    s.mm = 2 * a11 * cm / det - 1;
    s.mp = -2 * a21 / det;
    s.m0 = 2 * a11 * gm * th.ambient / det;
    return s;
}

double steady_rise(const CoilThermal& th, double P) { return P * (th.rtv + th.rtm); }

ThermalTimes time_constants(const CoilThermal& th) {
    const double a = 1 / (th.ctv * th.rtv), b = 1 / (th.ctm * th.rtv), c = 1 / (th.ctm * th.rtm);
    // The eigenvalues -s of the matrix above: s^2 - (a + b + c)*s + a*c = 0, both roots positive;
    // the smaller root from the product, so that it keeps its digits when the two differ widely.
    const double sum = a + b + c, product = a * c;
    const double large = (sum + std::sqrt(sum * sum - 4 * product)) / 2;
    const double small = product / large;
    return {1 / large, 1 / small};
}

}  // namespace lfsim
