// lfsim plot [DIR]: the charts of a finished run, written beside its tables.
#include "plot/plot_command.hpp"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "app/solver_run.hpp"
#include "design/design_inputs.hpp"
#include "io/folder_files.hpp"
#include "io/output_set.hpp"
#include "io/run_record.hpp"
#include "plot/charts.hpp"
#include "plot/large_signal_charts.hpp"
#include "plot/response_charts.hpp"
#include "plot/time_charts.hpp"
#include "response/frequency_response.hpp"
#include "response/response_files.hpp"
#include "response/response_summary.hpp"

namespace lfsim {

namespace {

using namespace plot;

std::string path_in(const std::string& folder, const std::string& name) {
    return folder == "." ? name : folder + "/" + name;
}

enum class Table { absent, empty, present };

Table look_for(const std::string& folder, const std::string& name) {
    const FileStatus st = folder_files()->status(path_in(folder, name));
    if (st.target == FileKind::absent) return Table::absent;
    return st.size == 0 ? Table::empty : Table::present;
}

// What writes each table anew, for a table that an earlier run left.
std::string refresh_hint(const std::string& table) {
    if (table == "case_out.csv") return "run lfsim to write it anew";
    if (table == "steady_out.csv") return "run lfsim steady to write it anew";
    return "a run whose first case is a sine, sweep or noise (answer 0, 1 or 2) writes it anew";
}

struct PlotRun {
    explicit PlotRun(std::string dir) : folder(std::move(dir)) {
        console.attach(STDOUT_FILENO, "standard output", true);
        diagnostics.attach(STDERR_FILENO, "standard error", true);
    }
    std::string folder;
    // A line for each chart on standard output, errors on standard error: both written as the
    // run's console is, so that a failed write is an error too.
    TextSink console;
    TextSink diagnostics;
    // The files the last run in the folder wrote; none for a folder of an older lfsim.
    std::optional<RunRecord> record = read_run_record(*folder_files(), path_in(folder, run_record_file));
    // The charts go aside and are put in place together when plot ends.
    OutputSet charts{folder_files()};
    bool failed = false;
    // The lines for standard output, each with the chart it says was written ("" for none):
    // said when the charts are in place, and only for those that are.
    std::vector<std::pair<std::string, std::string>> lines;

    void say(const std::string& line, const std::string& chart = "") { lines.emplace_back(chart, line); }
    void fail(const Failure& f) {
        (void)console.flush();
        diagnostics.write("lfsim: " + f.subject + ": " + f.what + "\n");
        (void)diagnostics.flush();
        failed = true;
    }

    // A table in the folder that the last run did not write.
    bool from_earlier_run(const std::string& table) const {
        return record && !record->lists(table) && look_for(folder, table) != Table::absent;
    }
    static std::string earlier_run(const std::string& table) {
        return "comes from an earlier run (" + std::string(run_record_file) + " does not list it); " + refresh_hint(table);
    }

    Status write_chart(const std::string& name, const std::string& svg) {
        const std::string path = path_in(folder, name);
        TextSink out;
        LFSIM_TRY(charts.open(out, path, name));
        out.write_block(svg);
        Status written = out.close();
        if (!written.ok()) charts.drop(path);
        return written;
    }

    // Reads the table into a chart with read_and_draw, or says why there is none.
    void chart(const std::string& chart_name, const std::string& table,
               const std::function<Status(CsvStream&, Chart&, std::string&)>& read_and_draw) {
        if (from_earlier_run(table)) return say(chart_name + ": skipped, " + table + " " + earlier_run(table));
        Table t = look_for(folder, table);
        if (t != Table::present) {
            say(chart_name + ": skipped, " + table + (t == Table::absent ? " is absent" : " is empty"));
            return;
        }
        CsvStream in;
        Chart c;
        std::string what;  // what the chart shows, or why it was skipped
        Status s = in.open(path_in(folder, table), table);
        if (s.ok()) s = read_and_draw(in, c, what);
        if (!s.ok()) return fail(s.failure());
        if (c.panels.empty()) return say(chart_name + ": skipped, " + what);
        s = write_chart(chart_name, render_svg(c));
        if (!s.ok()) return fail(s.failure());
        say(chart_name + ": " + what, chart_name);
    }

    // Puts the charts in place, then says what is there; returns the exit status.
    int finish() {
        std::vector<std::string> placed;
        Status s = charts.commit(false, &placed);
        if (!s.ok()) fail(s.failure());
        for (const auto& [chart, line] : lines)
            if (chart.empty() || std::find(placed.begin(), placed.end(), chart) != placed.end())
                console.write(line + "\n");
        Status said = console.flush();
        if (!said.ok()) fail(said.failure());
        return failed ? 1 : 0;
    }
};

std::string count_of(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

void write_response_charts(PlotRun& run, const std::vector<ResponseCurves>& cases, const std::string& source,
                           const std::string& from) {
    std::deque<Curve> lines;
    for (const ResponseChart& c : response_charts(cases, lines, source)) {
        if (c.chart.panels.empty()) {
            run.say(std::string(c.file) + ": skipped, no case has a duct");
            continue;
        }
        Status s = run.write_chart(c.file, render_svg(c.chart));
        if (!s.ok()) {
            run.fail(s.failure());
            continue;
        }
        run.say(std::string(c.file) + ": " + from, c.file);
    }
}

// The charts of lfsim response, all from its summary and the case tables it names: one line
// when there are none.
void plot_response(PlotRun& run) {
    const std::string summary = "response_summary.csv";
    const char* const names = "response_spl.svg, response_impedance.svg, response_excursion.svg, "
                              "response_duct_velocity.svg, response_group_delay.svg";
    Table t = look_for(run.folder, summary);
    if (t != Table::present) {
        run.say(std::string(names) + ": skipped, " + summary + (t == Table::absent ? " is absent" : " is empty"));
        return;
    }
    CsvStream in;
    std::vector<ResponseCurves> cases;
    Status s = in.open(path_in(run.folder, summary), summary);
    if (s.ok()) s = read_response_tables(in, run.folder, cases);
    if (!s.ok()) return run.fail(s.failure());
    if (cases.empty()) return run.say(std::string(names) + ": skipped, " + summary + " holds no case");
    std::vector<std::string> tables{summary};
    for (const ResponseCurves& c : cases) tables.push_back(response_table_name(c.name));
    write_response_charts(run, cases, drawn_from("from", tables),
                          count_of(cases.size(), "case", "cases") + " from " + summary);
}

// The response charts of design files, computed here as lfsim response computes them; no table
// is written.
void plot_designs(PlotRun& run, const CommandLine& line) {
    Run files;
    frequency_domain_run(files, line.directory);
    std::vector<DesignCase> designs;
    const std::vector<Failure> faults = load_designs(files, line.designs, designs);
    for (const Failure& f : faults) run.fail(f);
    if (!faults.empty()) return;
    const std::vector<double> frequencies =
        response_frequencies(line.response.from_hz, line.response.to_hz, line.response.per_octave);
    std::vector<ResponseCurves> cases;
    std::vector<std::string> paths;
    std::map<std::string, int> seen;
    for (const DesignCase& d : designs) {
        if (d.design.no_voice_coil) {
            run.fail(*d.design.no_voice_coil);
            continue;
        }
        const PhysicalModel& model = d.model.physical;
        const Drive& drive = d.design.drive;
        const std::vector<ResponsePoint> points =
            finite_response(model, driver_parameters(model.driver, model.air, drive), drive, frequencies);
        if (const std::string why = unusable_response(points); !why.empty()) {
            run.fail({d.path, why});
            continue;
        }
        // Two files of one name are told apart by their paths.
        const std::string label = ++seen[d.label] == 1 ? d.label : d.label + " (" + d.path + ")";
        cases.push_back(response_curves(points, model, drive, label, d.label));
        paths.push_back(d.path);
    }
    // A design that fails leaves every chart of an earlier plot as it was.
    if (cases.empty() || cases.size() < designs.size()) return;
    write_response_charts(run, cases, drawn_from("computed from", paths),
                          count_of(cases.size(), "design", "designs") + " from their design files");
}

// The charts of lfsim simulate, when the folder holds its summary: four for each design it
// names, from its time table, with the limits the summary gives. Nothing is said without one.
void plot_simulations(PlotRun& run) {
    const std::string summary = "simulate_summary.csv";
    if (look_for(run.folder, summary) != Table::present) return;
    CsvStream in;
    Status s = in.open(path_in(run.folder, summary), summary);
    if (!s.ok()) return run.fail(s.failure());
    std::vector<std::string> names;
    std::map<std::string, std::map<std::string, double>> limits;
    if (in.next()) {
        while (in.next()) {
            const auto& f = in.fields();
            if (f.size() < 2) return run.fail(in.failure("a row needs the name and the quantity; run lfsim simulate again"));
            const std::string name(f[0]);
            if (names.empty() || names.back() != name) names.push_back(name);
            double v = 0;
            if (f.size() > 8 && !f[8].empty()) {
                auto [ptr, ec] = std::from_chars(f[8].data(), f[8].data() + f[8].size(), v);
                if (ec == std::errc() && ptr == f[8].data() + f[8].size()) limits[name][std::string(f[1])] = v;
            }
        }
    }
    if (!in.status().ok()) return run.fail(in.status().failure());
    struct Kind {
        const char* file;
        const char* suffix;
        const char* title;
        const char* axis;
    };
    const Kind kinds[] = {{"excursion", "excursion_mm", "Excursion", "excursion [mm]"},
                          {"duct_velocity", "velocity_m_s", "Air speed in the ducts", "air speed [m/s]"},
                          {"pressure", "pressure_pa", "Sound pressure", "pressure [Pa]"},
                          {"current", "current_a", "Coil current", "current [A]"}};
    for (const std::string& name : names) {
        const std::string table = "simulate_" + name + ".csv";
        TimeEnvelope e;
        Status read = read_time_envelope(path_in(run.folder, table), table, time_buckets, e);
        if (!read.ok()) {
            run.fail(read.failure());
            continue;
        }
        for (const Kind& k : kinds) {
            const std::string chart_name = "simulate_" + name + "_" + k.file + ".svg";
            std::deque<Curve> lines;
            const Chart c = time_chart(e, k.suffix, std::string(k.title) + " of " + name, k.axis, limits[name],
                                       "from " + table, lines);
            if (c.panels.empty()) {
                run.say(chart_name + ": skipped, " + table + " has no duct");
                continue;
            }
            Status w = run.write_chart(chart_name, render_svg(c));
            if (!w.ok()) {
                run.fail(w.failure());
                continue;
            }
            run.say(chart_name + ": " + std::to_string(e.rows) + " rows from " + table, chart_name);
        }
    }
}

// The charts of lfsim distortion, compression and maxspl: one for each of their tables in the
// folder, in the order of the names. Nothing is said in a folder without any.
void plot_large_signal(PlotRun& run) {
    struct Kind {
        const char* prefix;
        Chart (*draw)(const ColumnTable&, const std::string&, const std::string&, std::deque<Curve>&);
    };
    const Kind kinds[] = {{"distortion_", distortion_chart}, {"compression_", compression_chart},
                          {"maxspl_", maxspl_chart}};
    std::vector<std::string> tables;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(run.folder, ec)) {
        const std::string file = entry.path().filename().string();
        if (file.size() > 4 && file.compare(file.size() - 4, 4, ".csv") == 0) tables.push_back(file);
    }
    std::sort(tables.begin(), tables.end());
    for (const Kind& k : kinds)
        for (const std::string& table : tables) {
            const std::string prefix = k.prefix;
            if (table.rfind(prefix, 0) != 0 || table.size() <= prefix.size() + 4) continue;
            const std::string name = table.substr(prefix.size(), table.size() - prefix.size() - 4);
            // These commands keep no record of the folder's last run: every table of theirs is drawn.
            const std::string chart_name = prefix + name + ".svg";
            if (look_for(run.folder, table) != Table::present) {
                run.say(chart_name + ": skipped, " + table + " is empty");
                continue;
            }
            CsvStream in;
            ColumnTable t;
            Status s = in.open(path_in(run.folder, table), table);
            if (s.ok()) s = read_column_table(in, t);
            if (!s.ok()) {
                run.fail(s.failure());
                continue;
            }
            std::deque<Curve> lines;
            const Chart c = k.draw(t, name, table, lines);
            if (c.panels.empty()) {
                run.say(chart_name + ": skipped, " + table + " holds no frequency");
                continue;
            }
            s = run.write_chart(chart_name, render_svg(c));
            if (!s.ok()) {
                run.fail(s.failure());
                continue;
            }
            run.say(chart_name + ": " + std::to_string(t.column("frequency_hz")->size()) + " rows from " + table,
                    chart_name);
        }
}

}  // namespace

int run_plot_command(const CommandLine& line) {
    PlotRun run(line.directory);
    if (!line.designs.empty()) {
        plot_designs(run, line);
        return run.finish();
    }

    std::vector<Curve> cases, steady;
    run.chart("response.svg", "case_out.csv", [&](CsvStream& in, Chart& c, std::string& what) {
        LFSIM_TRY(read_case_table(in, cases));
        if (cases.empty()) {
            what = "case_out.csv holds no sequence case";
            return Status{};
        }
        what = count_of(cases.size(), "case", "cases") + " from case_out.csv";
        if (run.from_earlier_run("steady_out.csv")) {
            what += "; steady_out.csv left out: it " + PlotRun::earlier_run("steady_out.csv");
        } else if (look_for(run.folder, "steady_out.csv") == Table::present) {
            CsvStream s;
            LFSIM_TRY(s.open(path_in(run.folder, "steady_out.csv"), "steady_out.csv"));
            LFSIM_TRY(read_case_table(s, steady));
            what += ", " + count_of(steady.size(), "steady case", "steady cases") + " from steady_out.csv";
        }
        c = response_chart(cases, steady);
        return Status{};
    });

    Spectrum spectrum;
    run.chart("spectrum.svg", "dft_result.csv", [&](CsvStream& in, Chart& c, std::string& what) {
        LFSIM_TRY(read_spectrum(in, spectrum));
        if (spectrum.level.x.empty()) {
            what = "dft_result.csv holds no bin";
            return Status{};
        }
        what = count_of(spectrum.level.x.size(), "bin", "bins") + " from dft_result.csv";
        c = spectrum_chart(spectrum);
        return Status{};
    });

    for (bool velocity : {false, true}) {
        const std::string table = velocity ? "v_vectors.csv" : "x_vectors.csv";
        HistoryWindow history;
        run.chart(velocity ? "velocity.svg" : "excursion.svg", table, [&](CsvStream& in, Chart& c, std::string& what) {
            LFSIM_TRY(read_history_window(in, history_window, history));
            if (history.rows_read == 0) {
                what = table + " holds no time step";
                return Status{};
            }
            what = count_of(history.masses.size(), "mass", "masses") + " from " + table;
            c = history_chart(history, table, velocity);
            return Status{};
        });
    }
    plot_response(run);
    plot_simulations(run);
    plot_large_signal(run);
    return run.finish();
}

}  // namespace lfsim
