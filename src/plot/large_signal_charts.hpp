// The charts of lfsim distortion, compression and maxspl, drawn from their tables.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "io/status.hpp"
#include "plot/csv_stream.hpp"
#include "plot/svg_chart.hpp"

namespace lfsim::plot {

// A table as named columns of numbers (an empty or text field reads as nan), in the order of
// its head row.
struct ColumnTable {
    std::vector<std::string> names;
    std::map<std::string, std::vector<double>> columns;
    const std::vector<double>* column(const std::string& name) const;
};
Status read_column_table(CsvStream& in, ColumnTable& table);

// The harmonics 2 to 5 and the THD in % of the pressure, and below them those of the first
// driver's excursion, on logarithmic axes. The charts point into lines, which must outlive them.
Chart distortion_chart(const ColumnTable& t, const std::string& name, const std::string& table,
                       std::deque<Curve>& lines);
// The compression in dB by frequency, a line per voltage; with the coil heated, dashed in the
// voltage's colour.
Chart compression_chart(const ColumnTable& t, const std::string& name, const std::string& table,
                        std::deque<Curve>& lines);
// The largest SPL within the distortion and coil bounds, and dashed the frequency solve's
// largest within its limits.
Chart maxspl_chart(const ColumnTable& t, const std::string& name, const std::string& table, std::deque<Curve>& lines);

}  // namespace lfsim::plot
