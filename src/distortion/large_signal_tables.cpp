/*
 * Writes the results of the large-signal runs as CSV text, one function per command, and returns
 * it as a string without touching the disk. Each function writes a head row and then the rows, and
 * the two must add their columns in the same order and under the same conditions. The first field
 * of a row is appended bare; those after it bring their own leading comma, which is how an empty
 * field becomes a lone comma.
 */
#include "distortion/large_signal_tables.hpp"

#include <cmath>

#include "io/csv_field.hpp"
#include "io/number_format.hpp"

namespace lfsim {

namespace {

void put(std::string& out, double v) {
    out.push_back(',');
    // Adding 0.0 turns a negative zero into a plain one, so no "-0" reaches the table.
    append_significant(out, v + 0.0, 6);
}

// A level in dB with four decimals, as response writes its levels.
void put_db(std::string& out, double v) {
    out.push_back(',');
    append_fixed(out, v + 0.0, 4);
}

// The harmonic's amplitude against the fundamental h[1]: 0.02 against 1 gives 2. h[1] must not be
// 0.
double percent(const Harmonics& h, int k) { return 100 * h[k] / h[1]; }

}  // namespace

std::string distortion_table_name(const std::string& label) { return "distortion_" + label + ".csv"; }
std::string compression_table_name(const std::string& label) { return "compression_" + label + ".csv"; }
std::string maxspl_table_name(const std::string& label) { return "maxspl_" + label + ".csv"; }

std::string distortion_table(const Design& design, const std::vector<SettledSine>& rows) {
    std::string out = "frequency_hz,voltage_v,spl_db";
    for (int k = 2; k <= highest_harmonic; ++k)
        out += ",h" + std::to_string(k) + "_spl_db,h" + std::to_string(k) + "_percent";
    out += ",thd_percent";
    // A single driver gets plain names such as excursion_mm; with several, a driver named woofer
    // gets woofer_excursion_mm. The name comes from the design, so the whole heading passes
    // through csv_field.
    const bool several = design.drivers.size() > 1;
    for (const DesignDriver& d : design.drivers) {
        const std::string p = several ? d.name + "_" : "";
        out += "," + csv_field(p + "excursion_mm") + "," + csv_field(p + "excursion_dc_mm");
        for (int k = 2; k <= highest_harmonic; ++k) out += "," + csv_field(p + "excursion_h" + std::to_string(k) + "_percent");
        out += "," + csv_field(p + "excursion_thd_percent");
    }
    out += ",settled_s\n";
    for (const SettledSine& r : rows) {
        append_significant(out, r.frequency, 6);
        put(out, r.voltage);
        put_db(out, spl_of_peak(r.pressure[1]));
        for (int k = 2; k <= highest_harmonic; ++k) {
            put_db(out, spl_of_peak(r.pressure[k]));
            put(out, percent(r.pressure, k));
        }
        put(out, thd_percent(r.pressure));
        // The excursions must follow the order and number of design.drivers, or the values would
        // stand under another driver's headings.
        for (const Harmonics& x : r.excursion) {
            put(out, x[1] * 1e3);
            // The mean offset as a size without direction, because the amplitudes are absolute
            // values.
            put(out, x[0] * 1e3);
            for (int k = 2; k <= highest_harmonic; ++k) put(out, percent(x, k));
            put(out, thd_percent(x));
        }
        put(out, r.seconds);
        out.push_back('\n');
    }
    return out;
}

// Compression is the linear level less the level of the time run, so a loss of output is positive:
// 100 dB expected and 97 dB found gives 3. thermal decides the last three columns for the head and
// every row together.
std::string compression_table(const std::vector<CompressionRow>& rows, bool thermal) {
    std::string out = "voltage_v,frequency_hz,linear_spl_db,spl_db,compression_db,thd_percent";
    if (thermal) out += ",coil_temperature_c,hot_spl_db,hot_compression_db";
    out += "\n";
    for (const CompressionRow& r : rows) {
        append_significant(out, r.voltage, 6);
        put(out, r.frequency);
        put_db(out, r.linear_spl_db);
        put_db(out, r.spl_db);
        put_db(out, r.linear_spl_db - r.spl_db);
        put(out, r.thd_percent);
        if (thermal) {
            put(out, r.coil_c);
            put_db(out, r.hot_spl_db);
            put_db(out, r.linear_spl_db - r.hot_spl_db);
        }
        out.push_back('\n');
    }
    return out;
}

std::string maxspl_table(const std::vector<MaxOutput>& rows, bool thermal) {
    std::string out =
        "frequency_hz,max_spl_db,voltage_v,thd_percent,coil_temperature_c,limit,linear_max_spl_db,linear_limit\n";
    for (const MaxOutput& r : rows) {
        append_significant(out, r.frequency, 6);
        if (r.at) {
            put_db(out, spl_of_peak(r.at->pressure[1]));
            put(out, r.at->voltage);
            put(out, thd_percent(r.at->pressure));
            // Here the temperature column stays in the head without a thermal table and its field
            // is left empty, where the compression table drops the column.
            if (thermal) put(out, r.coil_c);
            else out += ",";
        } else {
            // Four empty fields, for the level, voltage, THD and temperature, so that limit keeps
            // its place when no voltage passed.
            out += ",,,,";
        }
        out += "," + csv_field(r.limit);
        if (r.linear_max_spl_db) put_db(out, *r.linear_max_spl_db);
        else out += ",";
        out += "," + csv_field(r.linear_limit) + "\n";
    }
    return out;
}

}  // namespace lfsim
