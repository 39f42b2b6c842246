// OSError with an errno, its reason and the path it concerns, as Python's
// own file functions raise it (FileNotFoundError, PermissionError, ...).
#ifndef FRAMESIG_PYTHON_OS_ERROR_H
#define FRAMESIG_PYTHON_OS_ERROR_H

#include <string>

namespace framesig::python {

// Raises OSError(error, reason, path); reason defaults to strerror(error).
[[noreturn]] void ThrowOsError(int error, const std::string &path,
                               const std::string &reason = std::string());

}  // namespace framesig::python

#endif  // FRAMESIG_PYTHON_OS_ERROR_H
