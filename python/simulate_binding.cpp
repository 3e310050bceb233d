// Design.simulate: the design stepped in time under a voltage by the engine of lfsim simulate,
// its options those of the command line (frequency=40 for --frequency 40), every sample kept.
#include <cmath>

#include <pybind11/stl.h>

#include "bindings.hpp"
#include "design_handle.hpp"
#include "io/number_format.hpp"
#include "simulate/simulation_plan.hpp"
#include "simulate/time_statistics.hpp"
#include "simulate/time_tables.hpp"
#include "run/run_context.hpp"
#include "transient/large_signal_step.hpp"
#include "transient/time_run.hpp"

namespace py = pybind11;

namespace lfsim::python {

namespace {

// Every column of every `every`-th sample, as the table of lfsim simulate takes them.
class ColumnCollector : public SampleConsumer {
public:
    ColumnCollector(const std::vector<TimeColumn>& columns, int every, long long samples)
        : columns_(columns), every_(every), values_(columns.size()) {
        const auto rows = static_cast<size_t>((samples + every - 1) / every);
        time_.reserve(rows);
        for (std::vector<double>& v : values_) v.reserve(rows);
    }
    void take(const TimeSample& s) override {
        if (s.index % every_ != 0) return;
        time_.push_back(s.t);
        for (size_t k = 0; k < columns_.size(); ++k) values_[k].push_back(column_value(columns_[k], s));
    }
    std::vector<double> time_;
    const std::vector<TimeColumn>& columns_;
    int every_;
    std::vector<std::vector<double>> values_;
};

// An option's value as the command line's text: a number in its shortest exact form.
std::string option_text(const py::handle& value) {
    if (py::isinstance<py::bool_>(value)) throw py::type_error("an option of simulate takes a number or a text");
    if (py::isinstance<py::int_>(value)) return py::str(value);
    if (py::isinstance<py::float_>(value)) return shortest_text(value.cast<double>());
    if (py::isinstance<py::str>(value)) return value.cast<std::string>();
    throw py::type_error("an option of simulate takes a number or a text, not " +
                         std::string(py::str(py::type::handle_of(value))));
}

// The command line's arguments for the keyword options: from_hz is --from, full_scale
// --full-scale, and so on.
std::vector<std::string> simulate_arguments(const py::kwargs& options) {
    std::vector<std::string> args{"design.toml"};
    for (const auto& [key, value] : options) {
        std::string name = key.cast<std::string>();
        if (name == "from_hz") name = "from";
        if (name == "to_hz") name = "to";
        for (char& c : name)
            if (c == '_') c = '-';
        args.push_back("--" + name + "=" + option_text(value));
    }
    return args;
}

py::dict statistics_dict(const QuantityStatistics& q) {
    py::dict r;
    r["peak"] = q.peak;
    r["peak_time_s"] = q.peak_t;
    r["rms"] = q.rms();
    r["mean"] = q.mean();
    r["limit"] = q.limit ? py::object(py::str(q.limit_name)) : py::object(py::none());
    r["limit_value"] = q.limit ? py::object(py::float_(*q.limit)) : py::object(py::none());
    r["exceeded"] = q.stretch_count;
    py::list stretches;
    for (const Stretch& s : q.stretches) stretches.append(py::make_tuple(s.from, s.to, s.worst, s.worst_t));
    r["stretches"] = stretches;
    return r;
}

py::dict simulate(const DesignHandle& d, const py::kwargs& options) {
    SimulateOptions o;
    std::string error;
    if (!parse_simulate_args(simulate_arguments(options), o, error)) throw LibraryError({"", error});
    if (o.listen) throw LibraryError({"", "listen writes a WAV file, which simulate in Python does not; leave it out"});
    const std::shared_ptr<const DesignState> s = d.state();
    const DesignCase c = design_case(*s);
    SimulationPlan plan;
    std::vector<TimeColumn> columns;
    std::unique_ptr<ColumnCollector> rows;
    std::unique_ptr<TimeStatistics> statistics;
    std::vector<std::string> warnings;
    {
        py::gil_scoped_release unlocked;
        check(plan_simulation(c, o, o.signal.wav, plan));
        std::unique_ptr<DriveSignal> signal;
        check(make_drive_signal(plan.signal, o.signal.wav, static_cast<double>(plan.samples) / o.rate, o.rate,
                                signal));
        columns = time_columns(c.model.physical, plan.vm, c.design.drive);
        rows = std::make_unique<ColumnCollector>(columns, o.every, plan.samples);
        statistics = std::make_unique<TimeStatistics>(columns, o.rate);
        SampleFanOut all;
        all.add(*rows);
        all.add(*statistics);
        VoltageState state;
        run_in_time(plan.vm, *signal, plan.samples, all, state, nullptr);
        statistics->finish();
        // The command's warnings of a fit's range left, taken from its messages.
        RunContext context;
        context.diagnostics.open_in_memory("warnings");
        warn_ranges_left(context, c.path, plan.vm, state);
        (void)context.diagnostics.flush();
        std::string said = context.diagnostics.memory();
        for (size_t at = 0, end; (end = said.find('\n', at)) != std::string::npos; at = end + 1) {
            const std::string prefix = "lfsim: warning: ";
            std::string line = said.substr(at, end - at);
            warnings.push_back(line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : line);
        }
        if (const std::string why = non_finite_quantity(statistics->quantities()); !why.empty())
            throw LibraryError({c.path, why});
    }
    for (const std::string& w : warnings) warn(w);
    py::dict r;
    r["time_s"] = to_array(rows->time_);
    for (size_t k = 0; k < columns.size(); ++k) r[py::str(columns[k].name)] = to_array(rows->values_[k]);
    py::dict summary;
    for (const QuantityStatistics& q : statistics->quantities()) summary[py::str(q.name)] = statistics_dict(q);
    r["summary"] = summary;
    r["step_s"] = plan.vm.delta;
    r["substeps"] = plan.vm.substeps;
    return r;
}

}  // namespace

void bind_simulate(py::class_<DesignHandle>& design) {
    design.def("simulate", &simulate,
               "The design stepped in time under a voltage, as lfsim simulate steps it: the options are the "
               "command's, by name (signal='burst', frequency=40, cycles, fade, from_hz, to_hz, voltage, seed, wav, "
               "channel, full_scale, length, rate, every, substeps). A dict of NumPy arrays: time_s and the columns "
               "of simulate_NAME.csv (voltage_v, current_a, excursion_mm, ..., pressure_pa) and power_w, every "
               "`every`-th sample; summary, each quantity's peak, rms, mean and the stretches it exceeded its "
               "limit in; step_s and substeps. The run releases the interpreter's lock.");
}

}  // namespace lfsim::python
