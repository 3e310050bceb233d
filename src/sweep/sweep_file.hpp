// A sweep file: a design file and the values of it that vary, each over a list, a range in
// steps (linear or logarithmic) or a seeded low-discrepancy sample; the frequencies each design
// is solved at. Values are kept in the design file's units.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "input/toml_reader.hpp"
#include "io/status.hpp"

namespace lfsim {

enum class SweepSpacing { linear, log };

// One [[vary]]: a design value by the name lfsim optimise gives it ("rear.volume"), and either
// its list, or from..to in steps, or from..to sampled jointly with the other sampled values.
struct SweepValueSpec {
    std::string value;
    std::vector<double> values;  // a list, in the file's order; empty for a range
    double from = 0, to = 0;     // a range
    int steps = 0;               // points of a range, both ends included; 0: sampled
    SweepSpacing spacing = SweepSpacing::linear;
    int line = 0;  // of its table, for messages
    bool listed() const { return !values.empty(); }
    bool sampled() const { return values.empty() && steps == 0; }
};

struct SweepSettings {
    std::string design;   // the design file, relative to the sweep file's folder
    int design_line = 0;
    std::string name;     // NAME of sweep_NAME.csv; empty: from the sweep file's name
    std::vector<SweepValueSpec> vary;
    int sample_points = 0;  // [sample] points; 0 without [sample]
    int seed = 1;
    int sample_line = 0;
    double from_hz = 10, to_hz = 400;  // [response], as lfsim response's default range
    int per_octave = 48;
};

// Reads the TOML text; name is what messages call the file. Every failure names the line and
// the key and says what would be accepted.
Status read_sweep(const std::string& text, const std::string& name, SweepSettings& settings);

// The tables and fields of a sweep file.
const TomlFile& sweep_file_layout();

// The NAME of sweep_NAME.csv for a sweep file's path when the file gives none: its file name
// without the folder, ".toml" and a leading "sweep_" ("runs/sweep_vented.toml" -> "vented").
std::string sweep_name_of(const std::string& path);

}  // namespace lfsim
