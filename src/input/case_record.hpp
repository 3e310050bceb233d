// The case file: one record per enclosure.
#pragma once

#include "run/run_files.hpp"
#include "state/model_state.hpp"

namespace lfsim {

// Reads the next record of the case file and computes the damping of the driver and of every
// duct. record_read is false when the file ended cleanly before another record (the run ends).
// A faulty record changes nothing in the model.
Status read_case(Model& s, RunFiles& run, int record_index, bool& record_read);

// The label of the case in the case table: "case%d,".
void write_case_label(const Model& s, TextSink& case_out);
// The case section of the log: the record as read.
void write_case_log(const Model& s, TextSink& log);

}  // namespace lfsim
