// Compute-only: a frame's sampled CRC without a reference of the caller's.
//
// The library computes the CRC of a frame a checker has no file for but
// keeps it only after comparing it. A checking handle bound to an empty
// reference (/dev/null, which Configure reports as empty and keeps bound)
// compares in search mode, finds nothing, writes nothing, and keeps the
// CRC.
#include <errno.h>
#include <pybind11/pybind11.h>
#include <string.h>

#include <string>

#include "checked_frame.h"
#include "checker.h"
#include "os_error.h"

namespace py = pybind11;

namespace framesig::python {

namespace {

constexpr char kEmptyReferenceDir[] = "/dev/";
constexpr char kEmptyReferenceName[] = "null";

// One per thread, bound on its first use: binding opens a file, which would
// otherwise cost more than signing a small frame.
class ComputeHandle {
 public:
  ComputeHandle() {
    VideoCRCCheckerInit(&handle_, 0, VIDEO_CRC_MODE_CRC);
    memcpy(handle_.fileName, kEmptyReferenceName, sizeof kEmptyReferenceName);
    handle_.ops.setCheckMode(&handle_, VIDEO_CRC_CHECK_SEARCH);
    bound_ = handle_.ops.configure(&handle_, kEmptyReferenceDir) == VIDEO_CRC_ERR_EMPTY_REF &&
             handle_.file != nullptr;
  }
  ~ComputeHandle() { handle_.ops.destroy(&handle_); }
  ComputeHandle(const ComputeHandle &) = delete;
  ComputeHandle &operator=(const ComputeHandle &) = delete;

  bool bound() const { return bound_; }

  // The library's status; *crc is the frame's CRC when it is VIDEO_CRC_OK.
  int32_t Compute(const CheckedFrame &frame, uint32_t *crc) {
    VideoCRCFrameInfo info = frame.layout.info;
    int32_t match = 0;
    const int32_t status = handle_.ops.checkFrame(&handle_, frame.buffer.data(), &info,
                                                  frame.layout.semiPlanar, &match);
    *crc = handle_.ops.getPrev(&handle_);
    return status;
  }

 private:
  VideoCRCCheckerHandle handle_ = {};
  bool bound_ = false;
};

}  // namespace

uint32_t ComputeCrc(py::handle frame, const LayoutRequest &request) {
  CheckedFrame checked(frame, request);
  bool bound = false;
  int32_t status = VIDEO_CRC_OK;
  uint32_t crc = 0;
  {
    py::gil_scoped_release nogil;
    thread_local ComputeHandle handle;
    bound = handle.bound();
    if (bound) {
      status = handle.Compute(checked, &crc);
    }
  }
  if (!bound) {
    ThrowOsError(EIO, std::string(kEmptyReferenceDir) + kEmptyReferenceName,
                 "cannot be bound as an empty reference");
  }
  if (status == VIDEO_CRC_ERR_UNSUPPORTED) {
    checked.ThrowUnsupported();
  }
  return crc;
}

}  // namespace framesig::python
