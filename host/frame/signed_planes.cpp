/*
 * Works out where the rows of a request's crop lie in each plane of the frame. Luma starts at
 * offset 0 and fills stride x planeHeight bytes, padding included; chroma follows, as one plane of
 * pairs or two planes one after the other. Chroma positions and counts come from the luma crop,
 * shifted by the format's subsampling.
 */
#include "frame/signed_planes.h"

namespace framesig::host {

namespace {

// Samples under count samples starting at start when shift halves them:
// those from the one under start to the one under the last.
uint64_t SubsampledCount(uint64_t start, uint64_t count, uint32_t shift) {
  // For start 1, count 2 and shift 1, samples 1 and 2 lie under chroma 0 and 1, so the result is 1
  // - 0 + 1 = 2, where halving count would give 1. count must be at least 1.
  return ((start + count - 1) >> shift) - (start >> shift) + 1;
}

}  // namespace

SignedPlanes CroppedPlanes(const LayoutRequest &request) {
  const FrameFormat &format = FrameFormatOf(request.format);
  const uint64_t sample = format.sampleBytes;
  SignedPlanes planes;
  PlaneRows &luma = planes.planes[0];
  luma.stride = request.stride;
  luma.first = request.cropY * request.stride + request.cropX * sample;
  luma.rowBytes = request.cropWidth * sample;
  luma.rows = request.cropHeight;

  const uint64_t lumaBytes = request.stride * request.planeHeight;
  const uint32_t shiftX = format.chromaShiftX;
  const uint32_t shiftY = format.chromaShiftY;
  const uint64_t chromaX = request.cropX >> shiftX;
  const uint64_t chromaY = request.cropY >> shiftY;
  const uint64_t chromaColumns = SubsampledCount(request.cropX, request.cropWidth, shiftX);
  const uint64_t chromaRows = SubsampledCount(request.cropY, request.cropHeight, shiftY);
  if (format.twoPlanes) {
    // Interleaved pairs: two samples per chroma column.
    PlaneRows &chroma = planes.planes[1];
    chroma.stride = ChromaRowBytes(request.stride);
    chroma.first = lumaBytes + chromaY * chroma.stride + chromaX * 2 * sample;
    chroma.rowBytes = chromaColumns * 2 * sample;
    chroma.rows = chromaRows;
    planes.count = 2;
  } else {
    const uint64_t stride = ChromaPlaneRowBytes(format, request.stride);
    const uint64_t planeBytes = stride * ChromaRows(format, request.planeHeight);
    for (int i = 1; i < kMaxPlanes; ++i) {
      PlaneRows &chroma = planes.planes[i];
      chroma.stride = stride;
      // The second chroma plane (i = 2) starts one padded planeBytes after the first.
      chroma.first = lumaBytes + (i - 1) * planeBytes + chromaY * stride + chromaX * sample;
      chroma.rowBytes = chromaColumns * sample;
      chroma.rows = chromaRows;
    }
    planes.count = 3;
  }
  for (int i = 0; i < planes.count; ++i) {
    planes.packedBytes += planes.planes[i].rowBytes * planes.planes[i].rows;
  }
  return planes;
}

}  // namespace framesig::host
