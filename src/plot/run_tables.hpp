// The tables of a finished run, read into what the charts draw.
#pragma once

#include <string>
#include <vector>

#include "io/status.hpp"
#include "plot/csv_stream.hpp"

namespace lfsim::plot {

// One line of a chart: y[i] at x[i]; a y that is not finite (a level of -inf) breaks the line.
struct Curve {
    std::string label;
    std::vector<double> x;
    std::vector<double> y;
};

// "case_out.csv" and "steady_out.csv": the head row names the frequencies, and every case
// with levels gives one curve. A case that was not run as a sequence has only its label
// (followed on the same line by the next case's) and gives none.
Status read_case_table(CsvStream& in, std::vector<Curve>& cases);

// "dft_result.csv": level and phase against frequency.
struct Spectrum {
    Curve level;
    Curve phase;
};
Status read_spectrum(CsvStream& in, Spectrum& spectrum);

// "x_vectors.csv" or "v_vectors.csv": the rows of the last `window` seconds, one curve per
// mass. The head line names more columns than the rows carry (the excitation label at its
// end): the mass columns are those named x[i] or v[i].
struct HistoryWindow {
    std::vector<Curve> masses;  // label: the column name, "x[0]"
    double first_time = 0;      // of the rows kept
    double last_time = 0;
    long rows_read = 0;
};
Status read_history_window(CsvStream& in, double window, HistoryWindow& history);

// What the mass of column i is in a model of `count` masses (the driver, then the ducts from
// the main chamber to each sub-chamber, then the ducts from each sub-chamber outside).
std::string mass_role(int i, int count);

}  // namespace lfsim::plot
