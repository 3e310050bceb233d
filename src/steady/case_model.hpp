// The model of one case record for the frequency-domain commands (steady, response), built by
// the run's own stages so that it is the model the run simulates.
#pragma once

#include <string>

#include "app/run_files.hpp"
#include "state/model_state.hpp"

namespace lfsim {

// Sets up a run of a frequency-domain command in folder: messages to standard error, and the
// model stages' console text and log sections kept in memory, where nothing reads them, so that
// the run's own files are left untouched.
void frequency_domain_run(RunFiles& run, const std::string& folder);

// For a command that writes no case tables: the head lines the stages give them are kept in
// memory too.
void discard_case_tables(RunFiles& run);

// The end of a frequency-domain command: standard output flushed; its outputs put in place when
// place is true and none failed (with the record of the folder's last run, when given), dropped
// otherwise; a failure reported. The exit status is 1 on a failure or on a case that could not
// be analysed.
int finish_command(RunFiles& run, Status result, TextSink& out, bool place,
                   const std::optional<RunRecord>& record = std::nullopt);

// Reads the next record and builds its model as the run builds a sequence case: the record, the
// sequence's time base (no console question), the mass and damping vectors and the matrices.
// Needs the parameters read (read_parameters). record_read is false when the case file ended
// cleanly before another record. The stages' console text and log sections go where run sends
// them, and the case table and the sequence results get the head lines of this case.
Status build_case_model(ModelState& s, RunFiles& run, int record, bool& record_read);

}  // namespace lfsim
