// The designer's view of the lumped model: the driver's voice coil on a voltage, the sound
// pressure at a distance, the impedance, the excursion and the air speed in the ducts, exactly
// in the frequency domain. Numbers in, numbers out: no file, no console.
#pragma once

#include <complex>
#include <optional>
#include <string>
#include <vector>

#include "input/drive_file.hpp"
#include "model/response_model.hpp"

namespace lfsim {


inline constexpr double p_ref = 20e-6;  // Pa, the reference of the SPL

// An angle in radians as degrees in (-180, 180].
double degrees(double radians);

struct ResponsePoint {
    double frequency = 0;        // Hz
    std::complex<double> p;      // rms sound pressure at the listener, Pa
    std::complex<double> Z;      // input impedance of the driver, ohm
    double spl_db = 0;           // 20*log10(|p|/20 uPa)
    double phase_deg = 0;        // angle of p, (-180, 180]
    double group_delay_ms = 0;   // -d(angle of p)/d(omega)
    double impedance_ohm = 0;    // |Z|
    double impedance_phase_deg = 0;
    double excursion_mm = 0;     // peak excursion of the cone
    double power_w = 0;          // power into Re
    std::vector<double> duct_velocity;  // peak air speed in every duct, m/s, in the model's duct order
    // With several drivers (empty for one), each driver's own, in the model's order: its current
    // (A rms), peak excursion (mm), power into its Re (W) and the SPL its cone alone radiates (dB;
    // -inf for a cone with no side in the open). excursion_mm is then the largest of them and
    // power_w their sum.
    std::vector<double> driver_current_a;
    std::vector<double> driver_excursion_mm;
    std::vector<double> driver_power_w;
    std::vector<double> driver_spl_db;
    std::vector<double> radiator_excursion;  // peak excursion of every passive radiator, mm
    // With any limit (has_limits): the largest voltage that keeps, at this frequency, the cone
    // within xmax, the power into Re within pe, every duct's air within the duct speed and every
    // radiator within its xmax; the SPL it gives, and the limit that sets it (limit_name).
    std::optional<double> max_voltage;
    std::optional<double> max_spl_db;
    std::string limit;
};

// The point at f Hz of a pressure p and an impedance Z: both, their levels and their angles.
ResponsePoint point_of(double f, std::complex<double> p, std::complex<double> Z);
// Whether the largest voltage has a limit to keep: the cone's xmax, pe, a duct (its air speed
// has the default 17 m/s) or a radiator's xmax.
bool has_limits(const PhysicalModel& model, const Drive& drive);

// The voltage a limit of a cone allows, and the limit's name ("xmax", "pe", "woofer_xmax").
struct AllowedVoltage {
    double voltage = 0;
    std::string limit;
};

// The largest voltage within every limit of r: the cones' (in their order), then every duct's
// air speed and every radiator's xmax; the first of the smallest names it.
void set_largest_voltage(ResponsePoint& r, const PhysicalModel& model, const Drive& drive,
                         const std::vector<AllowedVoltage>& cones);

// The model's angular frequency of f Hz: its own 2*pi (6.283184), as in its matrices, its
// simulation and steady, so that the model's resonances fall at the frequencies it was built for.
inline double model_omega(double f) { return f * two_pi; }

// With several drivers, the coupled solve of response/coupled_drivers.hpp.
ResponsePoint response_at(const PhysicalModel& model, const DriverParameters& driver, const Drive& drive, double f);

std::vector<ResponsePoint> frequency_response(const PhysicalModel& model, const DriverParameters& driver,
                                              const Drive& drive, const std::vector<double>& frequencies);

// The response, or none when the model's values are out of scale (an air spring or a mass that is
// infinite or zero) or the response is not finite.
std::vector<ResponsePoint> finite_response(const PhysicalModel& model, const DriverParameters& driver,
                                           const Drive& drive, const std::vector<double>& frequencies);

// from*2^(k/per_octave) for k = 0, 1, ... up to the last not above `to`.
std::vector<double> response_frequencies(double from, double to, int per_octave);

}  // namespace lfsim
