// What a designer reads first off a frequency response: its bandwidth against the passband
// level, a notch within it, its peak, the tuning, and how close the cone and the ducts come to
// their limits.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/response_model.hpp"
#include "response/frequency_response.hpp"

namespace lfsim {

// Where in the frequency range a limit is exceeded: every run of frequencies over it (its first
// and last), and the worst value and where.
struct Exceedance {
    struct Stretch {
        double first_hz = 0;
        double last_hz = 0;
    };
    std::string what;  // "the excursion", or the duct's or the radiator's name
    double limit = 0;  // in the unit of the values
    std::vector<Stretch> stretches;
    double worst = 0;
    double worst_hz = 0;
};

// The level the band's edges are measured from.
struct Passband {
    enum class From {
        // The cone radiates: far above its resonances, without Le, its velocity is
        // Bl·e/((Re + Rg)·iω·Mms) and the pressure no longer depends on frequency.
        mass_controlled,
        // The cone's radiating side is in a chamber (a band-pass): nothing radiates
        // mass-controlled, and the highest level of the response without Le is the reference.
        peak_without_le,
    };
    From from = From::mass_controlled;
    double spl_db = 0;
    std::optional<double> hz;  // where the peak without Le lies; none for the mass-controlled level
};

// The mass-controlled level in dB: p = ρ·Sd·Bl·e/((Re + Rg)·Mms·2π·d) in half space, 4π·d in
// full space, with the model's 2π.
double mass_controlled_spl_db(const PhysicalModel& model, const DriverParameters& driver, const Drive& drive);

// Several drivers: the mass-controlled level of their cones together, each coil its Re alone and
// each cone its mass alone: wired in parallel every coil is on e/(1 + Rg·Σ1/Re_k), in series one
// current e/(ΣRe_k + Rg) flows through all; p = ρ·|Σ_k a_k·Bl_k·i_k/Mms_k|/(2π·d), a_k the cone's
// area with the sign of its side in the open and Bl_k with its polarity. The passband level when
// every driver has a side in the open (several woofers in a chamber, push-pull); otherwise (an
// isobaric pair, a band-pass) the peak of the response without Le.
double mass_controlled_spl_db(const PhysicalModel& model, const DriverParameters& first, const Drive& drive,
                              Wiring wiring);
bool every_driver_radiates(const PhysicalModel& model);

// The passband level of the model under drive over frequencies (rising): the mass-controlled
// level when the cone radiates into the open, else the peak of the response with Le = 0 over the
// frequencies, refined by a parabola in log f through the three points around the highest.
Passband passband_level(const PhysicalModel& model, const DriverParameters& driver, const Drive& drive,
                        const std::vector<double>& frequencies);

// Where the SPL reaches the passband level less some dB, linear in log f between two points:
// below, the first rise through it from the bottom of the range; above, the last fall through it
// towards the top. None beyond the range (the SPL is already or still above that level at its
// end), and both none when the SPL never comes that close to the passband (within is false).
struct BandEdges {
    std::optional<double> low_hz;
    std::optional<double> high_hz;
    bool within = false;
};

// The deepest dip of the SPL below the passband level less 3 dB between the -3 dB edges (the
// ends of the range where they lie beyond it): a notch inside the band, with the SPL back
// within 3 dB of the passband on both sides.
struct Notch {
    double hz = 0;
    double depth_db = 0;  // how far its SPL lies below the passband level
};

struct CaseSummary {
    Passband passband;
    BandEdges f3, f6, f10;
    std::optional<Notch> notch;
    // The highest SPL of the range, at a point of it.
    double peak_spl_db = 0;
    double peak_hz = 0;
    // The lowest impedance between the first two impedance peaks, refined by a parabola in log f
    // through the three points around it: the tuning of a vented design.
    std::optional<double> tuning_ohm;
    std::optional<double> tuning_hz;
    double max_excursion_mm = 0;
    double max_excursion_hz = 0;
    // The fastest air in any duct; none for a closed box.
    std::optional<double> max_duct_velocity;
    std::string max_duct;
    double max_duct_hz = 0;
    // With any limit: the largest voltage that keeps the whole range within every limit, where,
    // and the limit that sets it there.
    std::optional<double> max_voltage;
    double max_voltage_hz = 0;
    std::string max_voltage_limit;
    // The limit that sets the largest voltage at each frequency, as runs of the range in which it
    // is the same one (their first and last points), from the bottom up.
    struct Governs {
        std::string limit;
        double first_hz = 0;
        double last_hz = 0;
    };
    std::vector<Governs> governing;
    // At the chosen voltage: the excursion beyond xmax, every duct faster than the duct speed and
    // every radiator beyond its xmax.
    std::optional<Exceedance> over_xmax;   // one driver
    std::vector<Exceedance> far_drivers;  // several drivers: each beyond its own xmax
    std::vector<Exceedance> fast_ducts;
    std::vector<Exceedance> far_radiators;
};

// points in increasing frequency, at least one; passband from passband_level.
CaseSummary summarize(const std::vector<ResponsePoint>& points, const Passband& passband, const PhysicalModel& model,
                      const Drive& drive);

// The summary of the response over frequencies, with its passband level.
CaseSummary summarize(const std::vector<ResponsePoint>& points, const PhysicalModel& model,
                      const DriverParameters& driver, const Drive& drive);

// A response that is finite can still be out of any loudspeaker's scale (a chamber of 1e-300
// litre gave a peak of -5902 dB): what is out of scale, or empty when its peak SPL lies within
// plausible_spl_db and every largest SPL within the limits is finite. Numbers that come of such
// a response are no design's, so a command refuses them.
inline constexpr double lowest_plausible_spl_db = -50;
inline constexpr double highest_plausible_spl_db = 250;
std::string response_out_of_scale(const std::vector<ResponsePoint>& points);
// Why what finite_response gave is no design's answer, as every command says it: none at all (the
// model's values out of scale), or a response out of scale; empty when it is one.
std::string unusable_response(const std::vector<ResponsePoint>& points);

}  // namespace lfsim
