// The layout of one YUV frame in memory: a format name, a picture size and
// the optional stride, plane height and crop, completed from the frame's
// buffer and checked by the host (frame/frame_layout.h), which gives the
// library's VideoCRCFrameInfo, its layout flag and the bytes the frame must
// hold.
#ifndef FRAMESIG_PYTHON_FRAME_LAYOUT_H
#define FRAMESIG_PYTHON_FRAME_LAYOUT_H

#include <stddef.h>
#include <stdint.h>

#include <array>
#include <optional>
#include <string>

#include "frame/frame_layout.h"
#include "framesig.h"

namespace framesig::python {

// What a caller asks for. Sizes and crop are in pixels, stride in bytes.
struct LayoutRequest {
  std::string format;
  uint64_t width = 0;
  uint64_t height = 0;
  std::optional<uint64_t> stride;
  std::optional<uint64_t> planeHeight;
  std::optional<std::array<uint64_t, 4>> crop;  // x, y, width, height
  // For the library's CRC kind, which takes only its own formats; the MD5
  // kind and a layout on its own take every format of the table.
  bool forLibrary = true;
};

// What the frame's buffer shows: its bytes and, for a 2-D array, its rows
// and the bytes from one row to the next.
struct BufferShape {
  size_t bytes = 0;
  bool twoDimensional = false;
  uint64_t rows = 0;
  uint64_t rowStride = 0;
};

using FrameLayout = host::FrameLayout;

// Works out the layout. Stride and plane height the request leaves open come
// from a 2-D buffer's shape, else from the packed layout. On a geometry that
// cannot be described, or a buffer smaller than the frame, returns false with
// a one-line *error. shape may be null: then only the geometry is checked.
// numbers (when given) gets the request's numbers, completed.
bool ResolveLayout(const LayoutRequest &request, const BufferShape *shape, FrameLayout *layout,
                   std::string *error, host::LayoutRequest *numbers = nullptr);

// Checks what the request fixes on its own, whatever stride a buffer may
// bring where it leaves the stride open; false with a one-line *error.
bool CheckLayoutRequest(const LayoutRequest &request, std::string *error);

}  // namespace framesig::python

#endif  // FRAMESIG_PYTHON_FRAME_LAYOUT_H
