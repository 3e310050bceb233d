// lfsim steady [DIR]: the exact steady state of every case at the sequence frequencies, in
// tables that overlay the simulated ones column for column.
#include <unistd.h>

#include <algorithm>

#include "app/commands.hpp"
#include "app/run.hpp"
#include "input/parameters.hpp"
#include "model/natural_frequencies.hpp"
#include "spectrum/fourier.hpp"
#include "steady/case_model.hpp"
#include "steady/steady_state.hpp"

namespace lfsim {

namespace {

void report_natural_frequencies(const ModelState& s, TextSink& out) {
    std::vector<double> omega = natural_angular_frequencies(s);
    out.put("case %d: natural frequencies of the undamped model [Hz]:", {s.case_number});
    for (double w : omega) out.put(" %f", {w / two_pi});
    out.write("\n");
    // Air that flows in through the ducts of one sub-chamber and out through those of another
    // leaves every chamber as full as it was: no spring acts on that motion.
    const long free_paths = std::count(omega.begin(), omega.end(), 0.0);
    if (free_paths == 1) out.put("case %d: 0 Hz is no resonance but a free flow path", {s.case_number});
    if (free_paths > 1)
        out.put("case %d: the %d values of 0 Hz are no resonances but free flow paths",
                {s.case_number, static_cast<int>(free_paths)});
    if (free_paths > 0)
        out.write(": air can flow in through the ducts of one sub-chamber, across the main chamber and out through"
                  " those of another without compressing any chamber; what flows in flows out, so it radiates"
                  " nothing and the response does not show it\n");
    double omega_max = omega.empty() ? 0.0 : omega.back();
    // The explicit central-difference step is stable while delta*omega_max < 2.
    double courant = s.delta * omega_max;
    out.put("case %d: omega_max = %f rad/s; ", {s.case_number, omega_max});
    // The sequence's step is one second over its n_rows steps.
    out.put("the sequence step 1/%d s gives delta*omega_max = %f", {s.n_rows, courant});
    out.write(courant < 2 ? " (stable below 2)\n" : ", not below 2: the simulation is unstable at this resolution bit\n");
}

// The run's own stages fill the case labels and the head lines of both tables, so the steady
// tables have the layout of "case_out.csv" and "dft_case_results.csv" by construction.
Status steady_cases(RunFiles& run, TextSink& out, int& cases) {
    write_case_table_head(run.case_out);
    ModelState s;
    LFSIM_TRY(read_parameters(s, run));
    for (int record = 1;; ++record) {
        bool record_read = false;
        // The sequence's time base gives the step its simulations use.
        LFSIM_TRY(build_case_model(s, run, record, record_read));
        if (!record_read) break;
        // As in the recursion: the option follows n from case to case, and stays 0 after n = 0.
        if (s.vvso != 0) s.vvso = s.n;
        for (int f = s.fsmin; f <= s.fsmax; ++f) {
            steady_bin(s, f);
            write_spectrum_row(s, run.dft_seqoutput);
            run.case_out.put_f(s.dftl);
            run.case_out.write(f < s.fsmax ? "," : "\n");
        }
        report_natural_frequencies(s, out);
        ++cases;
        if (s.endmark == 0) break;
    }
    out.put("steady state of %d ", {cases});
    out.write(cases == 1 ? "case" : "cases");
    out.write(" at 10..400 Hz written to steady_out.csv and steady_case_results.csv\n");
    return {};
}

}  // namespace

int run_steady_command(const CommandLine& line) {
    RunFiles run;
    frequency_domain_run(run, line.directory);
    TextSink out;
    out.attach(STDOUT_FILENO, "standard output", true);

    const std::vector<std::string> tables = {"steady_out.csv", "steady_case_results.csv"};
    int cases = 0;
    Status result = open_inputs(run);
    if (result.ok()) result = run.open_output(run.case_out, tables[0]);
    if (result.ok()) result = run.open_output(run.dft_seqoutput, tables[1]);
    if (result.ok()) result = steady_cases(run, out, cases);
    for (Status closed : {run.close_output(run.case_out), run.close_output(run.dft_seqoutput), out.flush()})
        if (result.ok() && !closed.ok()) result = closed;
    // As with a run, the tables replace the earlier ones only when they hold cases; the record
    // of the folder's last run, when there is one, then lists them too.
    if (!run.output_failed && cases > 0) {
        std::optional<RunRecord> record;
        std::string text;
        if (run.read_input(run_record_file, text).ok()) record = parse_run_record(text);
        if (record) record = record->with(tables);
        Status placed = run.commit_outputs(record);
        if (result.ok() && !placed.ok()) result = placed;
    } else {
        run.discard_outputs();
    }
    if (!result.ok()) {
        run.error(result.failure());
        return 1;
    }
    return 0;
}

}  // namespace lfsim
