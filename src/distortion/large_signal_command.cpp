#include "distortion/large_signal_command.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/solver_run.hpp"
#include "cli/help.hpp"
#include "cli/helper_command.hpp"
#include "cli/progress_line.hpp"
#include "design/design_inputs.hpp"
#include "distortion/large_signal_tables.hpp"
#include "distortion/parallel_points.hpp"
#include "io/folder_files.hpp"
#include "io/number_format.hpp"
#include "response/frequency_response.hpp"
#include "run/run.hpp"

namespace lfsim {

namespace {

std::string text(double v) { return significant_text(v + 0.0, 4); }

bool has_thermal(const Design& d) {
    for (const DesignDriver& driver : d.drivers)
        if (driver.thermal) return true;
    return false;
}

// A sine that diverged is an error; one that did not settle within the cap, a warning, as is a
// fit the excursion left (once for each driver and series, with the farthest excursion).
Status check_sines(Run& run, const DesignCase& d, const std::vector<SettledSine>& sines) {
    std::vector<RangeLeft> left;
    for (const SettledSine& s : sines)
        for (const RangeLeft& r : s.ranges_left) {
            auto same = std::find_if(left.begin(), left.end(), [&](const RangeLeft& l) {
                return l.driver == r.driver && l.series == r.series;
            });
            if (same == left.end()) left.push_back(r);
            else if (std::fabs(r.reached) > std::fabs(same->reached)) same->reached = r.reached;
        }
    warn_ranges_left(run, d.path, left);
    for (const SettledSine& s : sines) {
        if (!s.finite)
            return Status::fail(d.path, "the sine of " + text(s.frequency) + " Hz at " + text(s.voltage) +
                                            " V rms grows without bound (the run is unstable or the drive out of "
                                            "scale); give a lower voltage, or check the large-signal series");
        if (!s.settled)
            run.warn(d.path, "the sine of " + text(s.frequency) + " Hz at " + text(s.voltage) +
                                 " V rms had not settled after " + text(longest_settling) +
                                 " s; its row is the last window (the motion may not repeat at this level)");
    }
    return {};
}

Status run_distortion(Run& run, const DesignCase& d, const LargeSignalOptions& o, const std::vector<double>& f,
                      std::string& lines) {
    const double voltage = o.voltage ? *o.voltage : d.design.drive.voltage;
    const TimeDesign t = held_design(d, ambient_temperatures(d.design));
    const std::vector<SettledSine> sines = distortion_sweep(t, f, voltage, run.settings.threads, run.progress);
    LFSIM_TRY(check_sines(run, d, sines));
    TextSink out;
    LFSIM_TRY(run.open_output(out, distortion_table_name(d.label)));
    out.write(distortion_table(d.design, sines));
    LFSIM_TRY(run.close_output(out));
    double worst = 0, at = 0;
    for (const SettledSine& s : sines)
        if (thd_percent(s.pressure) > worst) worst = thd_percent(s.pressure), at = s.frequency;
    lines += d.path + ": " + std::to_string(sines.size()) + " sines at " + text(voltage) + " V rms from " +
             text(f.front()) + " to " + text(f.back()) + " Hz; THD of the pressure up to " + text(worst) + " % at " +
             text(at) + " Hz\n";
    return {};
}

Status run_compression(Run& run, const DesignCase& d, const LargeSignalOptions& o, const std::vector<double>& f,
                       std::string& lines) {
    const bool thermal = has_thermal(d.design);
    const TimeDesign cold = held_design(d, ambient_temperatures(d.design));
    const TimeDesign file = file_design(d);
    const size_t nv = o.voltages.size(), nf = f.size();
    std::vector<SettledSine> sines(nv * nf), hot(thermal ? nv * nf : 0);
    std::vector<NoiseHeat> heat(thermal ? nv : 0);
    const size_t first = nv * nf;
    compute_points(
        first + heat.size(), run.settings.threads,
        [&](size_t i) {
            if (i < first) sines[i] = settle_sine(cold, f[i % nf], o.voltages[i / nf]);
            else heat[i - first] = heat_under_noise(d, o.voltages[i - first], o.noise_seconds);
        },
        run.progress, "compression");
    for (size_t v = 0; v < heat.size(); ++v)
        if (!heat[v].finite)
            return Status::fail(d.path, "the pink noise at " + text(o.voltages[v]) +
                                            " V rms grows without bound; give lower --voltages");
    LFSIM_TRY(check_sines(run, d, sines));
    if (thermal) {
        std::vector<TimeDesign> held;
        for (size_t v = 0; v < nv; ++v) held.push_back(held_design(d, heat[v].coil_c));
        compute_points(
            nv * nf, run.settings.threads,
            [&](size_t i) { hot[i] = settle_sine(held[i / nf], f[i % nf], o.voltages[i / nf]); }, run.progress,
            "compression, hot");
        LFSIM_TRY(check_sines(run, d, hot));
    }
    std::vector<CompressionRow> rows;
    for (size_t i = 0; i < nv * nf; ++i) {
        CompressionRow r;
        r.voltage = o.voltages[i / nf];
        r.frequency = f[i % nf];
        r.linear_spl_db = linear_spl(file, r.frequency, r.voltage);
        r.spl_db = spl_of_peak(sines[i].pressure[1]);
        r.thd_percent = thd_percent(sines[i].pressure);
        if (thermal) {
            r.coil_c = heat[i / nf].coil_c.front();
            for (size_t k = 0; k < d.design.drivers.size(); ++k)
                if (d.design.drivers[k].thermal) r.coil_c = heat[i / nf].coil_c[k];
            r.hot_spl_db = spl_of_peak(hot[i].pressure[1]);
        }
        rows.push_back(r);
    }
    TextSink out;
    LFSIM_TRY(run.open_output(out, compression_table_name(d.label)));
    out.write(compression_table(rows, thermal));
    LFSIM_TRY(run.close_output(out));
    for (size_t v = 0; v < nv; ++v) {
        double worst = -1e300, at = 0;
        for (size_t k = 0; k < nf; ++k) {
            const CompressionRow& r = rows[v * nf + k];
            const double c = r.linear_spl_db - (thermal ? r.hot_spl_db : r.spl_db);
            if (c > worst) worst = c, at = r.frequency;
        }
        lines += d.path + ": at " + text(o.voltages[v]) + " V rms " + text(worst) + " dB of compression at most (at " +
                 text(at) + " Hz" +
                 (thermal ? ", the coil at " + text(rows[v * nf].coil_c) + " degC after " + text(o.noise_seconds) +
                                " s of pink noise)"
                          : ")") +
                 "\n";
    }
    return {};
}

Status run_maxspl(Run& run, const DesignCase& d, const LargeSignalOptions& o, const std::vector<double>& f,
                  std::string& lines) {
    const MaxOutputBounds bounds{o.thd_limit, o.coil_limit, o.max_voltage};
    const std::vector<MaxOutput> rows = max_output(d, f, bounds, run.settings.threads, run.progress);
    TextSink out;
    LFSIM_TRY(run.open_output(out, maxspl_table_name(d.label)));
    out.write(maxspl_table(rows, has_thermal(d.design)));
    LFSIM_TRY(run.close_output(out));
    double least = 1e300, at = 0;
    for (const MaxOutput& m : rows)
        if (m.at && spl_of_peak(m.at->pressure[1]) < least) least = spl_of_peak(m.at->pressure[1]), at = m.frequency;
    lines += d.path + ": the largest SPL within " + text(o.thd_limit) + " % THD" +
             (has_thermal(d.design) ? " and a coil of " + text(o.coil_limit) + " degC" : "") + " at " +
             std::to_string(rows.size()) + " frequencies, least " + text(least) + " dB at " + text(at) + " Hz\n";
    return {};
}

}  // namespace

int run_large_signal_command(LargeSignalCommand command, const CommandLine& line) {
    return run_large_signal_command(command, line, folder_files());
}

int run_large_signal_command(LargeSignalCommand command, const CommandLine& line,
                             const std::shared_ptr<FileSystem>& files) {
    LargeSignalOptions o;
    std::string error;
    if (!parse_large_signal_args(command, line.helper_args, o, error)) return usage_error(error);
    if (o.help) return print_help();
    Run run;
    const std::unique_ptr<ProgressLine> progress = design_command_run(run, files, line.directory, line.quiet || o.quiet);
    run.settings.threads = thread_count(std::getenv("LFSIM_THREADS"), usable_cores());
    TextSink& out = run.console;

    std::vector<DesignCase> designs;
    const std::vector<Failure> faults = load_designs(run, o.designs, designs);
    for (const Failure& f : faults) run.error(f);
    if (!faults.empty()) return 1;
    const std::vector<double> frequencies = response_frequencies(o.from, o.to, o.per_octave);
    Status result;
    std::string lines;
    std::vector<std::string> tables;
    for (const DesignCase& d : designs) {
        if (!result.ok()) break;
        if (d.design.no_voice_coil) {
            result = *d.design.no_voice_coil;
            break;
        }
        switch (command) {
        case LargeSignalCommand::distortion:
            result = run_distortion(run, d, o, frequencies, lines);
            tables.push_back(distortion_table_name(d.label));
            break;
        case LargeSignalCommand::compression:
            result = run_compression(run, d, o, frequencies, lines);
            tables.push_back(compression_table_name(d.label));
            break;
        case LargeSignalCommand::maxspl:
            result = run_maxspl(run, d, o, frequencies, lines);
            tables.push_back(maxspl_table_name(d.label));
            break;
        }
    }
    if (result.ok()) out.write(lines);
    std::string written;
    if (result.ok()) {
        for (size_t k = 0; k < tables.size(); ++k) written += (k == 0 ? "" : ", ") + tables[k];
        written += " written\n";
    }
    return finish_command(run, result, out, result.ok(), std::nullopt, written);
}

}  // namespace lfsim
