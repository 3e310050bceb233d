// The parts of the module, each binding one group of the library.
#pragma once

#include <string>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

namespace lfsim::python {

void bind_design(pybind11::module_& m);   // Design: values, response, summary, simulate, optimise, save
void bind_helpers(pybind11::module_& m);  // driver(), frequencies()
void bind_sweep(pybind11::module_& m);    // Sweep

class DesignHandle;
void bind_simulate(pybind11::class_<DesignHandle>& design);  // Design.simulate
void bind_optimise(pybind11::class_<DesignHandle>& design);  // Design.optimise
void bind_distortion(pybind11::class_<DesignHandle>& design);  // Design.distortion

// A lfsim.Warning with the text the command line gives after "lfsim: warning: "; the
// interpreter's lock must be held.
void warn(const std::string& text);

// A copy of the values as a NumPy array of doubles.
inline pybind11::array_t<double> to_array(const std::vector<double>& v) {
    pybind11::array_t<double> a(static_cast<pybind11::ssize_t>(v.size()));
    std::copy(v.begin(), v.end(), a.mutable_data());
    return a;
}

}  // namespace lfsim::python
