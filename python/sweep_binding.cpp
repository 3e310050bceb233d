// lfsim.Sweep: the designs of a sweep file, each solved and summarised as lfsim sweep does, one
// row of sweep_NAME.csv at a time, so that any engine can hand the points out. A sweep pickles
// as its two texts and their names, so that it travels to workers that lack its files.
#include <pybind11/stl.h>

#include "bindings.hpp"
#include "design_handle.hpp"
#include "io/file_system.hpp"
#include "io/folder_files.hpp"
#include "optimise/design_values.hpp"
#include "sweep/sweep_file.hpp"
#include "sweep/sweep_plan.hpp"
#include "sweep/sweep_rows.hpp"
#include "sweep/sweep_shares.hpp"

namespace py = pybind11;

namespace lfsim::python {

namespace {

struct SweepTexts {
    std::string sweep_name, sweep_text, design_name, design_text;
};

class SweepHandle {
public:
    explicit SweepHandle(SweepTexts t) : texts_(std::move(t)) {
        SweepSettings settings;
        check(read_sweep(texts_.sweep_text, texts_.sweep_name, settings));
        check(make_sweep_plan(settings, texts_.sweep_name, texts_.sweep_text, texts_.design_name, texts_.design_text,
                              plan_));
    }

    // The sweep file at path and the design it names, read as lfsim sweep reads them from the
    // working folder (the design relative to the sweep file's folder), with its messages.
    static SweepHandle load(const std::string& path) {
        const std::shared_ptr<FileSystem> files = folder_files();
        SweepHandle s;
        std::string folder;
        check(load_sweep_plan(*files, path, s.plan_, folder));
        // The texts the plan was made of, for a copy on another machine.
        s.texts_ = {path, "", s.plan_.design_name, s.plan_.design_text};
        check(files->read(path, path, s.texts_.sweep_text, std::uint64_t{1} << 24));
        return s;
    }

    const SweepPlan& plan() const { return plan_; }
    const SweepTexts& texts() const { return texts_; }

    long long point_index(long long k) const {
        if (k < 0) k += plan_.count;
        if (k < 0 || k >= plan_.count) throw py::index_error("the sweep has points 0 to " + std::to_string(plan_.count - 1));
        return k;
    }

    // The rows of points start, start + step, ... below stop, one text, without the
    // interpreter's lock.
    std::string rows(long long start, long long stop, long long step) const {
        if (step < 1) throw py::value_error("step must be 1 or more");
        start = std::max(0LL, start);
        stop = std::min(stop, plan_.count);
        py::gil_scoped_release unlocked;
        std::string text;
        for (long long k = start; k < stop; k += step) append_sweep_row(text, evaluate_sweep_point(plan_, k));
        return text;
    }

private:
    SweepHandle() = default;
    SweepTexts texts_;
    SweepPlan plan_;
};

py::dict values_dict(const SweepPlan& plan, const std::vector<double>& values) {
    py::dict r;
    for (size_t i = 0; i < plan.axes.size(); ++i) r[py::str(plan.axes[i].value)] = values[i];
    return r;
}

}  // namespace

void bind_sweep(py::module_& m) {
    py::class_<SweepHandle>(m, "Sweep",
                            "The designs of a sweep file, one row of lfsim sweep's table each: len(s) points, "
                            "s.header() and s.row(k) (or s.rows(start, stop, step)) are the table's text, byte for "
                            "byte. Pickles as its texts, so that workers need none of its files.")
        .def_static("load", &SweepHandle::load, py::arg("path"),
                    "The sweep file at path and the design file it names (relative to its folder).")
        .def(py::init([](const std::string& sweep_text, const std::string& design_text, const std::string& sweep_name,
                         const std::string& design_name) {
                 return SweepHandle({sweep_name, sweep_text, design_name, design_text});
             }),
             py::arg("sweep_text"), py::arg("design_text"), py::arg("sweep_name") = "sweep.toml",
             py::arg("design_name") = "design.toml",
             "A sweep from the texts of its sweep file and its design file, named in messages as given.")
        .def("__len__", [](const SweepHandle& s) { return s.plan().count; })
        .def_property_readonly("name", [](const SweepHandle& s) { return s.plan().name; },
                               "NAME of sweep_NAME.csv.")
        .def_property_readonly("table_name", [](const SweepHandle& s) { return sweep_table_name(s.plan().name); })
        .def_property_readonly("values", [](const SweepHandle& s) {
            std::vector<std::string> names;
            for (const SweepAxis& a : s.plan().axes) names.push_back(a.value);
            return names;
        }, "The names of the values that vary, in the order of the sweep file.")
        .def_property_readonly("frequencies", [](const SweepHandle& s) { return to_array(s.plan().frequencies); })
        .def("header", [](const SweepHandle& s) { return sweep_header(s.plan()); },
             "The table's head row, with its line break.")
        .def("point", [](const SweepHandle& s, long long k) {
            return values_dict(s.plan(), s.plan().point(s.point_index(k)));
        }, py::arg("k"), "The values of design k, by name.")
        .def("design", [](const SweepHandle& s, long long k) {
            const SweepPlan& plan = s.plan();
            const std::vector<double> values = plan.point(s.point_index(k));
            std::vector<DesignEdit> edits;
            for (size_t i = 0; i < plan.axes.size(); ++i) edits.push_back({plan.axes[i].element, plan.axes[i].key, values[i]});
            std::string text;
            check(edit_design_text(plan.design_text, plan.design_name, edits, text));
            return DesignHandle::from_toml(text, plan.design_name);
        }, py::arg("k"), "Design k as a Design: the design file with its values written in.")
        .def("row", [](const SweepHandle& s, long long k) {
            const long long at = s.point_index(k);
            return s.rows(at, at + 1, 1);
        }, py::arg("k"), "The row of design k, with its line break; solved without the interpreter's lock.")
        .def("rows", &SweepHandle::rows, py::arg("start"), py::arg("stop"), py::arg("step") = 1,
             "The rows of points start, start + step, ... below stop, as one text; solved without the "
             "interpreter's lock.")
        .def("share_line", [](const SweepHandle& s, long long index, long long count) {
            return sweep_share_line(s.plan(), index, count);
        }, py::arg("index"), py::arg("count"), "The first line of share index of count, as --task-index writes it.")
        .def(py::pickle(
            [](const SweepHandle& s) {
                const SweepTexts& t = s.texts();
                return py::make_tuple(t.sweep_text, t.design_text, t.sweep_name, t.design_name);
            },
            [](const py::tuple& t) {
                return SweepHandle({t[2].cast<std::string>(), t[0].cast<std::string>(), t[3].cast<std::string>(),
                                    t[1].cast<std::string>()});
            }))
        .def("__repr__", [](const SweepHandle& s) {
            return "<lfsim.Sweep " + s.texts().sweep_name + ": " + std::to_string(s.plan().count) + " designs>";
        });
}

}  // namespace lfsim::python
