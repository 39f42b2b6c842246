#include "os_error.h"

#include <pybind11/pybind11.h>
#include <string.h>

namespace py = pybind11;

namespace framesig::python {

void ThrowOsError(int error, const std::string &path, const std::string &reason) {
  const std::string text = reason.empty() ? std::string(strerror(error)) : reason;
  // Built through OSError itself, which picks the subclass for the errno.
  py::object exception = py::reinterpret_borrow<py::object>(PyExc_OSError)(error, text, path);
  PyErr_SetObject(reinterpret_cast<PyObject *>(Py_TYPE(exception.ptr())), exception.ptr());
  throw py::error_already_set();
}

}  // namespace framesig::python
