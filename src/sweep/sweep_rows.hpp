// One design of a sweep solved and summarised as lfsim response summarises a design file, and
// the text of its row in sweep_NAME.csv: the point, the values that made it, the figures of
// response_summary.csv (from voltage_v on) and an error column, empty unless the design has
// no summary.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "input/drive_file.hpp"
#include "response/response_summary.hpp"
#include "sweep/sweep_plan.hpp"

namespace lfsim {

struct SweepRow {
    long long point = 0;
    std::vector<double> values;  // in the order of the plan's axes
    Drive drive;                 // the design's, for the row's drive columns
    std::optional<CaseSummary> summary;
    std::string error;  // why there is no summary: the design file's message, or the response's
};

// The design file's text with the values written in place, read as lfsim response reads it,
// solved at the plan's frequencies and summarised; a design that cannot be read, has no
// response or one out of any loudspeaker's scale has its reason in error instead.
SweepRow evaluate_sweep_point_from_text(const SweepPlan& plan, long long k);

// The same row without writing and reading the text again: the plan's design with the values
// set in it is the design that text reads as, whenever the one check of the reader that
// depends on them holds (every duct longer than its end correction; the plan has checked each
// value against its key's range). Where it does not, the row comes from the text, with the
// reader's message.
SweepRow evaluate_sweep_point(const SweepPlan& plan, long long k);

// "point,rear.volume_l,...,voltage_v,...,max_voltage_limit,error\n": each value's column its
// name and its unit ("_l", "_cm2", "_mm", "_g").
std::string sweep_header(const SweepPlan& plan);
// The row with its line break; the values in their shortest exact text, so that the design
// can be made again from the row.
void append_sweep_row(std::string& line, const SweepRow& row);

}  // namespace lfsim
