// lfsim.Sweep: the designs of a sweep file, one row at a time.
#include "bindings.hpp"

namespace py = pybind11;

namespace lfsim::python {

void bind_sweep(py::module_&) {}

}  // namespace lfsim::python
