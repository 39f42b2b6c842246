// A frame or payload held through Python's buffer protocol: any contiguous
// buffer (numpy array, bytes, bytearray, memoryview), kept for as long as
// the library may read it.
#ifndef FRAMESIG_PYTHON_FRAME_BUFFER_H
#define FRAMESIG_PYTHON_FRAME_BUFFER_H

#include <pybind11/pybind11.h>

#include <stddef.h>
#include <stdint.h>

#include "frame_layout.h"

namespace framesig::python {

class FrameBuffer {
 public:
  // Takes the buffer of object, read-only. Raises TypeError for an object
  // without one, ValueError for one that is not a single C-contiguous block
  // or has more than two dimensions. what names the object in messages.
  FrameBuffer(pybind11::handle object, const char *what);
  ~FrameBuffer();
  FrameBuffer(const FrameBuffer &) = delete;
  FrameBuffer &operator=(const FrameBuffer &) = delete;

  // Raises TypeError unless the elements are bytes, or 16-bit little-endian
  // samples for a format with 16-bit samples.
  void RequireSamples(const host::FrameFormat &format) const;

  const uint8_t *data() const { return static_cast<const uint8_t *>(view_.buf); }
  size_t bytes() const { return static_cast<size_t>(view_.len); }
  BufferShape Shape() const;

 private:
  Py_buffer view_ = {};
};

}  // namespace framesig::python

#endif  // FRAMESIG_PYTHON_FRAME_BUFFER_H
