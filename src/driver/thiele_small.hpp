// A driver from its data sheet: the whole Thiele-Small set derived from any complete choice of
// its values, with the redundant ones checked against each other. Numbers in, numbers out.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "io/status.hpp"

namespace lfsim {

// What a data sheet (or a driver database) gives, in the units it gives them; absent means
// unknown.
struct Datasheet {
    std::optional<double> fs;        // Hz
    std::optional<double> qms;
    std::optional<double> qes;
    std::optional<double> qts;
    std::optional<double> bl;        // T*m
    std::optional<double> vas;       // litre
    std::optional<double> sd;        // cm^2
    std::optional<double> mms;       // g, air load included
    std::optional<double> diameter;  // cm, of the radiating area
    std::optional<double> re;        // ohm
    std::optional<double> le;        // mH
    std::optional<double> xmax;      // mm
    std::optional<double> pe;        // W
    std::optional<double> cms;       // mm/N
    std::optional<double> rms;       // kg/s
    std::optional<double> z;         // ohm, nominal impedance
    std::optional<double> spl;       // dB, the maker's sensitivity
};

// The values a user gives by name (lfsim driver's --fs ..., the Python module's fs=...), each
// with the member it fills.
struct DatasheetValue {
    const char* name;
    std::optional<double> Datasheet::*value;
};
inline constexpr DatasheetValue datasheet_values[] = {
    {"fs", &Datasheet::fs},   {"qms", &Datasheet::qms}, {"qes", &Datasheet::qes},           {"qts", &Datasheet::qts},
    {"bl", &Datasheet::bl},   {"vas", &Datasheet::vas}, {"sd", &Datasheet::sd},             {"mms", &Datasheet::mms},
    {"diameter", &Datasheet::diameter},                  {"re", &Datasheet::re},             {"le", &Datasheet::le},
    {"xmax", &Datasheet::xmax},                          {"pe", &Datasheet::pe}};

// The whole set in SI units.
struct ThieleSmall {
    double fs = 0;    // Hz
    double Qms = 0;
    double Qes = 0;
    double Qts = 0;
    double Re = 0;    // ohm
    double Bl = 0;    // T*m
    double Mms = 0;   // kg
    double Cms = 0;   // m/N
    double Rms = 0;   // N*s/m
    double Sd = 0;    // m^2
    double radius = 0;  // m
    double Vas = 0;   // m^3
    double Le = 0;    // H
    std::optional<double> xmax;  // m
    std::optional<double> pe;    // W
    double eta0 = 0;  // reference efficiency, half space
    double sensitivity_db = 0;  // SPL at 1 m in half space for 1 W into Re, far above fs
};

// Derives the set: Sd = pi*a^2, Cms = 1/((2*pi*fs)^2*Mms), Vas = rho*c^2*Sd^2*Cms with
// c^2 = 1.4*p0/rho, Rms = 2*pi*fs*Mms/Qms, Qes = 2*pi*fs*Mms*Re/Bl^2, Qts = Qms*Qes/(Qms + Qes),
// with the model's pi, p0 and rho. Needs fs, Qms, Re, one of Qes, Bl or Qts, and the mass and
// area through Vas and Sd, Mms and Sd (or the diameter), or Vas and Mms. Redundant values that
// disagree by more than 2 % are warnings naming both (the text after "lfsim: warning: ");
// missing and impossible values are a failure with subject `subject`, naming the options.
Status derive_thiele_small(const Datasheet& sheet, const std::string& subject, ThieleSmall& ts,
                           std::vector<std::string>& warnings);

// Relative disagreement beyond which two values of the same quantity are worth a warning.
inline constexpr double redundant_tolerance = 0.02;

}  // namespace lfsim
