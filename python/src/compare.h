// Two decodes of one stream compared frame by frame (host/compare): the
// buffers of both whole streams, their layout, and the comparison's report
// as JSON text, the command's own report's frames, tolerance and summary.
#ifndef FRAMESIG_PYTHON_COMPARE_H
#define FRAMESIG_PYTHON_COMPARE_H

#include <pybind11/pybind11.h>

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "frame_layout.h"

namespace framesig::python {

struct CompareRequest {
  LayoutRequest layout;
  uint32_t block = 16;
  bool ssim = false;
  std::vector<std::string> tolerance;  // "maxdiff=2", "y:psnr=40"
  bool averaged = false;
  size_t window = 256;
};

// Raises ValueError for a layout or limit it refuses and for a stream that
// ends inside a frame, TypeError for an object without a buffer.
std::string CompareBuffers(pybind11::handle a, pybind11::handle b, const CompareRequest &request);

}  // namespace framesig::python

#endif  // FRAMESIG_PYTHON_COMPARE_H
