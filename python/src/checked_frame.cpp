/*
 * Takes hold of a Python frame's buffer, then resolves the requested layout against it; a failure
 * at any step throws, and the buffer member releases its view.
 */
#include "checked_frame.h"

#include <string>

namespace py = pybind11;

namespace framesig::python {

CheckedFrame::CheckedFrame(py::handle frame, const LayoutRequest &layoutRequest)
    : buffer(frame, "frame"), request(layoutRequest) {
  const host::FrameFormat *format = host::FindFrameFormat(request.format);
  if (format == nullptr) {
    throw py::value_error("unknown format '" + request.format + "'");
  }
  buffer.RequireSamples(*format);
  const BufferShape shape = buffer.Shape();
  std::string error;
  // The buffer's shape helps complete the request, and numbers receives the completed form that an
  // MD5 checker compares from frame to frame.
  if (!ResolveLayout(request, &shape, &layout, &error, &numbers)) {
    throw py::value_error(error);
  }
}

// Width and height are quoted as requested, stride and crop as resolved in info.
void CheckedFrame::ThrowUnsupported() const {
  const VideoCRCFrameInfo &info = layout.info;
  throw py::value_error(
      "the library does not support the layout " + request.format + " " +
      std::to_string(request.width) + "x" + std::to_string(request.height) + ", stride " +
      std::to_string(info.stride) + ", crop bytes (" + std::to_string(info.cropX) + ", " +
      std::to_string(info.cropY) + ", " + std::to_string(info.cropWidth) + ", " +
      std::to_string(info.cropHeight) +
      "): a two-plane frame's crop must start at 0,0 and a three-plane frame's crop size must be "
      "even");
}

}  // namespace framesig::python
