// Compute-only: a frame's sampled CRC without a reference of the caller's.
//
// The library computes the CRC of a frame a checker has no file for but
// keeps it only after comparing it. A checking handle bound to an empty
// reference (/dev/null, which Configure reports as empty and keeps bound)
// compares in search mode, finds nothing, reads and writes nothing, and
// keeps the CRC.
#include <errno.h>
#include <pybind11/pybind11.h>
#include <string.h>

#include <string>

#include "checked_frame.h"
#include "checker.h"
#include "os_error.h"

namespace py = pybind11;

namespace framesig_python {

namespace {
constexpr char kEmptyReferenceDir[] = "/dev/";
constexpr char kEmptyReferenceName[] = "null";
}  // namespace

uint32_t ComputeCrc(py::handle frame, const LayoutRequest &request) {
  CheckedFrame checked(frame, request);
  int32_t status = VIDEO_CRC_OK;
  int32_t configured = VIDEO_CRC_OK;
  uint32_t crc = 0;
  {
    py::gil_scoped_release nogil;
    VideoCRCCheckerHandle handle;
    VideoCRCCheckerInit(&handle, 0, VIDEO_CRC_MODE_CRC);
    memcpy(handle.fileName, kEmptyReferenceName, sizeof kEmptyReferenceName);
    handle.ops.setCheckMode(&handle, VIDEO_CRC_CHECK_SEARCH);
    configured = handle.ops.configure(&handle, kEmptyReferenceDir);
    if (handle.file != nullptr) {
      VideoCRCFrameInfo info = checked.layout.info;
      int32_t match = 0;
      status = handle.ops.checkFrame(&handle, checked.buffer.data(), &info,
                                     checked.layout.semiPlanar, &match);
      crc = handle.ops.getPrev(&handle);
    }
    handle.ops.destroy(&handle);
  }
  if (configured != VIDEO_CRC_ERR_EMPTY_REF) {
    ThrowOsError(EIO, std::string(kEmptyReferenceDir) + kEmptyReferenceName,
                 "cannot be bound as an empty reference");
  }
  if (status == VIDEO_CRC_ERR_UNSUPPORTED) {
    checked.ThrowUnsupported();
  }
  return crc;
}

}  // namespace framesig_python
