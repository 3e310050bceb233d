// What the designer's view reads of a built lumped model, and the driver's parameters as a
// designer knows them. Built once per case from the run's own model and only read afterwards;
// nothing here touches a file or the console.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "input/drive_file.hpp"
#include "state/model_state.hpp"

namespace lfsim {

struct Air {
    double gamma_p0 = 0;  // Cp/Cv times the ambient pressure, Pa: the stiffness of the chambers' air
    double rho = 0;       // kg/m^3
    double c() const;     // speed of sound, m/s
};

// The driver as mass 0 of the model: its mass Mms includes the air load, as driver_parameters.txt
// gives it, and its quality factor is Qms.
struct DriverMechanics {
    double Sd = 0;   // m^2
    double Mms = 0;  // kg
    double Cms = 0;  // m/N
    double Rms = 0;  // N*s/m
    double fs = 0;   // Hz
    double Qms = 0;
};

struct Duct {
    int mass = 0;      // index of its air plug in the model
    std::string name;  // "duct1": the column and message name
};

struct ResponseModel {
    int ND = 0;
    MassMatrix K{};  // stiffness, N/m
    MassVector M{};  // kg
    MassVector C{};  // N*s/m
    // The area in the open of every mass that radiates, m^2, with the sign of the model's
    // displacement (positive moves air out of the enclosure); 0 for masses inside it.
    MassVector area{};
    std::vector<Duct> ducts;  // every duct, in the order of the tables' columns
    DriverMechanics driver;
    Air air;
};

// The view of a case of the case file, after build_matrices: the driver and the outer ducts
// (masses 0 and n+1..2n, the sum the vector-sum option 1 takes) radiate; the inner ducts join
// enclosed chambers.
ResponseModel case_response_model(const Model& s);

// The driver's parameters as a designer reads them off a data sheet, from the model and drive.toml.
struct DriverParameters {
    DriverMechanics mechanics;
    double Re = 0;   // ohm
    double Bl = 0;   // T*m
    double Le = 0;   // H
    double Qes = 0;
    double Qts = 0;
    double Vas = 0;   // m^3: the volume of air as stiff as the suspension
    double eta0 = 0;  // reference efficiency, half space
    double sensitivity_db = 0;   // SPL at 1 m, half space, for 1 W into Re
    std::optional<double> bl_from_qes;  // when drive.toml gives both bl and qes: the Bl qes implies
};

// Bl is drive.bl when given, else sqrt(2*pi*fs*Mms*Re/Qes).
DriverParameters driver_parameters(const DriverMechanics& driver, const Air& air, const Drive& drive);

}  // namespace lfsim
