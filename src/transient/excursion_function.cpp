#include "transient/excursion_function.hpp"

namespace lfsim {

namespace {

// Horner's rule from the highest term down.
double horner(const double* c, int degree, double x) {
    double sum = c[degree];
    for (int k = degree - 1; k >= 0; --k) sum = sum * x + c[k];
    return sum;
}

double horner_slope(const double* c, int degree, double x) {
    if (degree < 1) return 0;
    double sum = degree * c[degree];
    for (int k = degree - 1; k >= 1; --k) sum = sum * x + k * c[k];
    return sum;
}

double horner_curvature(const double* c, int degree, double x) {
    if (degree < 2) return 0;
    double sum = degree * (degree - 1) * c[degree];
    for (int k = degree - 1; k >= 2; --k) sum = sum * x + k * (k - 1) * c[k];
    return sum;
}

// p(x) - p(a) = (x - a)*q(x), q's terms the partial sums of Horner's rule at a; q(b) is the
// divided difference, summed by Horner's rule alongside.
double synthetic(const double* c, int degree, double a, double b) {
    if (degree < 1) return 0;
    double partial = c[degree], quotient = c[degree];
    for (int k = degree - 1; k >= 1; --k) {
        partial = partial * a + c[k];
        quotient = quotient * b + partial;
    }
    return quotient;
}

// -1 below the range, 0 inside (its ends included), 1 above.
int piece_of(const ExcursionFunction& f, double x) { return x < f.from ? -1 : x > f.to ? 1 : 0; }

const double* terms_of(const ExcursionFunction& f, int piece, int& degree) {
    if (piece == 0) {
        degree = f.degree;
        return f.inside.data();
    }
    degree = 2;
    return piece < 0 ? f.below.data() : f.above.data();
}

}  // namespace

double ExcursionFunction::value(double x) const {
    int n = 0;
    const double* c = terms_of(*this, piece_of(*this, x), n);
    return horner(c, n, x);
}

double ExcursionFunction::slope(double x) const {
    int n = 0;
    const double* c = terms_of(*this, piece_of(*this, x), n);
    return horner_slope(c, n, x);
}

double ExcursionFunction::curvature(double x) const {
    int n = 0;
    const double* c = terms_of(*this, piece_of(*this, x), n);
    return horner_curvature(c, n, x);
}

double ExcursionFunction::divided(double a, double b) const {
    const int pa = piece_of(*this, a), pb = piece_of(*this, b);
    int n = 0;
    if (pa == pb) {
        const double* c = terms_of(*this, pa, n);
        return synthetic(c, n, a, b);
    }
    // From the lower end to the higher across the ends between them: the pieces' divided
    // differences weighted by the lengths they cover (all of one sign, so nothing cancels).
    const double low = a < b ? a : b, high = a < b ? b : a;
    const int first = a < b ? pa : pb, last = a < b ? pb : pa;
    double sum = 0, at = low;
    for (int piece = first; piece <= last; ++piece) {
        const double end = piece == last ? high : piece < 0 ? from : to;
        const double* c = terms_of(*this, piece, n);
        sum += synthetic(c, n, at, end) * (end - at);
        at = end;
    }
    return sum / (high - low);
}

ExcursionFunction change_of(const ExcursionSeries& s) {
    ExcursionFunction f;
    f.from = s.from;
    f.to = s.to;
    for (int k = 1; k <= max_series_order; ++k) {
        f.inside[k] = s.c[k];
        if (s.c[k] != 0) f.degree = k;
    }
    f.below[0] = s.value(s.from) - s.c[0];
    f.above[0] = s.value(s.to) - s.c[0];
    return f;
}

ExcursionFunction potential_of(const ExcursionSeries& kms) {
    ExcursionFunction f;
    f.from = kms.from;
    f.to = kms.to;
    for (int k = 1; k <= max_series_order; ++k) {
        f.inside[k + 2] = kms.c[k] / (k + 2);
        if (kms.c[k] != 0) f.degree = k + 2;
    }
    // Beyond an end e the force is (Kms(e) - Kms0)*x: the potential U(e) + (Kms(e) - Kms0)*(x^2 - e^2)/2.
    for (const double e : {kms.from, kms.to}) {
        const double held = kms.value(e) - kms.c[0];
        std::array<double, 3>& outer = e == kms.from ? f.below : f.above;
        outer[0] = horner(f.inside.data(), f.degree, e) - held * e * e / 2;
        outer[2] = held / 2;
    }
    return f;
}

}  // namespace lfsim
