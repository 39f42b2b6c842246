#include "compare/plane_difference.h"

#include <limits.h>
#include <math.h>
#include <string.h>

#include <algorithm>
#include <limits>

#include "compare/compare_functions.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "two-byte samples are read as the host's own 16-bit words");

namespace framesig::host {

namespace {

// Two-byte samples read in place, wherever a row starts.
typedef uint16_t __attribute__((may_alias, aligned(1))) Word;

// libyuv's SSIM windows: 8 x 8 samples, one every 4 samples and rows.
constexpr uint32_t kSsimWindow = 8;
constexpr uint32_t kSsimStep = 4;
constexpr double kSsimK1 = 0.01;
constexpr double kSsimK2 = 0.03;

// What one strip of rows (one row of blocks) found.
struct StripTally {
  uint64_t sumSquares = 0;
  uint32_t maxDiff = 0;
  uint64_t differing = 0;
  uint32_t firstX = UINT32_MAX;  // box columns, inclusive
  uint32_t lastX = 0;
  uint32_t firstY = UINT32_MAX;  // box rows, inclusive
  uint32_t lastY = 0;
};

template <typename Sample>
const Sample *RowOf(const uint8_t *plane, uint64_t stride, uint32_t y) {
  return reinterpret_cast<const Sample *>(plane + stride * y);
}

// Samples per run of a row whose counts fit the sample's own width (a byte
// counts to 255), so that the vectoriser keeps them in narrow lanes; both
// are multiples of a 32-byte vector.
template <typename Sample>
constexpr uint32_t kRunSamples = sizeof(Sample) == 1 ? 224 : 4096;

// One run of a row, added to the row's tally. The count is kept in the
// sample's width and two-byte squares in two 32-bit halves, since widening
// every lane to 64 bits is what made the pass slow.
template <typename Sample>
__attribute__((always_inline)) inline void RunTally(const Sample *a, const Sample *b,
                                                    uint32_t length, Sample *seen, Sample *max,
                                                    uint32_t *differ, uint64_t *squares) {
  Sample m = *max;
  Sample c = 0;
  uint32_t low = 0;
  uint32_t high = 0;
  for (uint32_t i = 0; i < length; ++i) {
    const Sample d = static_cast<Sample>(a[i] > b[i] ? a[i] - b[i] : b[i] - a[i]);
    m = std::max(m, d);
    c = static_cast<Sample>(c + (d != 0));
    seen[i] |= d;
    const uint32_t square = uint32_t{d} * d;
    if (sizeof(Sample) == 1) {
      low += square;  // a run of byte squares fits 32 bits
    } else {
      low += square & 0xFFFF;
      high += square >> 16;
    }
  }
  *max = m;
  *differ += c;
  *squares += (uint64_t{high} << 16) + low;
}

// One row: the largest difference, the differing samples, the squares, and
// each difference ORed into seen, the strip's record of the columns that
// differ. Loops without branches, so that the compiler vectorises them.
template <typename Sample>
__attribute__((always_inline)) inline void RowTally(const Sample *a, const Sample *b,
                                                    uint32_t width, Sample *seen, uint32_t *max,
                                                    uint32_t *differ, uint64_t *squares) {
  Sample m = 0;
  *differ = 0;
  *squares = 0;
  for (uint32_t x = 0; x < width; x += kRunSamples<Sample>) {
    const uint32_t length = std::min(width - x, kRunSamples<Sample>);
    RunTally<Sample>(a + x, b + x, length, seen + x, &m, differ, squares);
  }
  *max = m;
}

// ThreadSanitizer's runtime is not up yet when the loader runs a clone's
// resolver, and its instrumented resolver crashes the program at load.
#if defined(__SANITIZE_THREAD__)
#define FRAMESIG_NO_CLONES 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define FRAMESIG_NO_CLONES 1
#endif
#endif

#if defined(__x86_64__) && !defined(FRAMESIG_NO_CLONES)
// The host library is built for baseline x86-64, and a pair that differs in
// every sample spends its time in the row pass: the pass alone also gets an
// AVX2 build, picked once at load time.
#define FRAMESIG_ROW_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define FRAMESIG_ROW_CLONES
#endif

FRAMESIG_ROW_CLONES void ByteRowTally(const uint8_t *a, const uint8_t *b, uint32_t width,
                                      uint8_t *seen, uint32_t *max, uint32_t *differ,
                                      uint64_t *squares) {
  RowTally<uint8_t>(a, b, width, seen, max, differ, squares);
}

FRAMESIG_ROW_CLONES void WordRowTally(const uint16_t *a, const uint16_t *b, uint32_t width,
                                      uint16_t *seen, uint32_t *max, uint32_t *differ,
                                      uint64_t *squares) {
  RowTally<uint16_t>(a, b, width, seen, max, differ, squares);
}

void RowTallyOf(const uint8_t *a, const uint8_t *b, uint32_t width, uint8_t *seen, uint32_t *max,
                uint32_t *differ, uint64_t *squares) {
  ByteRowTally(a, b, width, seen, max, differ, squares);
}

void RowTallyOf(const uint16_t *a, const uint16_t *b, uint32_t width, uint16_t *seen, uint32_t *max,
                uint32_t *differ, uint64_t *squares) {
  WordRowTally(a, b, width, seen, max, differ, squares);
}

// Rows [y0, y1) of one row of blocks, marking the differing blocks in marks;
// seenBytes is room for one row.
template <typename Sample>
void TallyStrip(const PlaneRegion &region, const uint8_t *a, const uint8_t *b, uint32_t y0,
                uint32_t y1, uint32_t block, std::vector<uint8_t> *seenBytes, uint8_t *marks,
                StripTally *tally) {
  const uint32_t width = region.width;
  seenBytes->assign(uint64_t{width} * sizeof(Sample), 0);
  Sample *seen = reinterpret_cast<Sample *>(seenBytes->data());
  bool any = false;
  for (uint32_t y = y0; y < y1; ++y) {
    uint32_t max = 0;
    uint32_t differ = 0;
    uint64_t squares = 0;
    RowTallyOf(RowOf<Sample>(a, region.stride, y), RowOf<Sample>(b, region.stride, y), width, seen,
               &max, &differ, &squares);
    if (differ == 0) {
      continue;
    }
    any = true;
    tally->maxDiff = std::max(tally->maxDiff, max);
    tally->differing += differ;
    tally->sumSquares += squares;
    tally->firstY = std::min(tally->firstY, y);
    tally->lastY = y;
  }
  if (!any) {
    return;
  }
  uint32_t first = UINT32_MAX;
  uint32_t last = 0;
  for (uint32_t x0 = 0, column = 0; x0 < width; x0 += block, ++column) {
    const uint32_t end = std::min(width, x0 + block);
    uint32_t spanSeen = 0;
    for (uint32_t x = x0; x < end; ++x) {
      spanSeen |= seen[x];
    }
    if (spanSeen == 0) {
      continue;
    }
    marks[column] = 1;
    if (first == UINT32_MAX) {
      for (first = x0; seen[first] == 0; ++first) {
      }
    }
    for (last = end - 1; seen[last] == 0; --last) {
    }
  }
  tally->firstX = std::min(tally->firstX, first);
  tally->lastX = std::max(tally->lastX, last);
}

// Whether rows [y0, y1) are equal: memcmp passes over an identical strip at
// memory speed and stops at the first difference of one that is not, so
// most strips of a frame that differs in one place stop here.
bool SameStrip(const PlaneRegion &region, const uint8_t *a, const uint8_t *b, uint32_t y0,
               uint32_t y1) {
  const uint64_t rowBytes = uint64_t{region.width} * region.sampleBytes;
  if (region.stride == rowBytes) {
    return memcmp(a + region.stride * y0, b + region.stride * y0, rowBytes * (y1 - y0)) == 0;
  }
  for (uint32_t y = y0; y < y1; ++y) {
    if (memcmp(a + region.stride * y, b + region.stride * y, rowBytes) != 0) {
      return false;
    }
  }
  return true;
}

bool FitsLibyuv(const PlaneRegion &region) {
  return region.stride <= INT_MAX && region.width <= INT_MAX && region.height <= INT_MAX;
}

template <typename Sample>
double WindowSsim(const PlaneRegion &region, const uint8_t *a, const uint8_t *b, uint32_t x0,
                  uint32_t y0, double c1, double c2) {
  double sumA = 0, sumB = 0, sumAA = 0, sumBB = 0, sumAB = 0;
  for (uint32_t y = y0; y < y0 + kSsimWindow; ++y) {
    const Sample *rowA = RowOf<Sample>(a, region.stride, y);
    const Sample *rowB = RowOf<Sample>(b, region.stride, y);
    for (uint32_t x = x0; x < x0 + kSsimWindow; ++x) {
      const double va = rowA[x];
      const double vb = rowB[x];
      sumA += va;
      sumB += vb;
      sumAA += va * va;
      sumBB += vb * vb;
      sumAB += va * vb;
    }
  }
  const double n = kSsimWindow * kSsimWindow;
  const double meanA = sumA / n, meanB = sumB / n;
  const double varA = sumAA / n - meanA * meanA;
  const double varB = sumBB / n - meanB * meanB;
  const double cov = sumAB / n - meanA * meanB;
  return (2 * meanA * meanB + c1) * (2 * cov + c2) /
         ((meanA * meanA + meanB * meanB + c1) * (varA + varB + c2));
}

// libyuv has SSIM for 8-bit planes only; two-byte samples take the same
// windows here, with the constants scaled to their peak.
double DeepSsim(const PlaneRegion &region, const uint8_t *a, const uint8_t *b) {
  const double c1 = (kSsimK1 * region.peak) * (kSsimK1 * region.peak);
  const double c2 = (kSsimK2 * region.peak) * (kSsimK2 * region.peak);
  double total = 0;
  uint64_t windows = 0;
  for (uint32_t y = 0; y + kSsimWindow < region.height; y += kSsimStep) {
    for (uint32_t x = 0; x + kSsimWindow < region.width; x += kSsimStep) {
      total += WindowSsim<Word>(region, a, b, x, y, c1, c2);
      ++windows;
    }
  }
  return total / static_cast<double>(windows);
}

double PlaneSsim(const PlaneRegion &region, const uint8_t *a, const uint8_t *b) {
  if (region.width <= kSsimWindow || region.height <= kSsimWindow) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  if (region.sampleBytes == 2) {
    return DeepSsim(region, a, b);
  }
  if (FitsLibyuv(region)) {
    const int stride = static_cast<int>(region.stride);
    return CompareLibraries().ssim(a, b, stride, static_cast<int>(region.width),
                                   static_cast<int>(region.height));
  }
  return std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

double PsnrOf(uint64_t sumSquares, uint64_t samples, uint32_t peak) {
  if (sumSquares == 0) {
    return std::numeric_limits<double>::infinity();
  }
  const double mse = static_cast<double>(sumSquares) / static_cast<double>(samples);
  return 10.0 * log10(static_cast<double>(peak) * peak / mse);
}

double PlaneDifference::Psnr() const {
  return PsnrOf(sumSquares, samples, peak);
}

PlaneDifference DiffPlane(const PlaneRegion &region, const uint8_t *a, const uint8_t *b,
                          const DiffSettings &settings) {
  PlaneDifference result;
  result.plane = region.name;
  result.peak = region.peak;
  result.samples = uint64_t{region.width} * region.height;
  result.block = settings.block;
  result.blockColumns = (region.width + settings.block - 1) / settings.block;
  result.blockRows = (region.height + settings.block - 1) / settings.block;
  const uint8_t *planeA = a + region.offset;
  const uint8_t *planeB = b + region.offset;
  const bool bytes = region.sampleBytes == 1;
  StripTally tally;
  std::vector<uint8_t> marks(result.blockColumns);
  std::vector<uint8_t> seen;
  for (uint32_t row = 0; row < result.blockRows; ++row) {
    const uint32_t y0 = row * settings.block;
    const uint32_t y1 = std::min(region.height, y0 + settings.block);
    if (SameStrip(region, planeA, planeB, y0, y1)) {
      continue;
    }
    std::fill(marks.begin(), marks.end(), 0);
    if (bytes) {
      TallyStrip<uint8_t>(region, planeA, planeB, y0, y1, settings.block, &seen, marks.data(),
                          &tally);
    } else {
      TallyStrip<Word>(region, planeA, planeB, y0, y1, settings.block, &seen, marks.data(), &tally);
    }
    for (uint32_t column = 0; column < result.blockColumns; ++column) {
      if (marks[column] != 0) {
        result.blocks.push_back(row * result.blockColumns + column);
      }
    }
  }
  result.sumSquares = tally.sumSquares;
  result.maxDiff = tally.maxDiff;
  result.differing = tally.differing;
  if (tally.differing != 0) {
    result.box = {tally.firstX, tally.firstY, tally.lastX - tally.firstX + 1,
                  tally.lastY - tally.firstY + 1};
  }
  if (settings.ssim) {
    result.hasSsim = true;
    result.ssim = PlaneSsim(region, planeA, planeB);
  }
  return result;
}

}  // namespace framesig::host
