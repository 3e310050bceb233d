// Design.distortion: lfsim distortion on the design, a sine settled at every frequency, with the
// harmonics of its pressure and of every driver's excursion.
#include <pybind11/stl.h>

#include "bindings.hpp"
#include "cli/command_line.hpp"
#include "design/design_inputs.hpp"
#include "design_handle.hpp"
#include "distortion/large_signal_options.hpp"
#include "distortion/large_signal_runs.hpp"
#include "distortion/time_design.hpp"
#include "io/number_format.hpp"
#include "response/frequency_response.hpp"

namespace py = pybind11;

namespace lfsim::python {

namespace {

std::string option_number(double v) { return shortest_text(v); }

// Passes the arguments through the command's parser, solves one snapshot of the design with the
// interpreter's lock released, then turns the sines into columns of a dict. The design comes from
// d; the file name in args is there for the parser.
py::dict distortion(const DesignHandle& d, std::optional<double> from_hz, std::optional<double> to_hz,
                    std::optional<int> per_octave, std::optional<double> voltage, std::optional<int> threads) {
    // The command's own options, so that their checks and messages are its.
    std::vector<std::string> args{"design.toml"};
    // An argument left at None adds no option, so the parser's own default holds. A per_octave of
    // 24 becomes --per-octave=24.
    if (from_hz) args.push_back("--from=" + option_number(*from_hz));
    if (to_hz) args.push_back("--to=" + option_number(*to_hz));
    if (per_octave) args.push_back("--per-octave=" + std::to_string(*per_octave));
    if (voltage) args.push_back("--voltage=" + option_number(*voltage));
    LargeSignalOptions o;
    std::string error;
    if (!parse_large_signal_args(LargeSignalCommand::distortion, args, o, error)) throw LibraryError({"", error});
    // Taken once, so that the sweep, the messages and the drivers' names agree even if another
    // thread sets a value meanwhile.
    const std::shared_ptr<const DesignState> s = d.state();
    if (s->design.no_voice_coil) throw LibraryError(*s->design.no_voice_coil);
    const DesignCase c = design_case(*s);
    // A voltage given in the call goes before the one in the design's drive.
    const double volts = o.voltage ? *o.voltage : c.design.drive.voltage;
    const std::vector<double> f = response_frequencies(o.from, o.to, o.per_octave);
    // A thread count below 1 is raised to 1, so 0 and -4 both run on one worker. The environment
    // variable and the number of cores count when no argument is given.
    const int workers = threads ? std::max(1, *threads) : thread_count(std::getenv("LFSIM_THREADS"), usable_cores());
    std::vector<SettledSine> sines;
    {
        // Nothing in this block may touch a Python object. The sines are declared outside it
        // because the columns are made from them once the lock is held again.
        py::gil_scoped_release unlocked;
        const TimeDesign t = held_design(c, ambient_temperatures(c.design));
        sines = distortion_sweep(t, f, volts, workers, nullptr);
    }
    // One sine that is not finite fails the whole call, before any column is made; the first in
    // the order of the results is the one named.
    for (const SettledSine& sine : sines)
        if (!sine.finite)
            throw LibraryError({c.path, "the sine of " + significant_text(sine.frequency, 4) + " Hz at " +
                                            significant_text(sine.voltage, 4) +
                                            " V rms grows without bound (the run is unstable or the drive out of "
                                            "scale); give a lower voltage, or check the large-signal series"});
    // Calls value once for each sine, in order, so that all arrays have the same length and the
    // same index means the same frequency. The captures by reference in the calls below hold
    // because column uses each function before it returns.
    auto column = [&sines](auto value) {
        std::vector<double> v;
        for (const SettledSine& sine : sines) v.push_back(value(sine));
        return to_array(v);
    };
    // Harmonic k as a share of the fundamental, which is at index 1: with h[1] = 2 and h[3] = 0.05
    // the third harmonic is 2.5 percent.
    auto percent = [](const Harmonics& h, int k) { return 100 * h[k] / h[1]; };
    py::dict r;
    r["frequency_hz"] = column([](const SettledSine& x) { return x.frequency; });
    r["voltage_v"] = column([](const SettledSine& x) { return x.voltage; });
    r["spl_db"] = column([](const SettledSine& x) { return spl_of_peak(x.pressure[1]); });
    // Starts at 2 because the fundamental has already gone out as spl_db, and includes
    // highest_harmonic itself.
    for (int k = 2; k <= highest_harmonic; ++k) {
        const std::string h = "h" + std::to_string(k);
        r[py::str(h + "_spl_db")] = column([k](const SettledSine& x) { return spl_of_peak(x.pressure[k]); });
        r[py::str(h + "_percent")] = column([&, k](const SettledSine& x) { return percent(x.pressure, k); });
    }
    r["thd_percent"] = column([](const SettledSine& x) { return thd_percent(x.pressure); });
    // The names carry a prefix when there is more than one driver: a driver named rear then gives
    // rear_excursion_mm, while a lone driver gives plain excursion_mm.
    const bool several = c.design.drivers.size() > 1;
    for (size_t j = 0; j < c.design.drivers.size(); ++j) {
        const std::string p = several ? c.design.drivers[j].name + "_" : "";
        r[py::str(p + "excursion_mm")] = column([j](const SettledSine& x) { return x.excursion[j][1] * 1e3; });
        // Index 0 holds the steady offset of the cone, index 1 the fundamental. The factor turns
        // metres into millimetres: 0.0042 becomes 4.2.
        r[py::str(p + "excursion_dc_mm")] = column([j](const SettledSine& x) { return x.excursion[j][0] * 1e3; });
        for (int k = 2; k <= highest_harmonic; ++k)
            r[py::str(p + "excursion_h" + std::to_string(k) + "_percent")] =
                column([&, j, k](const SettledSine& x) { return percent(x.excursion[j], k); });
        r[py::str(p + "excursion_thd_percent")] = column([j](const SettledSine& x) { return thd_percent(x.excursion[j]); });
    }
    r["settled_s"] = column([](const SettledSine& x) { return x.seconds; });
    // A plain list, since column makes arrays of doubles. A sine that did not settle is no error
    // here: its figures stay in the columns and this entry tells the caller.
    py::list settled;
    for (const SettledSine& x : sines) settled.append(x.settled);
    r["settled"] = settled;
    return r;
}

}  // namespace

void bind_distortion(py::class_<DesignHandle>& design) {
    design.def("distortion", &distortion, py::kw_only(), py::arg("from_hz") = py::none(), py::arg("to_hz") = py::none(),
               py::arg("per_octave") = py::none(), py::arg("voltage") = py::none(), py::arg("threads") = py::none(),
               "lfsim distortion on the design: a sine of the voltage (the design's [drive] voltage unless given) "
               "settled at each frequency (12 per octave from 20 to 200 Hz unless given), its coils at their "
               "ambient temperature. A dict of NumPy arrays by the columns of distortion_NAME.csv (frequency_hz, "
               "voltage_v, spl_db, h2_spl_db, h2_percent, ..., thd_percent, each driver's excursion_mm, "
               "excursion_dc_mm, excursion_hK_percent, excursion_thd_percent, settled_s) and settled. The sines "
               "run side by side on `threads` threads (LFSIM_THREADS, or every core) without the interpreter's "
               "lock; the result is the same at any number.");
}

}  // namespace lfsim::python
