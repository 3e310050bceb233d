// Design.optimise: the search of lfsim optimise on the design, its settings the keys of
// optimise.toml by name. The settings are written as that file and read by its reader, in a
// folder held in memory beside the design (and the target curve's file), so that the search,
// its checks and its messages are the command's, and the optimised design is the file
// NAME_optimised.toml that the command writes.
#include <pybind11/stl.h>

#include "bindings.hpp"
#include "cli/command_line.hpp"
#include "design/design_inputs.hpp"
#include "design_handle.hpp"
#include "io/folder_files.hpp"
#include "io/memory_files.hpp"
#include "io/number_format.hpp"
#include "optimise/design_values.hpp"
#include "optimise/optimise_file.hpp"
#include "optimise/optimise_problem.hpp"
#include "optimise/stated_values.hpp"
#include "run/helper_files.hpp"
#include "run/run.hpp"

namespace py = pybind11;

namespace lfsim::python {

namespace {

// Quotes and backslashes get a backslash in front, so that a path such as a\b is written "a\\b"
// and reads back unchanged.
std::string toml_string(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// TOML tells a float from an integer by its spelling, so a text of 20 becomes 20.0. A text with a
// point or an exponent stays as it is, and the n in the search set does the same for inf and nan.
std::string toml_number(double v) {
    std::string t = shortest_text(v);
    return t.find_first_of(".eEn") == std::string::npos ? t + ".0" : t;
}

// The settings before they are written as text. Each entry of vary is a name, its lower and its
// upper bound; an optional left empty writes no key, so the reader's default applies.
struct OptimiseRequest {
    std::vector<std::tuple<std::string, double, double>> vary;
    std::string target = "flat";
    std::optional<double> from_hz, to_hz, guard_db, xmax, duct_speed;
    std::optional<std::string> curve;
    std::optional<int> per_octave, evaluations, seed;
    std::string method = "multistart";
};

// A TOML key belongs to the last table header above it, so the order of these lines is part of
// their meaning: from, to, file, per_octave and guard_db must stay between [target] and the next
// header.
std::string settings_text(const std::string& design, const OptimiseRequest& r) {
    std::string t = "[design]\nfile = " + toml_string(design) + "\n";
    for (const auto& [value, min, max] : r.vary)
        t += "[[vary]]\nvalue = " + toml_string(value) + "\nmin = " + toml_number(min) + "\nmax = " + toml_number(max) + "\n";
    t += "[target]\nkind = " + toml_string(r.target) + "\n";
    if (r.from_hz) t += "from = " + toml_number(*r.from_hz) + "\n";
    if (r.to_hz) t += "to = " + toml_number(*r.to_hz) + "\n";
    if (r.curve) t += "file = " + toml_string(*r.curve) + "\n";
    if (r.per_octave) t += "per_octave = " + std::to_string(*r.per_octave) + "\n";
    if (r.guard_db) t += "guard_db = " + toml_number(*r.guard_db) + "\n";
    // The header is written when at least one limit is given, so that a request without limits has
    // no empty table.
    if (r.xmax || r.duct_speed) t += "[limits]\n";
    if (r.xmax) t += "xmax = " + toml_number(*r.xmax) + "\n";
    if (r.duct_speed) t += "duct_speed = " + toml_number(*r.duct_speed) + "\n";
    t += "[search]\nmethod = " + toml_string(r.method) + "\n";
    if (r.evaluations) t += "evaluations = " + std::to_string(*r.evaluations) + "\n";
    if (r.seed) t += "seed = " + std::to_string(*r.seed) + "\n";
    return t;
}

// A value is written, and so evaluated, with five significant digits, as the command writes it.
double written(double v) { return std::stod(significant_text(v, 5)); }

// Writes the request as settings text, prepares the problem from files in memory, searches without
// the interpreter's lock, and writes the values found into a new design text. The handle d is read
// once and stays unchanged; the result is a separate handle.
py::tuple optimise(const DesignHandle& d, const std::map<std::string, std::pair<double, double>>& vary_map,
                   const std::vector<std::string>& order, OptimiseRequest request, std::optional<int> threads) {
    const std::shared_ptr<const DesignState> s = d.state();
    // order carries the sequence of the caller's dict, which the sorted map has lost. Both are
    // filled from the same dict, so at finds each name.
    for (const std::string& name : order) request.vary.emplace_back(name, vary_map.at(name).first, vary_map.at(name).second);
    auto files = std::make_shared<MemoryFiles>();
    // Stored under the same name that settings_text writes as the design's file, so that the
    // lookup from the settings finds this text.
    files->files[s->name] = s->text;
    if (request.curve) {
        std::string curve;
        // The curve is the one input taken from the real folder. It is kept under the path as
        // given, because the settings name it by that path.
        check(read_text_file(*folder_files(), *request.curve, *request.curve, curve));
        files->files[*request.curve] = curve;
    }
    const std::string text = settings_text(s->name, request);
    OptimiseSettings settings;
    check(read_optimise(text, optimise_file_name, settings));
    Run run;
    // Must be set before prepare_optimise, which gets its files through run.
    run.file_system = files;
    run.folder = ".";
    OptimiseProblem p;
    std::vector<CaseRecord> records;
    size_t which = 0;
    check(prepare_optimise(run, settings, p, records, which));
    const int workers = threads ? std::max(1, *threads) : thread_count(std::getenv("LFSIM_THREADS"), usable_cores());
    SearchResult r;
    BandPeaks peaks;
    std::vector<double> values;
    std::string optimised;
    {
        // The block works on C++ values alone. If it throws, the lock is taken again as the stack
        // unwinds, before the error is turned into a Python exception.
        py::gil_scoped_release unlocked;
        // The evaluation refers to p, which must outlive the search and stay in place while the
        // workers use it.
        r = search(p.lo, p.hi, [&p](const std::vector<double>& v) { return p.evaluate(v); },
                   SearchSettings{settings.evaluations, settings.seed, workers,
                                  settings.direct ? SearchMethod::direct : SearchMethod::multistart},
                   nullptr);
        // Tested first, since the steps below need a value for each slot.
        if (r.values.empty() || !r.best.valid)
            throw LibraryError({optimise_file_name, "no values within the bounds give a model with a response; widen the bounds"});
        // Rounded before anything is derived from them, so that the peaks, the edits and the
        // returned values describe the same design: 31.41592 is used as 31.416 throughout.
        for (double v : r.values) values.push_back(written(v));
        peaks = band_peaks(p, values);
        std::vector<DesignEdit> edits;
        // Slots and values run in parallel: values[i] belongs to slots[i], here and in the dict
        // below.
        for (size_t i = 0; i < p.slots.size(); ++i) edits.push_back({p.slots[i].element, p.slots[i].key, values[i]});
        std::string edited;
        check(edit_design_text(p.design_text, p.design_path, edits, edited));
        // Works on the text already edited, together with the design holding the same values; what
        // it leaves in optimised is the text of the returned handle.
        check(state_every_value(edited, p.design_path, p.design_with(values), optimised));
    }
    // The lock is held again from here on, as making Python objects requires.
    py::dict result;
    py::dict named;
    for (size_t i = 0; i < p.slots.size(); ++i) named[py::str(p.slots[i].name)] = values[i];
    result["values"] = named;
    result["objective_db"] = peaks.objective;
    result["keeps_limits"] = keeps_limits(r.best);
    result["evaluations"] = r.evaluations;
    result["sampled"] = r.global_evaluations;
    result["local"] = r.local_evaluations;
    result["starts"] = r.starts;
    result["max_excursion_mm"] = peaks.excursion_mm;
    // An empty duct name means that there is no duct speed to report; both duct keys are then
    // None, not left out.
    result["max_duct_velocity_m_s"] = peaks.duct.empty() ? py::object(py::none()) : py::object(py::float_(peaks.duct_speed));
    result["max_duct"] = peaks.duct.empty() ? py::object(py::none()) : py::object(py::str(peaks.duct));
    result["frequencies"] = to_array(p.frequencies);
    // Read back from text like any other design, so a fault in the written text would show here.
    DesignHandle best = DesignHandle::from_toml(optimised, design_label(s->name) + "_optimised.toml");
    return py::make_tuple(best, result);
}

}  // namespace

// vary arrives as a py::dict because converting it straight to a std::map would sort the names.
// The lambda keeps the dict's order in a list beside the map of bounds.
void bind_optimise(py::class_<DesignHandle>& design) {
    design.def(
        "optimise",
        [](const DesignHandle& d, const py::dict& vary, const std::string& target, std::optional<double> from_hz,
           std::optional<double> to_hz, std::optional<std::string> curve, std::optional<int> per_octave,
           std::optional<double> guard_db, std::optional<double> xmax, std::optional<double> duct_speed,
           std::optional<int> evaluations, std::optional<int> seed, const std::string& method,
           std::optional<int> threads) {
            std::map<std::string, std::pair<double, double>> bounds;
            std::vector<std::string> order;
            for (const auto& [key, value] : vary) {
                const std::string name = key.cast<std::string>();
                // Takes a sequence of exactly two numbers, lower bound first; any other shape
                // raises an error before the search is prepared.
                const auto b = value.cast<std::pair<double, double>>();
                bounds[name] = b;
                order.push_back(name);
            }
            OptimiseRequest r;
            r.target = target;
            r.from_hz = from_hz, r.to_hz = to_hz, r.curve = curve, r.per_octave = per_octave, r.guard_db = guard_db;
            r.xmax = xmax, r.duct_speed = duct_speed, r.evaluations = evaluations, r.seed = seed, r.method = method;
            return optimise(d, bounds, order, r, threads);
        },
        py::arg("vary"), py::kw_only(), py::arg("target") = "flat", py::arg("from_hz") = py::none(),
        py::arg("to_hz") = py::none(), py::arg("curve") = py::none(), py::arg("per_octave") = py::none(),
        py::arg("guard_db") = py::none(), py::arg("xmax") = py::none(), py::arg("duct_speed") = py::none(),
        py::arg("evaluations") = py::none(), py::arg("seed") = py::none(), py::arg("method") = "multistart",
        py::arg("threads") = py::none(),
        "The search of lfsim optimise: vary maps each value's name to its bounds ({'box.volume': (20, 60)}); the "
        "other settings are the keys of optimise.toml ([target] kind as target, from as from_hz, to as to_hz, "
        "file as curve, per_octave, guard_db; [limits] xmax and duct_speed; [search] evaluations, seed and "
        "method); threads as LFSIM_THREADS. Returns the optimised design (the file NAME_optimised.toml that "
        "lfsim optimise writes) and a dict of the values, the objective, the evaluations and the limits. The "
        "search releases the interpreter's lock; its result is the same at any number of threads.");
}

}  // namespace lfsim::python
