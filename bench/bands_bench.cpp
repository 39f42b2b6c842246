// The cost of band signatures (record --bands, and a check against a golden
// with REF.bands) against a plain check, side by side in one run:
//
//   check  the library's sampled CRC of the frame, through a checker bound
//          to an empty reference (what a check costs the library per frame)
//   bands  the same, plus every band of 64 luma rows (32 chroma rows) of
//          each plane signed by host::BandSigner
//
// for NV12 frames of 1920x1080 and 3840x2160 from memory (a ring of frames
// past the last-level cache). The table after the runs gives bands / check.
//
//   build/default/bench/framesig_bands_bench [--benchmark_repetitions=5 ...]
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "compare/band_signature.h"
#include "frame/frame_format.h"
#include "framesig.h"
#include "run_times.h"

namespace {

constexpr size_t kRingBytes = size_t{512} << 20;
constexpr uint32_t kBandRows = 64;

struct Size {
  const char *name;
  uint32_t width, height;
};
constexpr Size kSizes[] = {{"1080p", 1920, 1080}, {"4k", 3840, 2160}};
constexpr char kRealTime[] = "/real_time";

struct Ring {
  Size size;
  std::vector<framesig::host::PlaneRegion> planes;
  std::vector<framesig::host::Band> bands;
  size_t frameBytes = 0;
  size_t frames = 0;
  std::vector<uint8_t> data;
};

Ring MakeRing(const Size &size) {
  const framesig::host::FrameFormat &nv12 = *framesig::host::FindFrameFormat("nv12");
  Ring ring;
  ring.size = size;
  ring.planes = framesig::host::FramePlanes(nv12, size.width, size.height, size.width, size.height);
  ring.bands = framesig::host::FrameBands(ring.planes, kBandRows);
  ring.frameBytes = framesig::host::FrameBytes(nv12, size.width, size.height);
  ring.frames = std::max<size_t>(2, kRingBytes / ring.frameBytes);
  ring.data.resize(ring.frameBytes * ring.frames);
  std::mt19937 random(1);
  for (uint8_t &byte : ring.data) {
    byte = static_cast<uint8_t>(random());
  }
  return ring;
}

// A checker bound to an empty reference: it computes each frame's CRC and
// keeps it, as a check does before it compares.
class FrameCrc {
 public:
  FrameCrc() {
    VideoCRCCheckerInit(&handle_, 0, VIDEO_CRC_MODE_CRC);
    memcpy(handle_.fileName, "null", sizeof "null");
    handle_.ops.setCheckMode(&handle_, VIDEO_CRC_CHECK_SEARCH);
    handle_.ops.configure(&handle_, "/dev/");
  }
  ~FrameCrc() { handle_.ops.destroy(&handle_); }
  uint32_t Sign(const uint8_t *frame, const Size &size) {
    VideoCRCFrameInfo info = {size.width,  size.height, size.width, size.height,
                              size.height, size.width,  0,          0};
    int32_t match = 0;
    handle_.ops.checkFrame(&handle_, frame, &info, 1, &match);
    return handle_.ops.getPrev(&handle_);
  }

 private:
  VideoCRCCheckerHandle handle_ = {};
};

void Run(benchmark::State &state, const Ring *ring, bool bands) {
  FrameCrc crc;
  framesig::host::BandSigner signer;
  std::vector<uint32_t> signatures;
  std::string error;
  size_t frame = 0;
  for (auto _ : state) {
    const uint8_t *data = &ring->data[frame * ring->frameBytes];
    benchmark::DoNotOptimize(crc.Sign(data, ring->size));
    if (bands) {
      signer.Sign(ring->planes, ring->bands, data, &signatures, &error);
      benchmark::DoNotOptimize(signatures.data());
    }
    frame = (frame + 1) % ring->frames;
  }
}

std::string Name(const Size &size, const char *kind) {
  return std::string(kind) + "/nv12/" + size.name;
}

void PrintTable(const framesig_bench::RunTimes &times) {
  printf("\nband signatures against a plain check (median time / check's median time):\n");
  for (const Size &size : kSizes) {
    const double check = times.Median(Name(size, "check") + kRealTime);
    const double bands = times.Median(Name(size, "bands") + kRealTime);
    if (check > 0 && bands > 0) {
      printf("nv12 %-6s %6.2fx\n", size.name, bands / check);
    }
  }
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<std::unique_ptr<Ring>> rings;
  for (const Size &size : kSizes) {
    rings.push_back(std::make_unique<Ring>(MakeRing(size)));
    for (const char *kind : {"check", "bands"}) {
      benchmark::RegisterBenchmark(Name(size, kind).c_str(), Run, rings.back().get(),
                                   std::string(kind) == "bands")
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
  }
  return framesig_bench::RunAndPrint(argc, argv, PrintTable);
}
