#pragma once

#include "run/run_files.hpp"
#include "state/model_state.hpp"

namespace lfsim {

// Reads the next record of the case file, labels the case in the case table, computes the
// damping of the driver and of every duct, and writes the case section of the log.
// record_read is false when the file ended cleanly before another record (the run ends).
Status read_case(ModelState& s, RunFiles& run, int record_index, bool& record_read);

}  // namespace lfsim
