// The tables of lfsim distortion, compression and maxspl: a head row whose names carry the
// units, then a row per point, six significant digits.
#pragma once

#include <string>
#include <vector>

#include "distortion/large_signal_runs.hpp"

namespace lfsim {

std::string distortion_table_name(const std::string& label);
std::string compression_table_name(const std::string& label);
std::string maxspl_table_name(const std::string& label);

// frequency_hz,voltage_v,spl_db,h2_spl_db,h2_percent,...,h5_percent,thd_percent, then for each
// driver (its name and "_" before each with several) excursion_mm,excursion_dc_mm,
// excursion_h2_percent,...,excursion_h5_percent,excursion_thd_percent, and settled_s.
std::string distortion_table(const Design& design, const std::vector<SettledSine>& rows);

// One row per voltage and frequency: voltage_v,frequency_hz,linear_spl_db,spl_db,compression_db,
// thd_percent and, with a thermal table, coil_temperature_c,hot_spl_db,hot_compression_db.
struct CompressionRow {
    double voltage = 0, frequency = 0, linear_spl_db = 0, spl_db = 0, thd_percent = 0;
    double coil_c = 0, hot_spl_db = 0;
};
std::string compression_table(const std::vector<CompressionRow>& rows, bool thermal);

// frequency_hz,max_spl_db,voltage_v,thd_percent,coil_temperature_c,limit,linear_max_spl_db,linear_limit.
std::string maxspl_table(const std::vector<MaxOutput>& rows, bool thermal);

}  // namespace lfsim
