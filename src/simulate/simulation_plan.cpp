#include "simulate/simulation_plan.hpp"

#include <cmath>

#include "transient/large_signal_step.hpp"

namespace lfsim {

Status plan_simulation(const DesignCase& d, const SimulateOptions& o, const std::string& wav_path, SimulationPlan& p) {
    if (d.design.no_voice_coil) return *d.design.no_voice_coil;
    const PhysicalModel& model = d.model.physical;
    const Drive& drive = d.design.drive;
    p.driver = driver_parameters(model.driver, model.air, drive);
    p.signal = o.signal;
    p.signal.voltage = o.voltage ? *o.voltage : drive.voltage;
    p.signal.full_scale = o.full_scale ? *o.full_scale : std::sqrt(2.0) * p.signal.voltage;
    double length = o.length ? *o.length : default_length(p.signal);
    if (p.signal.kind == SignalKind::wav && !o.length) {
        WavInfo info;
        LFSIM_TRY(read_wav_info(wav_path, p.signal.wav, info));
        length = static_cast<double>(info.frames) / info.rate;
    }
    p.samples = static_cast<long long>(std::llround(length * o.rate));
    if (p.samples < 1) p.samples = 1;
    p.vm = voltage_model(model, coil_circuit(model, p.driver, drive), drive, o.rate, o.substeps);
    add_large_signal(p.vm, model, large_signal_terms(d.design));
    if (!std::isfinite(p.vm.omega_max) || !std::isfinite(p.vm.delta))
        return Status::fail(d.path, "the model's values are out of scale (an air spring or a mass that is "
                                    "infinite or zero), so it cannot be stepped");
    return {};
}

}  // namespace lfsim
