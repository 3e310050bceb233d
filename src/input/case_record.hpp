#pragma once

#include "app/run_files.hpp"
#include "state/model_state.hpp"

namespace lfsim {

// Reads the next record of the case file, labels the case in the case table, computes the
// damping of the driver and of every duct, and writes the case section of the log.
// record_read is false when the file ended cleanly before another record (the run ends). A
// record with end mark 0 is the last one read: a warning says what the rest of the file holds,
// which the run leaves out. A failure after the first record says also where the previous one
// ended, in case its end mark is missing.
Status read_case(ModelState& s, RunFiles& run, int record_index, bool& record_read);

}  // namespace lfsim
