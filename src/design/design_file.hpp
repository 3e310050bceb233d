// A design file: one enclosure as a network of chambers joined by moving masses (the driver,
// the air plugs of ducts, passive radiators), in TOML. Values are kept in the file's units
// (g, cm, cm^2, mm, litre) so that the model is built from them exactly as from a case record;
// the voice coil and the drive are kept in SI units as drive.toml's are.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/large_signal.hpp"
#include "input/drive_file.hpp"
#include "input/toml_reader.hpp"
#include "io/status.hpp"
#include "state/duct_geometry.hpp"
#include "state/model_state.hpp"

namespace lfsim {

// The open air, which a side of the driver, a duct or a radiator may work into.
inline constexpr std::string_view outside = "outside";

struct DesignDriver {
    std::string name;   // as given, else "driver" for a single one and "driver1", "driver2", ... for several
    double mass = 0;    // g, Mms (air load included)
    double radius = 0;  // cm, of the radiating area Sd
    double fs = 0;      // Hz
    double qms = 0;
    std::string back;   // chamber name or "outside"
    std::string front;  // a positive voltage moves the cone toward its front
    bool reversed = false;  // polarity "reversed": its coil's terminals swapped
    Drive coil;             // its voice coil: re, bl or qes, le, xmax, pe (the rest unused)
    int line = 0;
    double displacement = 0;  // litre, what the driver takes up inside its box (for lfsim box)
    LargeSignal large_signal;            // none of the series: linear
    std::optional<CoilThermal> thermal;  // none: the coil stays at t0
};

struct DesignChamber {
    std::string name;
    double volume = 0;  // litre
    int line = 0;
    // Small's loss figures (none: no loss) and the reference frequency they are given at, Hz.
    std::optional<double> ql, qa, loss_hz;
    double fill = 0;             // fraction of the volume filled with fibre
    double fill_density = 12;    // kg/m^3 of fibre where it fills
    double fill_heat = 1300;     // J/(kg*K), the fibre's specific heat
    double bracing = 0;          // litre, what the bracing takes up (for lfsim box)
};

// A duct or a passive radiator: a mass between two places whose positive displacement moves
// air from `from` to `to`.
// A duct: count identical round ducts or slots, one air plug of count*area and the acoustic
// length in the model.
struct DesignDuct {
    std::string name;
    std::string from, to;
    DuctShape shape = DuctShape::round;
    double area = 0;    // cm^2, of one duct (of a slot, width*height/100)
    double width = 0;   // mm, of a slot
    double height = 0;  // mm, of a slot
    int count = 1;
    DuctEnds ends = DuctEnds::one_flanged;
    double length = 0;  // mm, the acoustic length: the physical length plus the end correction
    std::optional<double> physical_length;  // mm, when the file gives the duct as built
    double damping = 0;  // N*s/m per metre of length per metre of diameter, of one duct
    int line = 0;
    std::optional<double> qp;  // Q of its flow loss; none: no loss but its damping
    double loss_k = 0;  // the pressure drop loss_k*rho*v*|v|/2 across it, v its air's speed
};

// The port a duct describes, in SI units.
DuctPort duct_port(const DesignDuct& duct);
// The end correction of one of its ducts, mm.
double end_correction_mm(const DesignDuct& duct);

struct DesignRadiator {
    std::string name;
    std::string from, to;
    double area = 0;  // cm^2
    double mass = 0;  // g
    double fs = 0;    // Hz, in free air
    double qms = 0;
    std::optional<double> xmax;  // mm, the one-way peak excursion limit
    int line = 0;
};

struct DesignAir {
    double cp_cv = 1.4;
    double pressure = p0;  // Pa
    double density = rho;  // kg/m^3
    double duct_damping = 0;  // of a duct that gives no damping of its own, as a duct's damping
};

// What steady takes from analysis_option.txt for a case: the force on the driver, the resolution
// bit whose step the stability line judges, and which masses the velocity sum counts.
struct DesignAnalysis {
    double force = 1;        // N
    int resolution_bit = 10;
    bool all_masses = false;  // every mass (vector-sum option 0), or those with a side in the open
};

struct Design {
    std::string file;  // as messages name it
    std::vector<DesignDriver> drivers;  // the first is mass 0; one, or several from [[driver]]
    std::vector<DesignChamber> chambers;
    std::vector<DesignDuct> ducts;
    std::vector<DesignRadiator> radiators;
    Drive drive;  // the amplifier and the listener, with the first driver's coil as drive.toml's
    // Why the design cannot respond to a voltage (no re, or neither bl nor qes); none when it can.
    std::optional<Failure> no_voice_coil;
    DesignAir air;
    DesignAnalysis analysis;
};

// Moving masses of a design: the drivers, every duct and every radiator.
inline int mass_count(const Design& d) {
    return static_cast<int>(d.drivers.size() + d.ducts.size() + d.radiators.size());
}

// Reads the TOML text of a design file; name is what messages call it. The design depends on
// the text alone: a duct without damping takes the file's [air] duct_damping, 0 when it gives
// none. Every failure names the line, the table and the key, and says what would be accepted;
// chambers, ducts and radiators have names of their own; the network is checked whole (every
// name known, every chamber moved, every mass coupled to the driver, at most max_masses masses).
Status read_design(const std::string& text, const std::string& name, Design& design);

// The design's large-signal terms that change anything, for the time step: every driver with a
// series term of order 1 or more or a thermal table, every duct with a loss_k above 0. None
// for a linear design, also when its tables give only zero terms.
LargeSignalTerms large_signal_terms(const Design& design);

// The tables and fields of a design file.
const TomlFile& design_file_layout();

}  // namespace lfsim
