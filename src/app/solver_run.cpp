#include "app/solver_run.hpp"

#include <unistd.h>

namespace lfsim {

void frequency_domain_run(Run& run, const std::string& folder) {
    run.folder = folder;
    run.console.attach(STDOUT_FILENO, "standard output", true);
    run.diagnostics.attach(STDERR_FILENO, "standard error", true);
}

std::unique_ptr<ProgressLine> design_command_run(Run& run, const std::shared_ptr<FileSystem>& files,
                                                 const std::string& folder, bool quiet) {
    run.file_system = files;
    frequency_domain_run(run, folder);
    std::unique_ptr<ProgressLine> progress = quiet ? nullptr : terminal_progress();
    run.progress = progress.get();
    return progress;
}

int finish_command(Run& run, Status result, TextSink& out, bool place, const std::optional<RunRecord>& record,
                   const std::string& written) {
    Status flushed = out.flush();
    if (result.ok() && !flushed.ok()) result = flushed;
    if (place && !run.output_failed) {
        Status placed = run.commit_outputs(record);
        if (placed.ok() && !written.empty()) {
            out.write(written);
            placed = out.flush();
        }
        if (result.ok() && !placed.ok()) result = placed;
    } else {
        run.discard_outputs();
    }
    if (!result.ok()) {
        run.error(result.failure());
        return 1;
    }
    return run.analysis_failed ? 1 : 0;
}

}  // namespace lfsim
