// lfsim response [DIR]: the designer's view of every case of the folder: SPL at a distance,
// impedance, excursion and duct air speed under a voltage, in tables, exchange files and a
// summary, from the same lumped model the run simulates.
#include <unistd.h>

#include <cmath>
#include <functional>
#include <map>

#include "app/commands.hpp"
#include "app/run.hpp"
#include "input/drive_file.hpp"
#include "input/parameters.hpp"
#include "io/number_format.hpp"
#include "response/frequency_response.hpp"
#include "response/response_files.hpp"
#include "response/response_model.hpp"
#include "response/response_summary.hpp"
#include "steady/case_model.hpp"

namespace lfsim {

namespace {

Status read_drive_file(RunFiles& run, Drive& drive) {
    std::string text;
    Status read = run.read_input(drive_file_name, text);
    if (!read.ok()) {
        Failure f = read.failure();
        if (f.what.rfind("cannot open", 0) == 0)
            f.what += "; lfsim response reads the voice coil and the drive from it, beside the other inputs: "
                      "re and bl (or qes) at the least, for example re = 6.0 and bl = 7.5 (see examples/drive.toml)";
        return f;
    }
    return read_drive(text, drive_file_name, drive);
}

// A model whose values are out of scale (an air spring or a mass that is infinite or zero)
// gives no response worth writing.
bool finite_model(const ResponseModel& m) {
    for (int i = 0; i < m.ND; ++i) {
        if (!(std::isfinite(m.M[i]) && m.M[i] > 0 && std::isfinite(m.C[i]))) return false;
        for (int j = 0; j < m.ND; ++j)
            if (!std::isfinite(m.K[i][j])) return false;
    }
    return true;
}

bool finite_points(const std::vector<ResponsePoint>& points) {
    for (const ResponsePoint& p : points) {
        if (!std::isfinite(p.spl_db) || !std::isfinite(p.impedance_ohm) || !std::isfinite(p.excursion_mm) ||
            !std::isfinite(p.group_delay_ms))
            return false;
        for (double v : p.duct_velocity)
            if (!std::isfinite(v)) return false;
    }
    return true;
}

Status write_file(RunFiles& run, const std::string& name, const std::function<void(TextSink&)>& write) {
    TextSink sink;
    LFSIM_TRY(run.open_output(sink, name));
    write(sink);
    return run.close_output(sink);
}

struct ResponseRun {
    RunFiles& run;
    const Drive& drive;
    const std::vector<double>& frequencies;
    TextSink& out;
    TextSink summary;
    std::map<int, int> labels_seen;
    std::map<int, int> first_record_of;

    std::string case_name(int label, int record) {
        int count = ++labels_seen[label];
        std::string name = "case" + std::to_string(label);
        if (count == 1) {
            first_record_of[label] = record;
            return name;
        }
        name += "_" + std::to_string(count);
        run.warn(run.cases.name(), "record " + std::to_string(record) + " (case " + std::to_string(label) +
                                       ") has the label of record " + std::to_string(first_record_of[label]) +
                                       "; its files are named " + name + " (" + response_table_name(name) + ", " +
                                       frd_name(name) + ", " + zma_name(name) + ")");
        return name;
    }

    // One case: its response, its three files, its summary row, console line and warnings.
    Status respond(const ModelState& s, const ResponseModel& model, const DriverParameters& driver, int record) {
        ResponseCase c;
        c.position = record;
        c.label = s.case_number;
        c.name = case_name(s.case_number, record);
        c.design = case_design(s);
        std::vector<ResponsePoint> points;
        if (finite_model(model)) points = frequency_response(model, driver, drive, frequencies);
        if (points.empty() || !finite_points(points))
            return Status::fail(run.cases.name(), "record " + std::to_string(record) + " (case " +
                                                      std::to_string(c.label) +
                                                      "): the model's values are out of scale (an air spring or a "
                                                      "mass that is infinite or zero), so it has no response");
        c.summary = summarize(points, model, drive);
        LFSIM_TRY(write_file(run, response_table_name(c.name),
                             [&](TextSink& t) { write_response_table(t, points, model, drive); }));
        LFSIM_TRY(write_file(run, frd_name(c.name), [&](TextSink& t) { write_frd(t, points, c, driver, drive); }));
        LFSIM_TRY(write_file(run, zma_name(c.name), [&](TextSink& t) { write_zma(t, points, c, driver, drive); }));
        write_summary_row(summary, c, drive);
        write_case_line(out, c);
        for (const std::string& w : limit_warnings(c, drive)) run.warn(run.cases.name(), w);
        return {};
    }

    Status all_cases() {
        ModelState s;
        LFSIM_TRY(read_parameters(s, run));
        LFSIM_TRY(run.open_output(summary, response_summary_name));
        write_summary_head(summary);
        int cases = 0;
        for (int record = 1;; ++record) {
            bool record_read = false;
            LFSIM_TRY(build_case_model(s, run, record, record_read));
            if (!record_read) break;
            ResponseModel model = case_response_model(s);
            // The driver is the same in every case: its parameters once, before the first case.
            DriverParameters driver = driver_parameters(model.driver, model.air, drive);
            if (cases == 0) {
                if (driver.bl_from_qes && std::fabs(driver.Bl / *driver.bl_from_qes - 1) > 0.02)
                    run.warn(drive_file_name, "bl " + significant_text(driver.Bl, 4) + " T·m and qes " +
                                                  significant_text(*drive.qes, 4) + " disagree: that qes gives Bl " +
                                                  significant_text(*driver.bl_from_qes, 4) +
                                                  " T·m with fs and Mms of driver_parameters.txt; bl is used");
                write_driver_parameters(out, driver);
            }
            ++cases;
            Status st = respond(s, model, driver, record);
            ++run.cases_completed;
            if (!st.ok()) {
                // As in the run: the case is reported, the others still get their results.
                run.error(st.failure());
                run.analysis_failed = true;
            }
            if (s.endmark == 0) break;
        }
        std::string last = significant_text(frequencies.back(), 6);
        out.write(std::to_string(cases) + (cases == 1 ? " case" : " cases") + " at " +
                  std::to_string(frequencies.size()) + " frequencies from " + significant_text(frequencies.front(), 6) +
                  " to " + last + " Hz written to " + response_summary_name +
                  " and, for each case, response_case<label>.csv, case<label>.frd and case<label>.zma\n");
        return run.close_output(summary);
    }
};

}  // namespace

int run_response_command(const CommandLine& line) {
    RunFiles run;
    frequency_domain_run(run, line.directory);
    // The head lines the stages give the run's case tables are not wanted either.
    run.case_out.open_in_memory("case_out.csv");
    run.dft_seqoutput.open_in_memory("dft_case_results.csv");
    TextSink out;
    out.attach(STDOUT_FILENO, "standard output", true);

    const std::vector<double> frequencies =
        response_frequencies(line.response.from_hz, line.response.to_hz, line.response.per_octave);
    Drive drive;
    Status result = open_inputs(run);
    if (result.ok()) result = read_drive_file(run, drive);
    if (result.ok()) {
        ResponseRun r{run, drive, frequencies, out, {}, {}, {}};
        result = r.all_cases();
        Status closed = run.close_output(r.summary);  // still open when a case stopped the run
        if (result.ok() && !closed.ok()) result = closed;
    }
    Status flushed = out.flush();
    if (result.ok() && !flushed.ok()) result = flushed;
    // As with a run: the files move into place once a case has its results, and a command that
    // stops before that leaves the earlier ones as they were.
    if (!run.output_failed && (result.ok() || run.cases_completed > 0)) {
        Status placed = run.commit_outputs(std::nullopt);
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
