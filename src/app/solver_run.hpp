// The set-up and the end of a command that solves the model in the frequency domain (steady,
// response, convert, and plot when it draws design files).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "cli/progress_line.hpp"

#include "io/run_record.hpp"
#include "run/run.hpp"

namespace lfsim {

// Sets up the run of a solver in folder: its own lines go to standard output (the case
// pipeline writes none there for a solver), its messages to standard error; it has no log and
// no run files (it opens the files it writes).
void frequency_domain_run(Run& run, const std::string& folder);

// The set-up of a command on design files (simulate, distortion, compression, maxspl): the run
// of a solver in folder on files, and the progress line it shows on a terminal unless quiet.
std::unique_ptr<ProgressLine> design_command_run(Run& run, const std::shared_ptr<FileSystem>& files,
                                                 const std::string& folder, bool quiet);

// The end of a frequency-domain command: standard output flushed; its outputs put in place when
// place is true and none failed (with the record of the folder's last run, when given), dropped
// otherwise; a failure reported. written, the lines that say what the command wrote, go to
// standard output only once its files are in place. The exit status is 1 on a failure or on a
// case that could not be analysed.
int finish_command(Run& run, Status result, TextSink& out, bool place,
                   const std::optional<RunRecord>& record = std::nullopt, const std::string& written = "");

}  // namespace lfsim
