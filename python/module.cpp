// The Python module lfsim: designs, their responses, summaries and time runs, the design
// helpers and sweeps, on the library of the command line.
#include <pybind11/pybind11.h>

#include "bindings.hpp"
#include "design_handle.hpp"

namespace py = pybind11;

namespace {

// Made once and kept for the life of the interpreter.
py::object* error_type = nullptr;
// Plain pointers that nothing deletes: a static py::object would drop its reference at process
// exit, when the interpreter may already be gone.
py::object* warning_type = nullptr;

}  // namespace

namespace lfsim::python {

// The caller must hold the interpreter's lock. A negative result means that Python's filters made
// the warning an exception, which is already set and is carried on from here.
void warn(const std::string& text) {
    if (PyErr_WarnEx(warning_type->ptr(), text.c_str(), 1) < 0) throw py::error_already_set();
}

}  // namespace lfsim::python

PYBIND11_MODULE(lfsim, m) {
    m.doc() =
        "lfsim: enclosure designs solved by the library of the lfsim command line. Design.load(path) or "
        "Design.from_toml(text), values by name (d['rear.volume'] = 30), d.response(), d.summary(), "
        "d.simulate(), d.distortion(), d.optimise(), d.save(path); lfsim.driver(...) and lfsim.Sweep.";
    // The call returns a new reference, which reinterpret_steal takes over without counting it
    // again.
    error_type = new py::object(py::reinterpret_steal<py::object>(
        PyErr_NewExceptionWithDoc("lfsim.Error",
                                  "A failure of lfsim, with the message the command line gives after 'lfsim: ': "
                                  "its file (.file) and what is wrong (.what).",
                                  PyExc_Exception, nullptr)));
    warning_type = new py::object(py::reinterpret_steal<py::object>(PyErr_NewExceptionWithDoc(
        "lfsim.Warning", "A warning of lfsim, as the command line gives it after 'lfsim: warning: '.",
        PyExc_UserWarning, nullptr)));
    m.attr("Error") = *error_type;
    m.attr("Warning") = *warning_type;
    // Rethrows to find the type. An exception other than LibraryError leaves this function and
    // goes to the next translator. The instance is built by hand so that file and what can be set
    // on it before it is raised.
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const lfsim::python::LibraryError& e) {
            py::object instance = (*error_type)(e.what());
            instance.attr("file") = e.failure.subject;
            instance.attr("what") = e.failure.what;
            PyErr_SetObject(error_type->ptr(), instance.ptr());
        }
    });
    lfsim::python::bind_design(m);
    lfsim::python::bind_helpers(m);
    lfsim::python::bind_sweep(m);
}
