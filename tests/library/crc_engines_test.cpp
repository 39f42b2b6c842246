// Every CRC engine against published values, the byte-at-a-time engine and
// the bitwise CRC oracle (crc_oracle.h), over chosen and thousands of
// generated regions, one at a time and three at a time as frames.
#include <stdint.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crc/engine/crc_combine.h"
#include "crc/engine/crc_dispatch.h"
#include "crc/engine/crc_engine.h"
#include "crc_oracle.h"
#include "framesig.h"
#include "guarded_memory.h"

namespace {

using framesig::CrcEngine;
using framesig_test::FillPattern;
using framesig_test::GuardedBuffer;
using framesig_test::PosixCrc;
using framesig_test::PosixStep;
using framesig_test::RegionOffsets;

constexpr uint32_t kStep = 7;

// One region as VideoCRCComputePlaneCRC takes it; plane is the offset of the
// plane's first byte in the test's buffer.
struct Region {
  uint32_t startValue;
  size_t plane;
  uint32_t stride;
  uint32_t pixelStep;
  uint32_t width;
  uint32_t height;
  uint32_t startRow;
  uint32_t startCol;
};

framesig::CrcRegion EngineRegion(const Region &r) {
  return {r.stride, r.pixelStep, r.width, r.height, r.startRow, r.startCol};
}

std::string Describe(const Region &r) {
  char text[160];
  snprintf(text, sizeof text,
           "start 0x%08X stride %u pixelStep %u region %ux%u at row %u col %u (plane +%zu)",
           r.startValue, r.stride, r.pixelStep, r.width, r.height, r.startRow, r.startCol, r.plane);
  return text;
}

// The oracle's bitwise register seeded with the start value, over the grid
// walked literally with 64-bit counters and each offset cut to 32 bits as
// the engine's contract says.

uint32_t OracleCrc(const uint8_t *buffer, const Region &r) {
  const uint8_t *origin =
      buffer + r.plane + static_cast<uint32_t>(uint64_t{r.startRow} * r.stride + r.startCol);
  uint32_t reg = r.startValue;
  for (uint64_t row = 0; row < r.height; row += kStep) {
    for (uint64_t col = 0; col < r.width; col += kStep) {
      reg = PosixStep(reg, origin[static_cast<uint32_t>(row * r.stride + col * r.pixelStep)]);
    }
  }
  return ~reg;
}

// The bytes between the first and the last sampled byte (offsets that do
// not wrap), counted from the plane's first byte.
uint64_t FirstSampleOffset(const Region &r) {
  return uint64_t{r.startRow} * r.stride + r.startCol;
}
uint64_t SpanEnd(const Region &r) {
  const uint64_t rows = (uint64_t{r.height} + kStep - 1) / kStep;
  const uint64_t cols = (uint64_t{r.width} + kStep - 1) / kStep;
  if (rows == 0 || cols == 0) {
    return FirstSampleOffset(r);
  }
  return FirstSampleOffset(r) + (rows - 1) * kStep * r.stride + (cols - 1) * kStep * r.pixelStep +
         1;
}

// A small deterministic generator, the same on every platform.
class SplitMix {
 public:
  explicit SplitMix(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform enough in [0, bound).
  uint32_t Below(uint32_t bound) { return static_cast<uint32_t>(Next() % bound); }
  uint32_t Between(uint32_t low, uint32_t high) { return low + Below(high - low + 1); }

 private:
  uint64_t state_;
};

constexpr uint64_t kSeed = 0x5A3D1E5C0FFEEull;
constexpr size_t kBufferBytes = size_t{6} << 20;

const std::vector<uint8_t> &RandomBuffer() {
  static const std::vector<uint8_t> buffer = [] {
    std::vector<uint8_t> bytes(kBufferBytes);
    SplitMix random(kSeed);
    for (uint8_t &b : bytes) {
      b = static_cast<uint8_t>(random.Next() >> 56);
    }
    return bytes;
  }();
  return buffer;
}

// Sizes in samples where the engines change gear: the 16-byte fold block,
// the 64-byte stripe, the 1 KiB gather chunk, and twice each.
constexpr uint32_t kGearSampleCounts[] = {16, 32, 64, 128, 512, 1024};

// 7k - 1, 7k or 7k + 1.
uint32_t SizeAroundMultipleOfSeven(SplitMix &random, uint32_t maxMultiple) {
  return random.Between(1, maxMultiple) * kStep + random.Between(0, 2) - 1;
}

// A width whose sampled count is near a gear count, or a height whose rows
// bring the whole region near one.
uint32_t SamplesToSize(uint32_t samples, SplitMix &random) {
  // Any size from 7 * (samples - 1) + 1 to 7 * samples samples `samples` times.
  return samples == 0 ? 0 : kStep * (samples - 1) + random.Between(1, kStep);
}

// A stride that holds the region's rows, and a random place in the buffer.
void PlaceRegion(Region &r, SplitMix &random) {
  const uint32_t rowSpan = r.width == 0 ? 1 : (r.width - 1) / kStep * kStep * r.pixelStep + 1;
  r.stride = rowSpan + random.Between(0, 37);
  r.startRow = random.Between(0, 20);
  r.startCol = random.Between(0, 30);
  r.plane = random.Below(64);
}

Region RandomRegion(SplitMix &random) {
  Region r{};
  switch (random.Below(3)) {
    case 0:
      r.startValue = 0;
      break;
    case 1:
      r.startValue = 0xFFFFFFFFu;
      break;
    default:
      r.startValue = static_cast<uint32_t>(random.Next());
      break;
  }
  r.pixelStep = random.Between(1, 2);
  switch (random.Below(4)) {
    case 0: {  // anything up to several hundred in both directions
      r.width = random.Between(0, 700);
      r.height = random.Between(0, 700);
      break;
    }
    case 1: {  // around multiples of 7
      r.width = SizeAroundMultipleOfSeven(random, 100);
      r.height = SizeAroundMultipleOfSeven(random, 60);
      break;
    }
    case 2: {  // one sampled row whose length is near a gear count
      const uint32_t gear = kGearSampleCounts[random.Below(std::size(kGearSampleCounts))];
      r.width = SamplesToSize(gear + random.Between(0, 4) - 2, random);
      r.height = random.Between(1, kStep);
      break;
    }
    default: {  // several rows that add up to near a gear count
      const uint32_t gear = kGearSampleCounts[random.Below(std::size(kGearSampleCounts))];
      const uint32_t rows = random.Between(2, 9);
      const uint32_t total = gear * random.Between(1, 3) + random.Between(0, 4) - 2;
      r.width = SamplesToSize(total / rows, random);
      r.height = SamplesToSize(rows, random);
      break;
    }
  }
  PlaceRegion(r, random);
  return r;
}

// A random region whose rows hold enough samples for every engine to fold
// them straight from its gather's registers.
Region WideRegion(SplitMix &random) {
  Region r = RandomRegion(random);
  r.width = SamplesToSize(random.Between(32, 300), random);
  r.height = SamplesToSize(random.Between(1, 30), random);
  PlaceRegion(r, random);
  return r;
}

std::vector<const CrcEngine *> AllEngines() {
  std::vector<const CrcEngine *> engines{&framesig::kGenericCrcEngine};
  const framesig::CrcEngineList arch = framesig::ArchCrcEngines();
  for (uint32_t i = 0; i < arch.count; ++i) {
    engines.push_back(&arch.engines[i]);
  }
  return engines;
}

class CrcEngineTest : public ::testing::TestWithParam<const CrcEngine *> {
 protected:
  void SetUp() override {
    if (!GetParam()->available()) {
      GTEST_SKIP() << "engine \"" << GetParam()->name
                   << "\": this CPU lacks the instructions it needs";
    }
    ASSERT_EQ(VideoCRCCheckerInit(&handle_, 0, VIDEO_CRC_MODE_CRC), VIDEO_CRC_OK);
  }

  uint32_t Engine(const uint8_t *buffer, const Region &r) const {
    return GetParam()->compute(handle_.crcTable, r.startValue, buffer + r.plane, EngineRegion(r));
  }
  uint32_t ByteLoop(const uint8_t *buffer, const Region &r) const {
    return framesig::ComputePlaneCRCGeneric(handle_.crcTable, r.startValue, buffer + r.plane,
                                            EngineRegion(r));
  }

  // The three regions as one frame; their start values are not used.
  uint32_t EngineFrame(const uint8_t *buffer, const Region (&passes)[3]) const {
    framesig::CrcPlaneRegion regions[3];
    for (int i = 0; i < 3; ++i) {
      regions[i] = {buffer + passes[i].plane, EngineRegion(passes[i])};
    }
    return GetParam()->computeFrame(handle_.crcTable, regions);
  }
  uint32_t ByteLoopFrame(const uint8_t *buffer, const Region (&passes)[3]) const {
    uint32_t crc = 0;
    for (Region r : passes) {
      r.startValue = crc;
      crc = ByteLoop(buffer, r);
    }
    return crc;
  }

  VideoCRCCheckerHandle handle_;
};

// The passes chained with the bitwise oracle, the first from 0.
uint32_t OracleFrame(const uint8_t *buffer, const Region (&passes)[3]) {
  uint32_t crc = 0;
  for (Region r : passes) {
    r.startValue = crc;
    crc = OracleCrc(buffer, r);
  }
  return crc;
}

std::string DescribeFrame(const Region (&passes)[3]) {
  return "Y " + Describe(passes[0]) + "\nU " + Describe(passes[1]) + "\nV " + Describe(passes[2]);
}

bool FitsIn(const std::vector<uint8_t> &buffer, const Region (&passes)[3]) {
  return std::all_of(std::begin(passes), std::end(passes),
                     [&](const Region &r) { return r.plane + SpanEnd(r) <= buffer.size(); });
}

TEST(CrcOracleTest, GivesThePublishedCheckValue) {
  const std::vector<uint8_t> digits = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(PosixCrc(0, digits), 0x765E7680u);
  EXPECT_EQ(PosixCrc(0, {0, 7, 56, 63}), 0xAC338620u);
}

TEST_P(CrcEngineTest, PublishedValues) {
  // The nine ASCII digits, seven bytes apart in one row.
  std::vector<uint8_t> digits(kStep * 9, 0xEE);
  for (int i = 0; i < 9; ++i) {
    digits[kStep * i] = static_cast<uint8_t>('1' + i);
  }
  const Region digitRow{0, 0, 1000, 1, kStep * 9, 1, 0, 0};
  EXPECT_EQ(OracleCrc(digits.data(), digitRow), 0x765E7680u);
  EXPECT_EQ(Engine(digits.data(), digitRow), 0x765E7680u);
  // One row of 57 bytes samples columns 0, 7, ..., 56: the nine digits.
  EXPECT_EQ(Engine(digits.data(), Region{0, 0, 57, 1, 57, 1, 0, 0}), 0x765E7680u);

  // 8 x 8 bytes r * 8 + c: samples 0, 7, 56, 63.
  uint8_t square[64];
  for (int i = 0; i < 64; ++i) {
    square[i] = static_cast<uint8_t>(i);
  }
  EXPECT_EQ(Engine(square, Region{0, 0, 8, 1, 8, 8, 0, 0}), 0xAC338620u);
  EXPECT_EQ(Engine(square + 1, Region{0, 0, 8, 1, 1, 1, 0, 0}), 0xFB3EE248u);
  EXPECT_EQ(Engine(square, Region{0, 0, 8, 1, 0, 8, 0, 0}), 0xFFFFFFFFu);
  EXPECT_EQ(Engine(square, Region{0xFFFFFFFFu, 0, 8, 1, 8, 0, 0, 0}), 0u);
}

TEST_P(CrcEngineTest, SingleBytesAndEmptyRegions) {
  const uint8_t zero = 0;
  const uint8_t one = 1;
  EXPECT_EQ(Engine(&zero, Region{0, 0, 1, 1, 1, 1, 0, 0}), 0xFFFFFFFFu);
  EXPECT_EQ(Engine(&one, Region{0, 0, 1, 1, 1, 1, 0, 0}), 0xFB3EE248u);
  // An empty region reads nothing and returns the start value complemented.
  EXPECT_EQ(Engine(nullptr, Region{0, 0, 0, 1, 0, 5, 0, 0}), 0xFFFFFFFFu);
  EXPECT_EQ(Engine(nullptr, Region{0xFFFFFFFFu, 0, 0, 1, 5, 0, 0, 0}), 0u);
}

TEST_P(CrcEngineTest, SamplesEverySeventhRowAndColumn) {
  // Region sizes 1 to 7 sample only index 0; 8 samples 0 and 7.
  struct SpanCase {
    uint32_t width;
    uint32_t height;
    std::vector<uint8_t> sampled;  // bytes of a plane whose byte r*16+c is r*16+c
  };
  const SpanCase cases[] = {
      {1, 1, {0}},
      {7, 7, {0}},
      {8, 1, {0, 7}},
      {1, 8, {0, 112}},
      {8, 8, {0, 7, 112, 119}},
      {15, 15, {0, 7, 14, 112, 119, 126, 224, 231, 238}},
  };
  uint8_t plane[16 * 16];
  for (int i = 0; i < 256; ++i) {
    plane[i] = static_cast<uint8_t>(i);
  }
  for (const SpanCase &c : cases) {
    EXPECT_EQ(Engine(plane, Region{0, 0, 16, 1, c.width, c.height, 0, 0}), PosixCrc(0, c.sampled))
        << c.width << "x" << c.height;
  }
}

TEST_P(CrcEngineTest, StartColumnCountsBytesNotSamples) {
  // pixelStep 2, startCol 6, width 3: only the byte 6 after each sampled row's start.
  std::vector<uint8_t> plane(20 * 9);
  FillPattern(plane.data(), plane.size(), 3);
  EXPECT_EQ(Engine(plane.data(), Region{0, 0, 20, 2, 3, 9, 0, 6}),
            PosixCrc(0, {plane[6], plane[7 * 20 + 6]}));
}

TEST_P(CrcEngineTest, ChainsFromTheStartValue) {
  const std::vector<uint8_t> bytes = {0x80, 0xFF, 0x00, 0x7F};
  EXPECT_EQ(Engine(bytes.data(), Region{0x12345678u, 0, 4, 1, 4, 1, 0, 0}),
            PosixCrc(0x12345678u, {0x80}));
}

TEST_P(CrcEngineTest, FrameSizedRegionsMatchTheOraclesSampledBytes) {
  // Bytes over the whole range 0 to 255, sampled by the oracle's own walk.
  const Region cases[] = {
      {0, 0, 1920, 1, 1920, 1080, 0, 0},
      {0xDEADBEEFu, 0, 1921, 2, 960, 540, 3, 1},
      {0xFFFFFFFFu, 0, 63, 1, 50, 50, 9, 13},
      {0x1u, 0, 29, 1, 29, 1, 0, 0},
  };
  for (const Region &r : cases) {
    std::vector<uint8_t> plane(static_cast<size_t>(r.stride) * (r.startRow + r.height));
    FillPattern(plane.data(), plane.size(), r.stride + r.width);
    std::vector<uint8_t> sampled;
    for (size_t offset :
         RegionOffsets(0, r.stride, r.pixelStep, r.width, r.height, r.startRow, r.startCol)) {
      sampled.push_back(plane[offset]);
    }
    EXPECT_EQ(Engine(plane.data(), r), PosixCrc(r.startValue, sampled)) << Describe(r);
  }
}

TEST_P(CrcEngineTest, RandomRegionsMatchTheByteLoopAndTheBitwiseCrc) {
  const std::vector<uint8_t> &buffer = RandomBuffer();
  SplitMix random(kSeed);
  int checked = 0;
  while (checked < 4000) {
    const Region r = RandomRegion(random);
    if (r.plane + SpanEnd(r) > buffer.size()) {
      continue;
    }
    ++checked;
    const uint32_t expected = OracleCrc(buffer.data(), r);
    ASSERT_EQ(ByteLoop(buffer.data(), r), expected) << Describe(r);
    ASSERT_EQ(Engine(buffer.data(), r), expected) << Describe(r);
  }
}

TEST_P(CrcEngineTest, LongRowsAndTallRegions) {
  // Rows longer than a gather chunk, in both pixel steps.
  const std::vector<uint8_t> &buffer = RandomBuffer();
  for (uint32_t pixelStep : {1u, 2u}) {
    for (uint32_t width : {3840u, 3841u, 7680u, 7686u, 7687u}) {
      for (uint32_t height : {1u, 8u, 50u, 71u}) {
        const uint32_t stride = width * pixelStep + 3;
        const Region r{0x12345678u, 5, stride, pixelStep, width, height, 1, 2};
        if (r.plane + SpanEnd(r) > buffer.size()) {
          continue;
        }
        ASSERT_EQ(Engine(buffer.data(), r), OracleCrc(buffer.data(), r)) << Describe(r);
      }
    }
    // Narrow and tall, down to one sample per row.
    for (uint32_t width : {1u, 8u, 100u}) {
      for (uint32_t height : {1081u, 4321u, 8641u}) {
        const Region r{0u, 1, width * pixelStep + 11, pixelStep, width, height, 3, 0};
        ASSERT_EQ(Engine(buffer.data(), r), OracleCrc(buffer.data(), r)) << Describe(r);
      }
    }
  }
}

// 7 * kInverseOf7 is 1 modulo 2^32: a stride or pixel step of k * kInverseOf7
// moves the 32-bit offsets by k bytes per sampled row or column.
constexpr uint32_t kInverseOf7 = 0xB6DB6DB7u;

TEST_P(CrcEngineTest, OffsetsWrapIn32Bits) {
  const uint32_t forward3 = 3u * kInverseOf7;
  const std::vector<uint8_t> &buffer = RandomBuffer();
  const Region cases[] = {
      {0, 0, forward3, 1, 700, 700, 0, 0},           // rows 3 bytes apart
      {0xFFFFFFFFu, 0, forward3, 2, 300, 50, 7, 1},  // start row 7 lands at byte 3 + 1
      {7, 0, 5000, forward3, 1000, 30, 0, 0},        // columns 3 bytes apart
  };
  for (const Region &r : cases) {
    const uint32_t expected = OracleCrc(buffer.data(), r);
    ASSERT_EQ(ByteLoop(buffer.data(), r), expected) << Describe(r);
    ASSERT_EQ(Engine(buffer.data(), r), expected) << Describe(r);
  }
}

TEST_P(CrcEngineTest, OffsetsThatWrapInsideARowAreFollowedExactly) {
  // Sampled row k starts 20 * k bytes below 2^32; its columns run up past
  // 2^32 and wrap to the plane's first bytes. Only the first and the last
  // few hundred bytes of a 4 GiB mapping are read.
  constexpr size_t kWrap = size_t{1} << 32;
  constexpr size_t kEdge = 4096;
  void *map = mmap(nullptr, kWrap + kEdge, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (map == MAP_FAILED) {
    GTEST_SKIP() << "cannot map 4 GiB of address space here";
  }
  uint8_t *plane = static_cast<uint8_t *>(map);
  const std::vector<uint8_t> &random = RandomBuffer();
  std::copy(random.begin(), random.begin() + kEdge, plane);
  std::copy(random.begin() + kEdge, random.begin() + 2 * kEdge, plane + kWrap - kEdge);
  const uint32_t back20 = (0u - 20u) * kInverseOf7;
  for (uint32_t pixelStep : {1u, 2u}) {
    const Region r{0x0BADF00Du, 0, back20, pixelStep, 7 * 40 / pixelStep, 7 * 30, 0, 0};
    const uint32_t expected = OracleCrc(plane, r);
    EXPECT_EQ(ByteLoop(plane, r), expected) << Describe(r);
    EXPECT_EQ(Engine(plane, r), expected) << Describe(r);
    // The same rows as the two components of an interleaved plane.
    Region next = r;
    next.plane = 1;
    const Region frame[3] = {Region{0, 0, 1, 1, 7 * 20, 1, 0, 0}, r, next};
    EXPECT_EQ(EngineFrame(plane, frame), OracleFrame(plane, frame)) << DescribeFrame(frame);
  }
  munmap(map, kWrap + kEdge);
}

TEST_P(CrcEngineTest, ReadsNoByteBeforeTheFirstOrAfterTheLastSample) {
  // The region's first sampled byte is the first readable byte, or its last
  // sampled byte the last one; a read beyond either ends the test process.
  struct Shape {
    uint32_t pixelStep, width, height, extraStride;
  };
  for (const Shape s :
       {Shape{1, 1920, 1080, 0}, Shape{2, 960, 540, 0}, Shape{1, 113, 29, 5},
        Shape{2, 7 * 64 + 1, 15, 1}, Shape{1, 7 * 16, 7, 0}, Shape{2, 7 * 32, 3, 0}}) {
    const uint32_t rowSpan = (s.width - 1) / kStep * kStep * s.pixelStep + 1;
    const Region shape{0xA5A5A5A5u, 0, rowSpan + s.extraStride, s.pixelStep, s.width, s.height,
                       0,           0};
    const size_t span = SpanEnd(shape);
    const std::vector<uint8_t> &random = RandomBuffer();
    for (GuardedBuffer::Edge edge : {GuardedBuffer::Edge::kStart, GuardedBuffer::Edge::kEnd}) {
      GuardedBuffer bytes(span, edge);
      std::copy(random.begin(), random.begin() + static_cast<long>(span), bytes.data());
      EXPECT_EQ(Engine(bytes.data(), shape), OracleCrc(bytes.data(), shape)) << Describe(shape);
    }
  }
}

TEST_P(CrcEngineTest, RowsOfEveryLengthReadOnlyTheirSampledBytes) {
  // Rows of 1 to 100 samples: each group size a gather uses, plus every
  // remainder, finish at the row's last sample, and rows folded one by one
  // join up whatever their length. The region's last sampled byte is the
  // buffer's last one (or its first the first one), alone, as a frame whose
  // three passes are the region, and with step 2 as a frame whose U and V
  // are the components of an interleaved plane ending there.
  constexpr uint32_t kRows = 3;
  const std::vector<uint8_t> &random = RandomBuffer();
  for (uint32_t columns = 1; columns <= 100; ++columns) {
    for (uint32_t pixelStep : {1u, 2u}) {
      const uint32_t width = (columns - 1) * kStep + 1;
      const uint32_t rowSpan = (columns - 1) * kStep * pixelStep + 1;
      const Region shape{0x1234567u, 0, rowSpan + pixelStep, pixelStep, width, kStep * kRows, 0, 0};
      Region second = shape;
      second.plane = 1;
      const Region frame[3] = {shape, shape, pixelStep == 2 ? second : shape};
      const size_t span = SpanEnd(shape) + (pixelStep == 2 ? 1 : 0);
      for (GuardedBuffer::Edge edge : {GuardedBuffer::Edge::kStart, GuardedBuffer::Edge::kEnd}) {
        GuardedBuffer bytes(span, edge);
        std::copy(random.begin(), random.begin() + static_cast<long>(span), bytes.data());
        ASSERT_EQ(Engine(bytes.data(), shape), OracleCrc(bytes.data(), shape)) << Describe(shape);
        ASSERT_EQ(EngineFrame(bytes.data(), frame), OracleFrame(bytes.data(), frame))
            << DescribeFrame(frame);
      }
    }
  }
}

TEST_P(CrcEngineTest, FramesMatchTheChainedPasses) {
  const uint32_t forward3 = 3u * kInverseOf7;
  const std::vector<uint8_t> &buffer = RandomBuffer();
  const uint32_t nv12Stride = 1926;
  const size_t nv12Chroma = size_t{nv12Stride} * 1080 + 40;
  const Region nv12U{0, nv12Chroma, nv12Stride, 2, 960, 540, 0, 0};
  Region nv12V = nv12U;
  nv12V.plane += 1;
  const Region luma{0, 3, nv12Stride, 1, 1920, 1080, 0, 0};
  const Region planarChroma{0, 3, nv12Stride / 2, 1, 958, 539, 1, 2};
  struct FrameCase {
    const char *name;
    Region pass[3];
  };
  const FrameCase cases[] = {
      {"interleaved chroma", {luma, nv12U, nv12V}},
      {"V repeats U", {luma, planarChroma, planarChroma}},
      {"U and V of different sizes",
       {luma, nv12U, Region{0, nv12Chroma + 7, nv12Stride, 1, 301, 77, 2, 5}}},
      {"V longer than U", {luma, Region{0, 9, 97, 1, 90, 20, 0, 0}, nv12U}},
      {"V one row of U", {luma, nv12U, Region{0, nv12Chroma + 1, nv12Stride, 2, 960, 1, 7, 0}}},
      {"V one byte after U, each every seventh byte",
       {luma, planarChroma, Region{0, 4, nv12Stride / 2, 1, 958, 539, 1, 2}}},
      {"short passes", {Region{0, 0, 50, 1, 50, 14, 0, 0}, Region{0, 1, 9, 2, 1, 1, 0, 0}, nv12V}},
      {"empty passes", {Region{0, 0, 10, 1, 0, 5, 0, 0}, nv12U, Region{0, 0, 10, 1, 5, 0, 0, 0}}},
      {"a pass too wide to walk",
       {luma, Region{0, 0, 10, 1, 0xFFFFFFFFu, 0, 0, 0}, Region{0, 0, 10, 1, 7, 7, 0, 0}}},
      {"offsets wrapping in 32 bits", {Region{0, 0, forward3, 1, 700, 700, 0, 0}, nv12U, nv12V}},
      {"interleaved chroma wrapping in 32 bits",
       {luma, Region{0, 0, forward3, 2, 700, 300, 0, 0},
        Region{0, 1, forward3, 2, 700, 300, 0, 0}}},
      {"interleaved chroma too short to walk",
       {luma, Region{0, 0, 20, 2, 15, 15, 0, 0}, Region{0, 1, 20, 2, 15, 15, 0, 0}}},
  };
  for (const FrameCase &c : cases) {
    const uint32_t expected = OracleFrame(buffer.data(), c.pass);
    EXPECT_EQ(ByteLoopFrame(buffer.data(), c.pass), expected) << c.name;
    EXPECT_EQ(EngineFrame(buffer.data(), c.pass), expected) << c.name << "\n"
                                                            << DescribeFrame(c.pass);
  }

  // Random passes, V often the U pass again or its interleaved neighbour;
  // every other frame with rows wide enough in all three passes for the
  // engines to fold the rows from the gather's registers.
  SplitMix random(kSeed + 2);
  int checked = 0;
  while (checked < 1000) {
    Region (*draw)(SplitMix &) = checked % 2 == 0 ? RandomRegion : WideRegion;
    Region passes[3] = {draw(random), draw(random), draw(random)};
    const uint32_t relation = random.Below(3);
    if (relation < 2) {
      passes[2] = passes[1];
      passes[2].plane += relation;
    }
    if (!FitsIn(buffer, passes)) {
      continue;
    }
    ++checked;
    ASSERT_EQ(EngineFrame(buffer.data(), passes), OracleFrame(buffer.data(), passes))
        << DescribeFrame(passes);
  }
}

TEST_P(CrcEngineTest, FramesJoinPassesOfEveryLength) {
  // Single-row passes from 0 to a few thousand samples, the three of
  // different lengths, so that every join sees every length; and U and V
  // as the two components of one interleaved row of every length.
  const std::vector<uint8_t> &buffer = RandomBuffer();
  constexpr uint32_t kLongest = 3072;
  for (uint32_t n = 0; n <= kLongest * 2; ++n) {
    const uint32_t y = n % (kLongest + 1);
    const uint32_t u = kLongest - y;
    const uint32_t v = (y * 5 + 1) % 1031;
    const Region interleaved{0, 30000 + n % 7, 1, 2, kStep * u, 1, 0, 0};
    Region second = Region{0, 80000 + n % 5, 1, 1, kStep * v, 1, 0, 0};
    if (n > kLongest) {
      second = interleaved;
      second.plane += 1;
    }
    const Region passes[3] = {Region{0, 0, 1, 1, kStep * y, 1, 0, 0}, interleaved, second};
    ASSERT_EQ(EngineFrame(buffer.data(), passes), ByteLoopFrame(buffer.data(), passes))
        << DescribeFrame(passes);
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, CrcEngineTest, ::testing::ValuesIn(AllEngines()),
                         [](const ::testing::TestParamInfo<const CrcEngine *> &engine) {
                           return std::string(engine.param->name);
                         });

struct BitwiseMultiplier {
  static uint32_t MultiplyMod(uint32_t a, uint32_t b) { return framesig::MultiplyModP(a, b); }
};

TEST(CrcCombineTest, ShiftingByNBytesIsPushingNZeroBytes) {
  for (const uint32_t start : {0x00000001u, 0x80000000u, 0xFFFFFFFFu, 0x9E3779B9u}) {
    uint32_t pushed = start;
    for (uint64_t bytes = 0; bytes <= 4096; ++bytes) {
      ASSERT_EQ(framesig::MultiplyModP(start, framesig::ByteShiftPower<BitwiseMultiplier>(bytes)),
                pushed)
          << "start 0x" << std::hex << start << std::dec << ", " << bytes << " bytes";
      pushed = PosixStep(pushed, 0);
    }
  }
}

TEST(CrcEngineDispatchTest, RunsAnEngineTheCpuHasAndAFastOneWhereItHasOne) {
  const CrcEngine *selected = framesig::SelectedCrcEngine();
  EXPECT_TRUE(selected->available()) << selected->name;
  const std::vector<const CrcEngine *> engines = AllEngines();
  const bool fastAvailable =
      std::any_of(engines.begin() + 1, engines.end(),
                  [](const CrcEngine *engine) { return engine->available(); });
  if (fastAvailable) {
    EXPECT_NE(selected, &framesig::kGenericCrcEngine)
        << "the CPU has a fast engine, but the byte-at-a-time loop runs";
  }

  VideoCRCCheckerHandle handle;
  ASSERT_EQ(VideoCRCCheckerInit(&handle, 0, VIDEO_CRC_MODE_CRC), VIDEO_CRC_OK);
  const std::vector<uint8_t> &buffer = RandomBuffer();
  SplitMix random(kSeed + 1);
  for (int i = 0; i < 200; ++i) {
    const Region r = RandomRegion(random);
    if (r.plane + SpanEnd(r) > buffer.size()) {
      continue;
    }
    ASSERT_EQ(VideoCRCComputePlaneCRC(&handle, r.startValue, buffer.data() + r.plane, r.stride,
                                      r.pixelStep, r.width, r.height, r.startRow, r.startCol),
              OracleCrc(buffer.data(), r))
        << Describe(r);
  }
}

}  // namespace
