// lfsim response [DIR]: the designer's view of every case of the folder: SPL at a distance,
// impedance, excursion and duct air speed under a voltage, in tables, exchange files and a
// summary, from the same lumped model the run simulates.
#include "response/response_command.hpp"

#include <cmath>
#include <functional>
#include <map>
#include <optional>

#include "app/case_model.hpp"
#include "app/case_pipeline.hpp"
#include "app/run.hpp"
#include "app/solver_run.hpp"
#include "design/design_inputs.hpp"
#include "input/drive_file.hpp"
#include "io/number_format.hpp"
#include "model/response_model.hpp"
#include "response/frequency_response.hpp"
#include "response/response_files.hpp"
#include "response/response_summary.hpp"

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

Status write_file(RunFiles& run, const std::string& name, const std::function<void(TextSink&)>& write) {
    TextSink sink;
    LFSIM_TRY(run.open_output(sink, name));
    write(sink);
    return run.close_output(sink);
}

// Warns when drive gives both bl and qes and they disagree.
// mechanics names where fs and Mms come from.
void check_bl_and_qes(RunContext& run, const std::string& file, const std::string& mechanics,
                      const DriverParameters& driver, const Drive& drive) {
    if (driver.bl_from_qes && std::fabs(driver.Bl / *driver.bl_from_qes - 1) > 0.02)
        run.warn(file, "bl " + significant_text(driver.Bl, 4) + " T·m and qes " + significant_text(*drive.qes, 4) +
                           " disagree: that qes gives Bl " + significant_text(*driver.bl_from_qes, 4) +
                           " T·m with fs and Mms of " + mechanics + "; bl is used");
}

bool same_driver(const DriverParameters& a, const DriverParameters& b) {
    const DriverMechanics &m = a.mechanics, &n = b.mechanics;
    return m.Sd == n.Sd && m.Mms == n.Mms && m.Cms == n.Cms && m.Rms == n.Rms && m.fs == n.fs && m.Qms == n.Qms &&
           a.Re == b.Re && a.Bl == b.Bl && a.Le == b.Le && a.Vas == b.Vas;
}

struct ResponseRun {
    Run& run;
    const std::vector<double>& frequencies;
    TextSink& out;
    TextSink summary;
    std::map<std::string, int> names_seen;
    std::map<std::string, std::string> first_of;
    int cases_written = 0;  // cases whose three files are written
    // The closing line, said once the files are in place.
    std::string written;

    // The stem of a case's files; a stem already taken gets "_2", "_3", ... and a warning.
    std::string file_stem(const std::string& stem, const std::string& file, const std::string& subject,
                          const std::string& what, const std::string& taken_by) {
        int count = ++names_seen[stem];
        if (count == 1) {
            first_of[stem] = taken_by;
            return stem;
        }
        std::string name = stem + "_" + std::to_string(count);
        run.warn(file, subject + " has the " + what + " of " + first_of[stem] + "; its files are named " + name + " (" +
                           response_table_name(name) + ", " + frd_name(name) + ", " + zma_name(name) + ")");
        return name;
    }

    // One case: its response, its three files, its summary row, console line and warnings.
    Status respond(ResponseCase& c, const PhysicalModel& model, const DriverParameters& driver, const Drive& drive) {
        const std::vector<ResponsePoint> points = finite_response(model, driver, drive, frequencies);
        if (const std::string why = unusable_response(points); !why.empty())
            return Status::fail(c.file, within_file(c) + why);
        c.summary = summarize(points, model, driver, drive);
        LFSIM_TRY(write_file(run, response_table_name(c.name),
                             [&](TextSink& t) { write_response_table(t, points, model, drive); }));
        LFSIM_TRY(write_file(run, frd_name(c.name), [&](TextSink& t) { write_frd(t, points, c, driver, drive); }));
        LFSIM_TRY(write_file(run, zma_name(c.name), [&](TextSink& t) { write_zma(t, points, c, driver, drive); }));
        write_summary_row(summary, c, drive);
        ++cases_written;
        write_case_line(out, c);
        for (const std::string& w : limit_warnings(c, drive)) run.warn(c.file, w);
        return {};
    }

    // As in the run: a case that fails is reported, the others still get their results.
    void respond_or_report(ResponseCase& c, const PhysicalModel& model, const DriverParameters& driver,
                           const Drive& drive) {
        Status st = respond(c, model, driver, drive);
        ++run.cases_completed;
        if (!st.ok()) {
            run.error(st.failure());
            run.analysis_failed = true;
        }
    }

    // Only the cases whose files were written are counted; with none, nothing is said.
    void closing_line(const char* one, const char* many, const char* files) {
        const int cases = cases_written;
        if (cases == 0) return;
        std::string last = significant_text(frequencies.back(), 6);
        written = std::to_string(cases) + " " + (cases == 1 ? one : many) + " at " + std::to_string(frequencies.size()) +
                  " frequencies from " + significant_text(frequencies.front(), 6) + " to " + last + " Hz written to " +
                  response_summary_name + " and, for each " + one + ", " + files + "\n";
    }

    Status all_cases(const Drive& drive) {
        Model s;
        LFSIM_TRY(prepare_parameters(s, run, PreparedFor::solving));
        CaseCarry carry = CaseCarry::from_options(s.vvso);
        LFSIM_TRY(run.open_output(summary, response_summary_name));
        write_summary_head(summary);
        int cases = 0;
        for (int record = 1;; ++record) {
            bool record_read = false;
            PhysicalModel model;
            LFSIM_TRY(read_case_model(s, carry, model, run, record, record_read));
            if (!record_read) break;
            // The driver is the same in every case: its parameters once, before the first case.
            DriverParameters driver = driver_parameters(model.driver, model.air, drive);
            if (cases == 0) {
                check_bl_and_qes(run, drive_file_name, "driver_parameters.txt", driver, drive);
                write_driver_parameters(out, driver);
            }
            ++cases;
            ResponseCase c;
            c.position = record;
            c.label = std::to_string(s.case_number);
            c.file = run.cases.name();
            c.subject = "record " + std::to_string(record) + " (case " + c.label + ")";
            c.source = "record " + std::to_string(record) + " of cases.txt, case " + c.label;
            c.name = file_stem("case" + c.label, c.file, c.subject, "label", "record " + std::to_string(record));
            c.design = case_design(s);
            respond_or_report(c, model, driver, drive);
            if (s.endmark == 0) break;
        }
        closing_line("case", "cases", "response_case<label>.csv, case<label>.frd and case<label>.zma");
        return run.close_output(summary);
    }

    // Each design with its own driver and drive; the driver's parameters whenever they differ
    // from those printed last.
    Status all_designs(const std::vector<DesignCase>& designs) {
        LFSIM_TRY(run.open_output(summary, response_summary_name));
        write_summary_head(summary);
        std::optional<DriverParameters> shown;
        for (const DesignCase& d : designs) {
            const PhysicalModel& model = d.model.physical;
            if (d.design.no_voice_coil) {
                run.error(*d.design.no_voice_coil);
                run.analysis_failed = true;
                continue;
            }
            const Drive& drive = d.design.drive;
            DriverParameters driver = driver_parameters(model.driver, model.air, drive);
            check_bl_and_qes(run, d.path, "its [driver]", driver, drive);
            if (!shown || !same_driver(*shown, driver)) {
                write_driver_parameters(out, driver, "driver parameters of " + d.path);
                shown = driver;
            }
            // Every further driver's own, where they differ from the first's.
            for (size_t k = 1; k < model.drivers.size(); ++k) {
                const Drive& coil = d.design.drivers[k].coil;
                const DriverParameters other = driver_parameters(model.drivers[k].mechanics, model.air, coil);
                const std::string& name = model.drivers[k].name;
                check_bl_and_qes(run, d.path, "its [[driver]] " + name, other, coil);
                if (!same_driver(other, driver))
                    write_driver_parameters(out, other, "driver parameters of " + d.path + ", " + name);
            }
            ResponseCase c;
            c.position = d.position;
            c.label = d.label;
            c.file = d.path;
            c.subject = d.path;
            c.source = "design file " + d.path;
            c.name = file_stem(d.label, d.path, d.path, "name", d.path);
            c.design = design_lines(d.design);
            respond_or_report(c, model, driver, drive);
        }
        closing_line("design", "designs", "response_<name>.csv, <name>.frd and <name>.zma");
        return run.close_output(summary);
    }
};

}  // namespace

int run_response_command(const CommandLine& line) { return run_response_command(line, folder_files()); }

int run_response_command(const CommandLine& line, const std::shared_ptr<FileSystem>& files) {
    Run run;
    run.file_system = files;
    frequency_domain_run(run, line.directory);
    TextSink& out = run.console;

    const std::vector<double> frequencies =
        response_frequencies(line.response.from_hz, line.response.to_hz, line.response.per_octave);
    ResponseRun r{run, frequencies, out, {}, {}, {}, 0, {}};
    Status result;
    if (!line.designs.empty()) {
        std::vector<DesignCase> designs;
        // Every design is read and checked before anything is written; each fault is reported.
        const std::vector<Failure> faults = load_designs(run, line.designs, designs);
        for (const Failure& f : faults) run.error(f);
        if (!faults.empty()) return 1;
        result = r.all_designs(designs);
    } else {
        Drive drive;
        result = open_inputs(run);
        if (result.ok()) result = read_drive_file(run, drive);
        if (result.ok()) result = r.all_cases(drive);
    }
    Status closed = run.close_output(r.summary);  // still open when a case stopped the command
    if (result.ok() && !closed.ok()) result = closed;
    // Every case is modelled and checked before anything moves into place: a command with a
    // case that fails leaves every earlier file as it was.
    const bool complete = result.ok() && !run.analysis_failed;
    return finish_command(run, result, out, complete, std::nullopt, complete ? r.written : std::string());
}

}  // namespace lfsim
