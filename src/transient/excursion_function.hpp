// A function of the excursion (in mm) as the large-signal step evaluates it: a polynomial over
// its fit's range and, beyond each end, a polynomial of degree 2 at most that continues it
// without a jump. A series held at its ends continues as a constant; the potential of a
// suspension whose secant stiffness is held continues as the held spring's.
#pragma once

#include <array>

#include "state/large_signal.hpp"

namespace lfsim {

struct ExcursionFunction {
    static constexpr int max_degree = max_series_order + 2;
    std::array<double, max_degree + 1> inside{};  // over from..to
    int degree = 0;                               // of `inside`, its highest non-zero term
    std::array<double, 3> below{}, above{};       // before from, after to
    double from = 0, to = 0;                      // mm

    double value(double x) const;
    double slope(double x) const;      // per mm
    double curvature(double x) const;  // per mm^2
    // (f(a) - f(b))/(a - b), without the cancellation of the difference: each piece's divided
    // difference by synthetic division, weighted by the share of a..b it covers; f'(a) when
    // a == b.
    double divided(double a, double b) const;
};

// The series less its constant term: Bl(x) - Bl0, Le(x) - Le0, held beyond the range.
ExcursionFunction change_of(const ExcursionSeries& s);
// The potential of the suspension's force beyond its linear spring, N*mm:
//   the integral from 0 to x of (Kms(s) - Kms0)*s ds,
// its stiffness held beyond the range (the force there Kms(end)*x).
ExcursionFunction potential_of(const ExcursionSeries& kms);

}  // namespace lfsim
