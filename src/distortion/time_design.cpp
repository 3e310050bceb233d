#include "distortion/time_design.hpp"

#include <cmath>

#include "transient/coil_temperature.hpp"
#include "transient/large_signal_step.hpp"

namespace lfsim {

namespace {

// Bl fixed at the value the cold coil gives, so that only the resistance changes with heat.
void hold_coil(Drive& coil, const DesignDriver& d, double Tv) {
    if (!d.thermal || coil.re <= 0) return;
    if (!coil.bl && coil.qes) coil.bl = std::sqrt(two_pi * d.fs * (d.mass * 0.001) * coil.re / *coil.qes);
    coil.re = coil_resistance(*d.thermal, coil.re, Tv);
}

void set_driver(TimeDesign& t) {
    const PhysicalModel& model = t.model.physical;
    t.driver = driver_parameters(model.driver, model.air, t.design.drive);
}

}  // namespace

TimeDesign file_design(const DesignCase& d) {
    TimeDesign t{d.design, d.model, {}};
    set_driver(t);
    return t;
}

TimeDesign held_design(const DesignCase& d, const std::vector<double>& held_c) {
    TimeDesign t{d.design, {}, {}};
    for (size_t k = 0; k < t.design.drivers.size(); ++k) {
        DesignDriver& driver = t.design.drivers[k];
        if (driver.thermal && driver.thermal->t0 != held_c[k]) {
            hold_coil(driver.coil, driver, held_c[k]);
            if (k == 0) hold_coil(t.design.drive, driver, held_c[k]);
        }
        driver.thermal.reset();
    }
    t.model = network_model(t.design);
    set_driver(t);
    return t;
}

std::vector<double> ambient_temperatures(const Design& design) {
    std::vector<double> T;
    for (const DesignDriver& d : design.drivers) T.push_back(d.thermal ? d.thermal->ambient : 20.0);
    return T;
}

VoltageModel time_model(const TimeDesign& t, double rate) {
    const PhysicalModel& model = t.model.physical;
    VoltageModel vm = voltage_model(model, coil_circuit(model, t.driver, t.design.drive), t.design.drive, rate);
    add_large_signal(vm, model, large_signal_terms(t.design));
    return vm;
}

std::vector<int> driver_loops(const VoltageModel& vm, int drivers) {
    std::vector<int> loop(static_cast<size_t>(drivers), 0);
    for (size_t l = 0; l < vm.loops.size(); ++l)
        for (const CoilMass& c : vm.loops[l].coils)
            if (c.mass < drivers) loop[static_cast<size_t>(c.mass)] = static_cast<int>(l);
    return loop;
}

}  // namespace lfsim
