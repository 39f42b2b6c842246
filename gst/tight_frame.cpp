/*
 * Packs a frame's separately strided planes into one reused buffer, with the chroma rows starting
 * where the last luma row ends.
 */
#include "tight_frame.h"

#include <string.h>

namespace framesig::gst {

namespace {

uint8_t *CopyRows(const PlaneView &plane, size_t rowBytes, size_t rows, uint8_t *out,
                  size_t outStride) {
  for (size_t row = 0; row < rows; ++row) {
    memcpy(out + row * outStride, plane.data + row * plane.stride, rowBytes);
  }
  return out + rows * outStride;
}

}  // namespace

const uint8_t *TightFrame::Copy(const PlaneView &luma, const PlaneView &chroma, bool twoPlanes,
                                size_t rowBytes, size_t rows) {
  const size_t chromaRowBytes = twoPlanes ? static_cast<size_t>(host::ChromaRowBytes(rowBytes)) : 0;
  const size_t chromaRows = twoPlanes ? static_cast<size_t>(host::ChromaRows(rows)) : 0;
  // Resizing may move the buffer, so a pointer returned by an earlier call must not be used after
  // this one.
  bytes_.resize(rowBytes * rows + chromaRowBytes * chromaRows);
  uint8_t *chromaStart = CopyRows(luma, rowBytes, rows, bytes_.data(), rowBytes);
  // Without a second plane both chroma sizes are 0, so the loop does not run and chroma.data is
  // not read.
  CopyRows(chroma, chromaRowBytes, chromaRows, chromaStart, chromaRowBytes);
  return bytes_.data();
}

}  // namespace framesig::gst
