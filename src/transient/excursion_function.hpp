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

private:
    // -1 below the range, 0 inside (its ends included), 1 above; the piece's terms and degree.
    int piece_of(double x) const { return x < from ? -1 : x > to ? 1 : 0; }
    const double* terms_of(int piece, int& n) const {
        n = piece == 0 ? degree : 2;
        return piece == 0 ? inside.data() : piece < 0 ? below.data() : above.data();
    }
    double across(double a, double b, int pa, int pb) const;
};

namespace excursion_detail {

// Horner's rule from the highest term down.
inline double horner(const double* c, int degree, double x) {
    double sum = c[degree];
    for (int k = degree - 1; k >= 0; --k) sum = sum * x + c[k];
    return sum;
}

// p(x) - p(a) = (x - a)*q(x), q's terms the partial sums of Horner's rule at a; q(b) is the
// divided difference, summed by Horner's rule alongside.
inline double synthetic(const double* c, int degree, double a, double b) {
    if (degree < 1) return 0;
    double partial = c[degree], quotient = c[degree];
    for (int k = degree - 1; k >= 1; --k) {
        partial = partial * a + c[k];
        quotient = quotient * b + partial;
    }
    return quotient;
}

}  // namespace excursion_detail

inline double ExcursionFunction::value(double x) const {
    int n = 0;
    const double* c = terms_of(piece_of(x), n);
    return excursion_detail::horner(c, n, x);
}

inline double ExcursionFunction::curvature(double x) const {
    int n = 0;
    const double* c = terms_of(piece_of(x), n);
    if (n < 2) return 0;
    double sum = n * (n - 1) * c[n];
    for (int k = n - 1; k >= 2; --k) sum = sum * x + k * (k - 1) * c[k];
    return sum;
}

inline double ExcursionFunction::divided(double a, double b) const {
    const int pa = piece_of(a), pb = piece_of(b);
    if (pa != pb) return across(a, b, pa, pb);
    int n = 0;
    const double* c = terms_of(pa, n);
    return excursion_detail::synthetic(c, n, a, b);
}

// The series less its constant term: Bl(x) - Bl0, Le(x) - Le0, held beyond the range.
ExcursionFunction change_of(const ExcursionSeries& s);
// The potential of the suspension's force beyond its linear spring, N*mm:
//   the integral from 0 to x of (Kms(s) - Kms0)*s ds,
// its stiffness held beyond the range (the force there Kms(end)*x).
ExcursionFunction potential_of(const ExcursionSeries& kms);

}  // namespace lfsim
