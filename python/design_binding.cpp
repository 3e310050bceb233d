// lfsim.Design: a design file's values by name, its response and summary (the numbers of
// lfsim response), its time run (lfsim simulate), its optimisation (lfsim optimise) and the file.
#include <pybind11/stl.h>

#include "bindings.hpp"
#include "design_handle.hpp"
#include "io/folder_files.hpp"
#include "run/helper_files.hpp"
#include "cli/command_line.hpp"
#include "response/response_files.hpp"

namespace py = pybind11;

namespace lfsim::python {

namespace {

// The frequencies a solve takes: the command's default grid when none are given.
std::vector<double> frequencies_or_default(const std::optional<std::vector<double>>& given) {
    if (!given) {
        const ResponseRange range;
        return response_frequencies(range.from_hz, range.to_hz, range.per_octave);
    }
    return *given;
}

py::object optional_value(const std::optional<double>& v) {
    return v ? py::object(py::float_(*v)) : py::object(py::none());
}

// The columns of lfsim response's table, by their names in its head row, in its order; then
// the largest voltage within the limits and the limit that sets it, at each frequency.
py::dict response_dict(const DesignState& s, const std::vector<ResponsePoint>& points) {
    const PhysicalModel& model = s.model.physical;
    const bool limits = has_limits(model, s.design.drive);
    const bool several = model.drivers.size() > 1;
    auto column = [&points](auto value) {
        std::vector<double> v;
        v.reserve(points.size());
        for (const ResponsePoint& p : points) v.push_back(value(p));
        return to_array(v);
    };
    py::dict r;
    r["frequency_hz"] = column([](const ResponsePoint& p) { return p.frequency; });
    r["spl_db"] = column([](const ResponsePoint& p) { return p.spl_db; });
    r["phase_deg"] = column([](const ResponsePoint& p) { return p.phase_deg; });
    r["group_delay_ms"] = column([](const ResponsePoint& p) { return p.group_delay_ms; });
    r["impedance_ohm"] = column([](const ResponsePoint& p) { return p.impedance_ohm; });
    r["impedance_phase_deg"] = column([](const ResponsePoint& p) { return p.impedance_phase_deg; });
    r["excursion_mm"] = column([](const ResponsePoint& p) { return p.excursion_mm; });
    for (size_t k = 0; k < model.ducts.size(); ++k)
        r[py::str(model.ducts[k].name + "_velocity_m_s")] =
            column([k](const ResponsePoint& p) { return p.duct_velocity[k]; });
    for (size_t k = 0; k < model.radiators.size(); ++k)
        r[py::str(model.radiators[k].name + "_excursion_mm")] =
            column([k](const ResponsePoint& p) { return p.radiator_excursion[k]; });
    for (size_t k = 0; several && k < model.drivers.size(); ++k) {
        const ModelDriver& d = model.drivers[k];
        r[py::str(d.name + "_excursion_mm")] = column([k](const ResponsePoint& p) { return p.driver_excursion_mm[k]; });
        r[py::str(d.name + "_current_a")] = column([k](const ResponsePoint& p) { return p.driver_current_a[k]; });
        if (model.area[d.mass] != 0)
            r[py::str(d.name + "_spl_db")] = column([k](const ResponsePoint& p) { return p.driver_spl_db[k]; });
    }
    if (limits) {
        r["max_spl_db"] = column([](const ResponsePoint& p) { return *p.max_spl_db; });
        r["max_voltage_v"] = column([](const ResponsePoint& p) { return *p.max_voltage; });
        py::list limit;
        for (const ResponsePoint& p : points) limit.append(p.limit);
        r["max_voltage_limit"] = limit;
    }
    r["power_w"] = column([](const ResponsePoint& p) { return p.power_w; });
    return r;
}

// The figures of a row of response_summary.csv, by the names of its columns (after position,
// label and name): numbers as computed, None where the table leaves a field empty.
py::dict summary_dict(const DesignState& s, const CaseSummary& c) {
    const Drive& drive = s.design.drive;
    py::dict r;
    r["voltage_v"] = drive.voltage;
    r["distance_m"] = drive.distance;
    r["space"] = std::string(space_name(drive.space));
    r["xmax_mm"] = drive.xmax ? py::object(py::float_(*drive.xmax * 1000)) : py::object(py::none());
    r["pe_w"] = optional_value(drive.pe);
    r["passband_spl_db"] = c.passband.spl_db;
    r["passband_from"] = c.passband.from == Passband::From::mass_controlled ? "mass_controlled" : "peak_without_le";
    r["passband_hz"] = optional_value(c.passband.hz);
    const std::pair<const char*, const BandEdges*> edges[] = {{"f3", &c.f3}, {"f6", &c.f6}, {"f10", &c.f10}};
    for (const auto& [name, e] : edges) {
        r[py::str(std::string(name) + "_low_hz")] = optional_value(e->low_hz);
        r[py::str(std::string(name) + "_high_hz")] = optional_value(e->high_hz);
    }
    r["notch_hz"] = c.notch ? py::object(py::float_(c.notch->hz)) : py::object(py::none());
    r["notch_depth_db"] = c.notch ? py::object(py::float_(c.notch->depth_db)) : py::object(py::none());
    r["peak_spl_db"] = c.peak_spl_db;
    r["peak_hz"] = c.peak_hz;
    r["tuning_impedance_ohm"] = optional_value(c.tuning_ohm);
    r["tuning_hz"] = optional_value(c.tuning_hz);
    r["max_excursion_mm"] = c.max_excursion_mm;
    r["max_excursion_hz"] = c.max_excursion_hz;
    const bool duct = c.max_duct_velocity.has_value();
    r["max_duct_velocity_m_s"] = optional_value(c.max_duct_velocity);
    r["max_duct"] = duct ? py::object(py::str(c.max_duct)) : py::object(py::none());
    r["max_duct_hz"] = duct ? py::object(py::float_(c.max_duct_hz)) : py::object(py::none());
    const bool limited = c.max_voltage.has_value();
    r["max_voltage_v"] = optional_value(c.max_voltage);
    r["max_voltage_hz"] = limited ? py::object(py::float_(c.max_voltage_hz)) : py::object(py::none());
    r["max_voltage_limit"] = limited ? py::object(py::str(c.max_voltage_limit)) : py::object(py::none());
    py::list governing;
    for (const CaseSummary::Governs& g : c.governing) governing.append(py::make_tuple(g.limit, g.first_hz, g.last_hz));
    r["governing"] = governing;
    return r;
}

// The solve without the interpreter's lock, then the warnings with it.
DesignResponse solve(const DesignHandle& d, const std::optional<std::vector<double>>& frequencies) {
    std::vector<double> f = frequencies_or_default(frequencies);
    const std::shared_ptr<const DesignState> s = d.state();
    check_frequencies(f, s->name);
    DesignResponse r;
    {
        py::gil_scoped_release unlocked;
        r = d.respond(f);
    }
    for (const std::string& w : r.warnings) warn(s->name + ": " + w);
    return r;
}

void save(const DesignHandle& d, const std::string& path) {
    const std::string text = d.state()->text;
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    py::gil_scoped_release unlocked;
    check(write_files_whole(folder_files(), folder, {{name, text}}));
}

}  // namespace

void bind_design(py::module_& m) {
    py::class_<DesignHandle> design(m, "Design",
                             "A design file: its values by name (d['rear.volume'] = 30, as lfsim optimise names "
                             "them), its response and summary (the numbers of lfsim response), its time run "
                             "(lfsim simulate) and its optimisation (lfsim optimise).");
    design.def_static("load", &DesignHandle::load, py::arg("path"), py::call_guard<py::gil_scoped_release>(),
                    "The design file at path (relative to the working folder), named in messages as given.")
        .def_static("from_toml", &DesignHandle::from_toml, py::arg("text"), py::arg("name") = "design.toml",
                    "A design from the TOML text of a design file, named in messages as name.")
        .def_property_readonly("name", [](const DesignHandle& d) { return d.state()->name; },
                               "The file's name, as messages give it.")
        .def_property_readonly("text", [](const DesignHandle& d) { return d.state()->text; },
                               "The TOML text of the design, every value set written in it.")
        .def("names", &DesignHandle::names,
             "Every value that can be set, by name: NAME.volume (a chamber, L), NAME.area and NAME.length (a duct, "
             "cm² and mm), NAME.area and NAME.mass (a radiator, cm² and g).")
        .def("__getitem__", &DesignHandle::get, py::arg("name"))
        .def(
            "__setitem__",
            [](DesignHandle& d, const std::string& name, double value) {
                py::gil_scoped_release unlocked;
                d.set(name, value);
            },
            py::arg("name"), py::arg("value"),
             "Writes the value into the design's text and reads it again, with the reader's checks; on a failure "
             "the design stays as it was.")
        .def("__contains__", [](const DesignHandle& d, const std::string& name) {
            return value_name_fault(d.state()->design, name, d.state()->name).empty();
        })
        .def("copy", [](const DesignHandle& d) { return DesignHandle(d); }, "An independent copy.")
        .def("__copy__", [](const DesignHandle& d) { return DesignHandle(d); })
        .def("__deepcopy__", [](const DesignHandle& d, py::dict) { return DesignHandle(d); })
        .def(
            "response",
            [](const DesignHandle& d, const std::optional<std::vector<double>>& frequencies) {
                const DesignResponse r = solve(d, frequencies);
                return response_dict(*d.state(), r.points);
            },
            py::arg("frequencies") = py::none(),
            "The response at the frequencies (rising, Hz; lfsim response's 48 per octave from 10 to 400 Hz when "
            "none are given): a dict of NumPy arrays by the columns of lfsim response's table (frequency_hz, "
            "spl_db, phase_deg, group_delay_ms, impedance_ohm, impedance_phase_deg, excursion_mm, "
            "<duct>_velocity_m_s, <radiator>_excursion_mm, each driver's columns, max_spl_db), then "
            "max_voltage_v and max_voltage_limit with any limit, and power_w. The solve releases the "
            "interpreter's lock.")
        .def(
            "summary",
            [](const DesignHandle& d, const std::optional<std::vector<double>>& frequencies) {
                const DesignResponse r = solve(d, frequencies);
                return summary_dict(*d.state(), r.summary);
            },
            py::arg("frequencies") = py::none(),
            "The figures of the design's row of response_summary.csv by their column names (None where the row "
            "is empty), and governing: the stretches of the range each limit sets the largest voltage over.");
    design.def("save", &save, py::arg("path"),
             "Writes the design's text to path, whole or not at all (an existing file is replaced).")
        .def("__repr__", [](const DesignHandle& d) { return "<lfsim.Design " + d.state()->name + ">"; });
    bind_simulate(design);
    bind_optimise(design);
    bind_distortion(design);
}

}  // namespace lfsim::python
