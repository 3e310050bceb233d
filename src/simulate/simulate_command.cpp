// lfsim simulate: the design files read and checked, the run's size weighed against the room
// it has, then each design stepped once (twice with --listen: the first pass finds the peak the
// listening file is scaled to) with its outputs streamed; all files are put in place at the end.
#include "simulate/simulate_command.hpp"

#include <cmath>
#include <memory>

#include "app/output_estimate.hpp"
#include "app/solver_run.hpp"
#include "run/run.hpp"
#include "cli/help.hpp"
#include "cli/helper_command.hpp"
#include "cli/progress_line.hpp"
#include "design/design_inputs.hpp"
#include "io/number_format.hpp"
#include "simulate/simulate_options.hpp"
#include "simulate/simulation_plan.hpp"
#include "simulate/time_statistics.hpp"
#include "simulate/time_tables.hpp"
#include "transient/large_signal_step.hpp"
#include "transient/time_run.hpp"

namespace lfsim {

namespace {

std::string text(double v) { return significant_text(v + 0.0, 4); }

// One design as it will run: its model at the step, its signal's settings, its length.
struct Planned : SimulationPlan {
    const DesignCase* design = nullptr;
};

std::string signal_text(const SignalRequest& s, double length) {
    switch (s.kind) {
    case SignalKind::sine: return "a sine of " + text(s.frequency) + " Hz at " + text(s.voltage) + " V rms";
    case SignalKind::burst:
        return "a burst of " + text(s.cycles) + " cycles of " + text(s.frequency) + " Hz under a Hann window at " +
               text(s.voltage) + " V rms (" + text(s.voltage * std::sqrt(2.0)) + " V peak)";
    case SignalKind::sweep:
        return "a logarithmic sweep from " + text(s.from) + " to " + text(s.to) + " Hz at " + text(s.voltage) +
               " V rms";
    case SignalKind::noise: return "pink noise of seed " + std::to_string(s.seed) + " at " + text(s.voltage) + " V rms";
    case SignalKind::step: return "a step to " + text(s.voltage) + " V";
    case SignalKind::wav:
        return s.wav + " (" + (s.channel == 0 ? std::string("its channels mixed") : "channel " + std::to_string(s.channel)) +
               ") with full scale at " + text(s.full_scale) + " V";
    }
    (void)length;
    return "";
}

// The run's outputs weighed against the free space of the folder and the largest file the
// process may write, before anything is written.
Status check_room(Run& run, const std::vector<Planned>& plans, const SimulateOptions& o) {
    double total = 0;
    std::string largest;
    double largest_bytes = 0;
    auto add = [&](const std::string& name, double bytes) {
        total += bytes;
        if (bytes > largest_bytes) largest_bytes = bytes, largest = name;
    };
    for (const Planned& p : plans) {
        const int columns = static_cast<int>(time_columns(p.design->model.physical, p.vm, p.design->design.drive).size());
        add(time_table_name(p.design->label), time_table_bytes(p.samples, columns, o.every));
        add(pressure_wav_name(p.design->label), 58 + 4.0 * static_cast<double>(p.samples));
        if (o.listen) add(listen_wav_name(p.design->label), 44 + 2.0 * static_cast<double>(p.samples));
    }
    add(simulate_summary_name, 200.0 * 12 * static_cast<double>(plans.size()));
    // A WAV file counts its samples in 32 bits.
    for (const Planned& p : plans)
        if (58 + 4.0 * static_cast<double>(p.samples) > 4294967295.0)
            return Status::fail(pressure_wav_name(p.design->label),
                                "would hold " + std::to_string(p.samples) +
                                    " samples, more than a WAV file can count; give a shorter --length or a lower --rate");
    if (std::optional<double> room = run.file_system->free_space(run.path_of(simulate_summary_name)); room && total > *room)
        return Status::fail(run.folder_name(), "the simulation would write about " + byte_text(total) + " here (" +
                                                   largest + " " + byte_text(largest_bytes) + "), more than the " +
                                                   byte_text(*room) +
                                                   " free on its file system; give a shorter --length, a larger "
                                                   "--every for the table, or run in a folder on a larger file system");
    if (std::optional<double> limit = run.file_system->file_size_limit(); limit && largest_bytes > *limit)
        return Status::fail(largest, "would grow to about " + byte_text(largest_bytes) +
                                         ", beyond the largest file this process may write (ulimit -f: " +
                                         byte_text(*limit) + "); give a shorter --length or raise the limit");
    return {};
}

Status plan_designs(Run& run, const std::vector<DesignCase>& designs, const SimulateOptions& o,
                    std::vector<Planned>& plans) {
    for (const DesignCase& d : designs) {
        Planned p;
        p.design = &d;
        LFSIM_TRY(plan_simulation(d, o, run.path_of(o.signal.wav), p));
        plans.push_back(std::move(p));
    }
    return {};
}

std::string setup_text(const Planned& p, const SimulateOptions& o) {
    const double length = static_cast<double>(p.samples) / o.rate;
    return signal_text(p.signal, length) + ", " + text(length) + " s at " + fixed_text(o.rate, 0) + " samples/s; step " +
           text(p.vm.delta * 1e6) + " us (" + std::to_string(p.vm.substeps) +
           (p.vm.substeps == 1 ? " step" : " steps") + " per sample, highest mode " +
           text(p.vm.omega_max / (2 * 3.141592653589793)) + " Hz)";
}

Status simulate_one(Run& run, const Planned& p, const SimulateOptions& o, TextSink& summary, std::string& lines) {
    const DesignCase& d = *p.design;
    const PhysicalModel& model = d.model.physical;
    VoltageState state;
    double listen_scale = 1;
    if (o.listen) {
        std::unique_ptr<DriveSignal> first;
        LFSIM_TRY(make_drive_signal(p.signal, run.path_of(p.signal.wav), static_cast<double>(p.samples) / o.rate,
                                    o.rate, first));
        PressurePeak peak;
        run_in_time(p.vm, *first, p.samples, peak, state, run.progress);
        listen_scale = peak.peak > 0 ? peak.peak : 1;
    }
    std::unique_ptr<DriveSignal> signal;
    LFSIM_TRY(make_drive_signal(p.signal, run.path_of(p.signal.wav), static_cast<double>(p.samples) / o.rate, o.rate,
                                signal));
    TextSink table, wav, listen;
    LFSIM_TRY(run.open_output(table, time_table_name(d.label)));
    LFSIM_TRY(run.open_output(wav, pressure_wav_name(d.label)));
    if (o.listen) LFSIM_TRY(run.open_output(listen, listen_wav_name(d.label)));
    const std::vector<TimeColumn> columns = time_columns(model, p.vm, d.design.drive);
    TimeTableWriter rows(table, columns, o.every);
    PressureWavWriter pressure(wav, o.rate, p.samples, true);
    TimeStatistics statistics(columns, o.rate);
    SampleFanOut all;
    all.add(rows);
    all.add(pressure);
    all.add(statistics);
    std::unique_ptr<PressureWavWriter> listening;
    if (o.listen) {
        listening = std::make_unique<PressureWavWriter>(listen, o.rate, p.samples, false, listen_scale);
        all.add(*listening);
    }
    run_in_time(p.vm, *signal, p.samples, all, state, run.progress);
    statistics.finish();
    warn_ranges_left(run, d.path, p.vm, state);
    if (const std::string why = non_finite_quantity(statistics.quantities()); !why.empty())
        return Status::fail(d.path, why);
    LFSIM_TRY(run.close_output(table));
    LFSIM_TRY(run.close_output(wav));
    if (o.listen) LFSIM_TRY(run.close_output(listen));
    write_time_summary_rows(summary, d.label, statistics.quantities());
    lines += summary_lines(d.path, setup_text(p, o), statistics.quantities());
    return {};
}

}  // namespace

int run_simulate_command(const CommandLine& line) { return run_simulate_command(line, folder_files()); }

int run_simulate_command(const CommandLine& line, const std::shared_ptr<FileSystem>& files) {
    SimulateOptions o;
    std::string error;
    if (!parse_simulate_args(line.helper_args, o, error)) return usage_error(error);
    if (o.help) return print_help();
    Run run;
    const std::unique_ptr<ProgressLine> progress = design_command_run(run, files, line.directory, line.quiet || o.quiet);
    TextSink& out = run.console;

    std::vector<DesignCase> designs;
    const std::vector<Failure> faults = load_designs(run, o.designs, designs);
    for (const Failure& f : faults) run.error(f);
    if (!faults.empty()) return 1;
    std::vector<Planned> plans;
    Status result = plan_designs(run, designs, o, plans);
    if (result.ok()) result = check_room(run, plans, o);
    if (!result.ok()) {
        run.error(result.failure());
        return 1;
    }
    TextSink summary;
    std::string lines;
    result = run.open_output(summary, simulate_summary_name);
    if (result.ok()) write_time_summary_head(summary);
    for (const Planned& p : plans) {
        if (!result.ok()) break;
        result = simulate_one(run, p, o, summary, lines);
    }
    Status closed = run.close_output(summary);
    if (result.ok() && !closed.ok()) result = closed;
    if (result.ok()) out.write(lines);
    std::string written;
    if (result.ok()) {
        written = std::to_string(plans.size()) + (plans.size() == 1 ? " design" : " designs") + " simulated: " +
                  simulate_summary_name + " and, for each design, simulate_<name>.csv and <name>_pressure.wav" +
                  (o.listen ? " and <name>_listen.wav" : "") + " written\n";
    }
    return finish_command(run, result, out, result.ok(), std::nullopt, written);
}

}  // namespace lfsim
