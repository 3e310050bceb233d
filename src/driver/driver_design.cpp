#include "driver/driver_design.hpp"

namespace lfsim {

DriverDesign driver_design_of(const ThieleSmall& t, const std::string& source) {
    DriverDesign d;
    d.source = source;
    d.mass = t.Mms * 1e3, d.radius = t.radius * 1e2, d.fs = t.fs, d.qms = t.Qms;
    d.re = t.Re, d.bl = t.Bl, d.le = t.Le * 1e3;
    if (t.xmax) d.xmax = *t.xmax * 1e3;
    d.pe = t.pe;
    d.qes = t.Qes, d.qts = t.Qts, d.vas = t.Vas * 1e3, d.sd = t.Sd * 1e4;
    return d;
}

}  // namespace lfsim
