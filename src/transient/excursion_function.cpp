#include "transient/excursion_function.hpp"

namespace lfsim {

namespace {

using excursion_detail::horner;
using excursion_detail::synthetic;

double horner_slope(const double* c, int degree, double x) {
    if (degree < 1) return 0;
    double sum = degree * c[degree];
    for (int k = degree - 1; k >= 1; --k) sum = sum * x + k * c[k];
    return sum;
}

}  // namespace

double ExcursionFunction::slope(double x) const {
    int n = 0;
    const double* c = terms_of(piece_of(x), n);
    return horner_slope(c, n, x);
}

// From the lower end to the higher across the ends between them: the pieces' divided
// differences weighted by the lengths they cover (all of one sign, so nothing cancels).
double ExcursionFunction::across(double a, double b, int pa, int pb) const {
    const double low = a < b ? a : b, high = a < b ? b : a;
    const int first = a < b ? pa : pb, last = a < b ? pb : pa;
    double sum = 0, at = low;
    int n = 0;
    for (int piece = first; piece <= last; ++piece) {
        const double end = piece == last ? high : piece < 0 ? from : to;
        const double* c = terms_of(piece, n);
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
