// The text of the designer's view: the response table of a case, its exchange files for
// crossover and measurement tools (FRD: SPL, ZMA: impedance), the summary table and the
// console lines. Each writer formats values already computed; nothing here computes physics.
//
// Digits: levels and angles (dB, degrees) with four decimals, the resolution of the exchange
// files and a thousand times finer than any measurement; every other quantity (frequency, ohm,
// ms, mm, m/s, V) with six significant digits, so that a small value (the excursion far above
// resonance, the air speed in an inner duct) keeps its digits where fixed decimals would round
// it to zero.
#pragma once

#include <string>
#include <vector>

#include "input/drive_file.hpp"
#include "io/text_sink.hpp"
#include "model/response_model.hpp"
#include "response/frequency_response.hpp"
#include "response/response_summary.hpp"
#include "state/model_state.hpp"

namespace lfsim {

// A case of the response run: where it stands, what it is called, and its results.
struct ResponseCase {
    int position = 0;   // record number in the case file, or place on the command line, from 1
    std::string label;  // "3" for a record labelled 3, "vented" for vented.toml
    std::string name;   // stem of its files: "case3", or "case3_2" for the second case labelled 3
    std::string file;     // where the case comes from, as messages name it: "cases.txt", "vented.toml"
    std::string subject;  // how console lines and warnings name it: "record 1 (case 3)", "vented.toml"
    std::string source;   // the first comment line of its exchange files: "record 1 of cases.txt, case 3"
    std::vector<std::string> design;  // what the design is, one line each, for the file comments
    CaseSummary summary;
};

std::string response_table_name(const std::string& case_name);  // "response_case3.csv"
std::string frd_name(const std::string& case_name);              // "case3.frd"
std::string zma_name(const std::string& case_name);              // "case3.zma"
inline constexpr const char* response_summary_name = "response_summary.csv";

// frequency_hz,spl_db,...,duct<k>_velocity_m_s,<radiator>_excursion_mm[,max_spl_db] and a row per
// frequency; max_spl_db with any limit.
void write_response_table(TextSink& out, const std::vector<ResponsePoint>& points, const PhysicalModel& model,
                          const Drive& drive);
// Comment lines "* ..." (the design, the drive, distance and space), then "freq dB phase" or
// "freq ohm phase" lines with four decimals.
void write_frd(TextSink& out, const std::vector<ResponsePoint>& points, const ResponseCase& c,
               const DriverParameters& driver, const Drive& drive);
void write_zma(TextSink& out, const std::vector<ResponsePoint>& points, const ResponseCase& c,
               const DriverParameters& driver, const Drive& drive);

void write_summary_head(TextSink& out);
void write_summary_row(TextSink& out, const ResponseCase& c, const Drive& drive);
// The figures of a summary row after the case's position, label and name: their columns (no
// line break) and the fields of one row appended to line (no line break either), so that any
// table of summaries writes them as response_summary.csv does.
inline constexpr const char* summary_figure_columns =
    "voltage_v,distance_m,space,xmax_mm,pe_w,passband_spl_db,passband_from,passband_hz,"
    "f3_low_hz,f3_high_hz,f6_low_hz,f6_high_hz,f10_low_hz,f10_high_hz,notch_hz,notch_depth_db,peak_spl_db,peak_hz,"
    "tuning_impedance_ohm,tuning_hz,max_excursion_mm,max_excursion_hz,max_duct_velocity_m_s,max_duct,max_duct_hz,"
    "max_voltage_v,max_voltage_hz,max_voltage_limit";
void append_summary_figures(std::string& line, const CaseSummary& s, const Drive& drive);

// The comment lines that describe a case of the case file.
std::vector<std::string> case_design(const Model& s);

// Console: the driver's derived parameters under a heading ("driver parameters"), then one line
// per case.
void write_driver_parameters(TextSink& out, const DriverParameters& driver,
                             const std::string& heading = "driver parameters");
void write_case_line(TextSink& out, const ResponseCase& c);
// What a message about the case says after its file's name: "record 3 (case 3): " for a case
// of cases.txt, nothing for a design file, which is its own case.
std::string within_file(const ResponseCase& c);
// The warnings of a case at the chosen voltage: the excursion beyond xmax, ducts faster than
// the duct speed, radiators beyond their xmax. Each is the text after "lfsim: warning: ".
std::vector<std::string> limit_warnings(const ResponseCase& c, const Drive& drive);

}  // namespace lfsim
