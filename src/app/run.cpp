#include "app/run.hpp"

#include <unistd.h>

#include "app/output_estimate.hpp"
#include "input/case_record.hpp"
#include "input/parameters.hpp"
#include "input/time_base.hpp"
#include "model/mass_vectors.hpp"
#include "model/step_matrices.hpp"
#include "model/step_stability.hpp"
#include "simulation/divergence.hpp"
#include "simulation/recursion.hpp"
#include "spectrum/band_spectrum.hpp"
#include "spectrum/band_families.hpp"
#include "spectrum/frequency_sequence.hpp"
#include "spectrum/step_warnings.hpp"

namespace lfsim {

void write_case_table_head(TextSink& case_out) {
    case_out.write("FREQUENCY,");
    for (int f = 10; f < 400; ++f) case_out.put("%d,", {f});
    case_out.write("400\n");
}

Status ask_signal_option(ModelState& s, RunFiles& run) {
    run.console.write("CHOOSE SIGNAL INPUT OPTION\n\n");
    run.console.write("\t0:SINE WAVE\n\t1:LINEAR SWEEP\n\t2:RANDOM NOISE\n\t3:SEQUENCE OF SINE WAVES WITH DIFFERENT FREQUENCIES\n");
    run.console.write("Your choice =\t");
    Read<int> r = run.console_in.read_int();
    if (r.error == ReadError::missing) return Status::fail("choice", "no answer was given; answer 0, 1, 2 or 3");
    if (!r.ok()) return Status::fail("choice", "the answer " + describe(r.error, r.found, true) + "; answer 0, 1, 2 or 3");
    if (r.value < 0 || r.value > 3)
        return Status::fail("choice", "the answer " + std::to_string(r.value) + " is not an option; answer 0, 1, 2 or 3");
    s.choice = r.value;
    run.console.write("\n");
    return {};
}

namespace {

struct OutputFile {
    TextSink RunFiles::*sink;
    const char* name;
};

// The run files in the order they are opened; closing goes in the order below.
constexpr OutputFile outputs[] = {
    {&RunFiles::displacement, "x_vectors.csv"},     {&RunFiles::displacement_n, "normalized_x_vectors.csv"},
    {&RunFiles::velocity, "v_vectors.csv"},         {&RunFiles::velocity_n, "normalized_v_vectors.csv"},
    {&RunFiles::dft_params, "dft_parameters.txt"},  {&RunFiles::debuglog, "debuglog.txt"},
    {&RunFiles::dft_seqoutput, "dft_case_results.csv"}, {&RunFiles::case_out, "case_out.csv"},
};
constexpr TextSink RunFiles::*close_order[] = {
    &RunFiles::displacement, &RunFiles::displacement_n, &RunFiles::velocity,  &RunFiles::velocity_n,
    &RunFiles::dft_params,   &RunFiles::dft_seqoutput,  &RunFiles::case_out, &RunFiles::debuglog,
};

// Closes the run files; the first failure to write one of them is returned.
Status close_files(RunFiles& run) {
    run.time_series.band_families.reset();
    run.history_blocks.finish();
    Status first = write_unwritten_time_series(run);
    for (auto sink : close_order) {
        Status s = run.close_output(run.*sink);
        if (first.ok() && !s.ok()) first = s;
    }
    return first;
}

constexpr const char* input_names[] = {"driver_parameters.txt", "analysis_option.txt", "cases.txt"};

// A missing input most often means lfsim runs in another folder than the user thinks: say
// which folder it looked in and what that folder must hold.
Status missing_input(const RunFiles& run, const Failure& failure) {
    bool none = true;
    for (const char* name : input_names) none = none && !run.has_input(name);
    std::string what = failure.what + "; the folder " + run.folder_name() +
                       (none ? " holds none of the three input files " : " must hold all three input files ") +
                       "driver_parameters.txt, analysis_option.txt and cases.txt";
    what += none ? ": run lfsim in the folder that holds them, or name it with -C DIR"
                 : " (lfsim --help describes them)";
    return Status::fail(failure.subject, what);
}

}  // namespace

Status open_inputs(RunFiles& run) {
    TextReader RunFiles::*readers[] = {&RunFiles::driver, &RunFiles::analysis, &RunFiles::cases};
    for (int i = 0; i < 3; ++i) {
        std::string text;
        Status read = run.read_input(input_names[i], text);
        if (!read.ok()) return run.has_input(input_names[i]) ? read : missing_input(run, read.failure());
        run.*readers[i] = TextReader(input_names[i], std::move(text));
    }
    return {};
}

Status run_cases(ModelState& state, RunFiles& run) {
    write_case_table_head(run.case_out);
    LFSIM_TRY(read_parameters(state, run));
    LFSIM_TRY(ask_signal_option(state, run));

    StepWarnings warnings;
    // One pass per case record; every case after the first runs as a stepped-sine sequence.
    for (int record = 1;; ++record) {
        bool record_read = false;
        LFSIM_TRY(read_case(state, run, record, record_read));
        if (!record_read) break;
        LFSIM_TRY(set_time_base(state, run));
        LFSIM_TRY(build_vectors(state, run));
        build_matrices(state, run);
        warnings.check(state, run);
        LFSIM_TRY(check_before_stepping(state, run));
        // Once the first case's time base is known, and before any simulation writes a row.
        if (record == 1) LFSIM_TRY(check_output_space(state, run));
        LFSIM_TRY(recursion(state, run));
        warn_once_if_not_finite(state, run);
        if (state.seqsw == 1) LFSIM_TRY(run_sequence(state, run));
        else LFSIM_TRY(run_band_analysis(state, run));
        ++run.cases_completed;
        if (state.endmark == 0) break;
        state.choice = 3;
    }
    return {};
}

int run_in_folder(RunFiles& run) {
    ModelState state;
    return run_in_folder(run, state);
}

// The files of a run replace those of the previous run only when they hold its results: when
// the run ended, or when a case failed after earlier cases completed (those keep their rows).
// A refused answer, a missing input, a first case that cannot run, or a result file that could
// not be written leaves every file of the previous run as it was.
int run_in_folder(RunFiles& run, ModelState& state) {
    Status opened = open_inputs(run);
    for (const OutputFile& out : outputs) {
        if (!opened.ok()) break;
        opened = run.open_output(run.*out.sink, out.name);
    }
    if (!opened.ok()) {
        (void)close_files(run);
        run.discard_outputs();
        run.error(opened.failure());
        return 1;
    }

    Status result = run_cases(state, run);
    Status closed = close_files(run);
    Status console = run.console.flush();
    Status placed;
    if (!run.output_failed && (result.ok() || run.cases_completed > 0))
        placed = run.commit_outputs(RunRecord{run_record_head, run.output_names()});
    else
        run.discard_outputs();
    for (const Status& s : {result, closed, console, placed}) {
        if (s.ok()) continue;
        run.error(s.failure());
        return 1;
    }
    return run.analysis_failed ? 1 : 0;
}

void attach_console(RunFiles& run, std::FILE* in, int out_fd, int err_fd) {
    run.console_in = TextReader("console", in);
    run.console.attach(out_fd, "standard output", true);
    run.diagnostics.attach(err_fd, "standard error", true);
}

}  // namespace lfsim
