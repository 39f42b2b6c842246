// A frame's buffer and its layout, checked against each other while the GIL
// is held: the library never sees a buffer smaller than the layout says.
#ifndef FRAMESIG_PYTHON_CHECKED_FRAME_H
#define FRAMESIG_PYTHON_CHECKED_FRAME_H

#include <pybind11/pybind11.h>

#include "frame_buffer.h"
#include "frame_layout.h"

namespace framesig::python {

struct CheckedFrame {
  // Raises TypeError for a frame of the wrong kind of object or samples,
  // ValueError for a layout that does not fit the frame.
  CheckedFrame(pybind11::handle frame, const LayoutRequest &request);

  // Raises ValueError for a frame the library refused as unsupported.
  [[noreturn]] void ThrowUnsupported() const;

  FrameBuffer buffer;
  LayoutRequest request;
  FrameLayout layout;
  host::LayoutRequest numbers;  // the request completed from the buffer
};

}  // namespace framesig::python

#endif  // FRAMESIG_PYTHON_CHECKED_FRAME_H
