// The design helpers of the module: a driver from its data sheet (lfsim driver), and the
// frequency grid of lfsim response.
#include <pybind11/stl.h>

#include "bindings.hpp"
#include "cli/command_line.hpp"
#include "design_handle.hpp"
#include "driver/driver_design.hpp"
#include "driver/thiele_small.hpp"
#include "io/number_format.hpp"
#include "response/frequency_response.hpp"

namespace py = pybind11;

namespace lfsim::python {

namespace {

// The data sheet's values by the names of lfsim driver's options, without their dashes.
Datasheet datasheet_of(const py::kwargs& values) {
    // Each keyword is looked up in datasheet_values, whose entries pair a name with a pointer to a
    // member of Datasheet: fs=32 finds the entry named fs and writes 32 through its pointer. A new
    // entry in that table is thus accepted here and listed in the message below without a change
    // to this code.
    Datasheet sheet;
    for (const auto& [key, value] : values) {
        const std::string name = key.cast<std::string>();
        bool known = false;
        for (const DatasheetValue& d : datasheet_values)
            if (name == d.name) {
                // None counts as not given: the member keeps its initial state, yet the name is
                // still known and raises no error.
                if (!value.is_none()) sheet.*d.value = value.cast<double>();
                known = true;
            }
        if (!known) {
            std::string list;
            for (const DatasheetValue& d : datasheet_values) list += std::string(list.empty() ? "" : ", ") + d.name;
            throw LibraryError({"driver", "unknown value '" + name + "'; a data sheet gives " + list});
        }
    }
    return sheet;
}

// The common path of driver and thiele_small, so both accept the same values and give the same
// messages. A failure is thrown before any warning is issued.
ThieleSmall derived(const py::kwargs& values) {
    ThieleSmall ts;
    std::vector<std::string> warnings;
    check(derive_thiele_small(datasheet_of(values), "driver", ts, warnings));
    // warn throws if Python's filters turn the warning into an error, which ends the call without
    // a result.
    for (const std::string& w : warnings) warn(w);
    return ts;
}

// The derived set is written out as design text and read back, so the handle has a text that set
// can edit, like one loaded from a file. No file is read; name is what messages call the design.
DesignHandle driver(const std::string& name, const py::kwargs& values) {
    const ThieleSmall ts = derived(values);
    return DesignHandle::from_toml(driver_design_text(driver_design_of(ts, "from its data sheet")), name);
}

py::dict thiele_small(const py::kwargs& values) {
    const ThieleSmall t = derived(values);
    py::dict r;
    r["fs_hz"] = t.fs;
    r["qms"] = t.Qms;
    r["qes"] = t.Qes;
    r["qts"] = t.Qts;
    r["re_ohm"] = t.Re;
    r["bl_tm"] = t.Bl;
    r["mms_kg"] = t.Mms;
    r["cms_m_per_n"] = t.Cms;
    r["rms_ns_per_m"] = t.Rms;
    r["sd_m2"] = t.Sd;
    r["radius_m"] = t.radius;
    r["vas_m3"] = t.Vas;
    r["le_h"] = t.Le;
    // xmax and pe may be absent from the set; their keys are then present with None. Both branches
    // are made py::object because the conditional needs one common type.
    r["xmax_m"] = t.xmax ? py::object(py::float_(*t.xmax)) : py::object(py::none());
    r["pe_w"] = t.pe ? py::object(py::float_(*t.pe)) : py::object(py::none());
    r["eta0"] = t.eta0;
    r["sensitivity_db"] = t.sensitivity_db;
    return r;
}

py::array_t<double> frequencies(double from_hz, double to_hz, int per_octave) {
    // The negated comparisons refuse NaN as well. Equal ends are allowed and leave the single
    // frequency from_hz.
    if (!(from_hz > 0) || !std::isfinite(from_hz) || !(to_hz >= from_hz) || !std::isfinite(to_hz))
        throw LibraryError({"", "frequencies need 0 < from_hz <= to_hz, finite, found from_hz " +
                                    significant_text(from_hz, 6) + " and to_hz " + significant_text(to_hz, 6)});
    // per_octave divides the exponent of the grid, so 0 must not get through. From 20 to 35 Hz
    // with 3 per octave the grid is 20, 25.2 and 31.7; the next step, 40, lies above the end.
    if (per_octave < 1 || per_octave > max_per_octave)
        throw LibraryError({"", "per_octave needs a whole number from 1 to " + std::to_string(max_per_octave) +
                                    ", found " + std::to_string(per_octave)});
    return to_array(response_frequencies(from_hz, to_hz, per_octave));
}

}  // namespace

// In driver, name is taken out by its own argument; the other keywords reach datasheet_of, which
// refuses those it does not know.
void bind_helpers(py::module_& m) {
    m.def("driver", &driver, py::arg("name") = "driver.toml",
          "A driver from its data sheet, as lfsim driver --design writes it: the design file of the driver "
          "(its [driver]) in a sealed box of Vas. The values by the names of lfsim driver's options: fs, qms, "
          "qes or bl or qts, vas and sd, or mms (with sd or diameter), re, and le, xmax, pe; name is the "
          "design's file name. Redundant values that disagree are a lfsim.Warning.");
    m.def("thiele_small", &thiele_small,
          "The whole Thiele-Small set that lfsim driver derives from the same values, in SI units.");
    m.def("frequencies", &frequencies, py::arg("from_hz") = 10.0, py::arg("to_hz") = 400.0,
          py::arg("per_octave") = 48,
          "The frequencies of lfsim response: from_hz*2^(k/per_octave) up to the last not above to_hz.");
}

}  // namespace lfsim::python
