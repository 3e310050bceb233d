#include "steady/case_model.hpp"

#include <unistd.h>

#include "input/case_record.hpp"
#include "input/time_base.hpp"
#include "model/mass_vectors.hpp"
#include "model/step_matrices.hpp"

namespace lfsim {

void frequency_domain_run(RunFiles& run, const std::string& folder) {
    run.folder = folder;
    run.diagnostics.attach(STDERR_FILENO, "standard error", true);
    run.console.open_in_memory("console");
    run.debuglog.open_in_memory("debuglog.txt");
}

void discard_case_tables(RunFiles& run) {
    run.case_out.open_in_memory("case_out.csv");
    run.dft_seqoutput.open_in_memory("dft_case_results.csv");
}

int finish_command(RunFiles& run, Status result, TextSink& out, bool place, const std::optional<RunRecord>& record) {
    Status flushed = out.flush();
    if (result.ok() && !flushed.ok()) result = flushed;
    if (place && !run.output_failed) {
        Status placed = run.commit_outputs(record);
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

Status build_case_model(ModelState& s, RunFiles& run, int record, bool& record_read) {
    LFSIM_TRY(read_case(s, run, record, record_read));
    if (!record_read) return {};
    s.choice = 3;
    LFSIM_TRY(set_time_base(s, run));
    LFSIM_TRY(build_vectors(s, run));
    build_matrices(s, run);
    return {};
}

}  // namespace lfsim
