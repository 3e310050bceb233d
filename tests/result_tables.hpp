// Reads back the tables a run or 'lfsim steady' writes, for comparing them number by number.
#pragma once

#include <complex>
#include <map>
#include <string>
#include <vector>

namespace lfsim::test {

// One row of a spectrum table: frequency, level, phase, Pa, Re, Im.
struct SpectrumRow {
    double frequency = 0, level = 0, phase = 0, power = 0, re = 0, im = 0;
    std::complex<double> bin() const { return {re, im}; }
};

// "dft_case_results.csv" and "steady_case_results.csv": the rows of every case by its label.
std::map<int, std::vector<SpectrumRow>> read_case_results(const std::string& text);

// "case_out.csv" and "steady_out.csv": the head row's frequencies and every labelled row.
struct LevelTable {
    std::string head;
    std::vector<std::string> labels;
    std::vector<std::vector<double>> levels;
};
LevelTable read_level_table(const std::string& text);

// Level units of the tables (10*ln of a power) in decibels.
inline double decibels(double level_units) { return level_units / 2.302585092994046; }

}  // namespace lfsim::test
