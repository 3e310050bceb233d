// Design.optimise: the search of lfsim optimise on the design.
#include "bindings.hpp"
#include "design_handle.hpp"

namespace py = pybind11;

namespace lfsim::python {

void bind_optimise(py::class_<DesignHandle>&) {}

}  // namespace lfsim::python
