// Per-frame cost of the sampled CRC, measured side by side in one run:
//
//   byte_at_a_time  the generic engine's table loop, three passes per frame
//   fast            VideoCRCCheckerCheckCRCofYUVframe with no file bound: the
//                   frame's CRC through the dispatched engine, as clients call it
//   gather_limit    a loop that reads exactly the same sampled bytes and only
//                   adds them up: what touching the samples costs at least
//   adler32, md5    ffmpeg's framecrc and framemd5 of the whole frame
//                   (libavutil), for comparison with full-frame checksums
//
// for NV12 (two-plane) and three-plane frames of 1920x1080, 3840x2160 and
// 7680x4320. After the runs a table of per-frame times and ratios follows.
//
//   build/default/bench/framesig_bench [--benchmark_repetitions=5 ...]
#include <stdint.h>
#include <stdio.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "crc/crc_frame.h"
#include "crc/crc_geometry.h"
#include "crc/engine/crc_dispatch.h"
#include "crc/engine/crc_engine.h"
#include "frame_cases.h"
#include "framesig.h"
#include "run_times.h"

#if defined(FRAMESIG_BENCH_AVUTIL)
extern "C" {
#include <libavutil/adler32.h>
#include <libavutil/md5.h>
}
#endif

namespace {

constexpr uint32_t kStep = framesig::kCrcSampleStep;

using framesig_bench::kLayouts;
using framesig_bench::kSizes;
using framesig_bench::Layout;
using framesig_bench::Size;

// One decoded 4:2:0 frame: luma, then half as many bytes of chroma.
struct Frame {
  std::vector<uint8_t> bytes;
  VideoCRCFrameInfo info;
  int32_t semiPlanar;
};

Frame MakeFrame(const Size &size, int32_t semiPlanar) {
  Frame frame;
  frame.info = VideoCRCFrameInfo{size.width,  size.height, size.width, size.height,
                                 size.height, size.width,  0,          0};
  frame.semiPlanar = semiPlanar;
  frame.bytes.resize(size_t{size.width} * size.height * 3 / 2);
  uint64_t state = 0x243F6A8885A308D3ull;
  for (uint8_t &b : frame.bytes) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    b = static_cast<uint8_t>(state >> 56);
  }
  return frame;
}

// The check's own Y, U and V passes for the frame.
framesig::FramePasses PlanPasses(const Frame &frame) {
  framesig::FramePasses passes{};
  if (framesig::PlanFramePasses(frame.info, frame.semiPlanar != 0, &passes) !=
      framesig::FramePlan::kAccepted) {
    fprintf(stderr, "the check refuses a %ux%u frame\n", frame.info.width, frame.info.height);
  }
  return passes;
}

uint32_t ChainPasses(framesig::CrcEngineFunction *engine, const VideoCRCCheckerHandle &handle,
                     const Frame &frame, const framesig::FramePasses &passes) {
  uint32_t crc = 0;
  for (const framesig::CrcPass &p : passes.pass) {
    crc = engine(handle.crcTable, crc, frame.bytes.data() + p.planeOffset, p.region);
  }
  return crc;
}

// Same bytes as the engine, same order, one load each, only added up.
uint32_t SumSamples(const uint8_t *plane, const framesig::CrcRegion &p) {
  const uint8_t *origin = plane + static_cast<uint32_t>(p.startRow * p.stride + p.startCol);
  uint32_t sum = 0;
  for (uint32_t row = 0; row < p.regionHeight; row += kStep) {
    const uint8_t *line = origin + static_cast<uint32_t>(row * p.stride);
    for (uint32_t col = 0; col < p.regionWidth; col += kStep) {
      sum += line[col * p.pixelStep];
    }
  }
  return sum;
}

VideoCRCCheckerHandle g_handle;

void ByteAtATime(benchmark::State &state, const Frame *frame) {
  const framesig::FramePasses passes = PlanPasses(*frame);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        ChainPasses(framesig::ComputePlaneCRCGeneric, g_handle, *frame, passes));
  }
}

// The public check with no file bound: the frame's CRC and nothing else.
void Fast(benchmark::State &state, const Frame *frame) {
  VideoCRCFrameInfo info = frame->info;
  int32_t match = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(VideoCRCCheckerCheckCRCofYUVframe(&g_handle, frame->bytes.data(),
                                                               &info, frame->semiPlanar, &match));
  }
}

void GatherLimit(benchmark::State &state, const Frame *frame) {
  const framesig::FramePasses passes = PlanPasses(*frame);
  for (auto _ : state) {
    uint32_t sum = 0;
    for (const framesig::CrcPass &p : passes.pass) {
      sum += SumSamples(frame->bytes.data() + p.planeOffset, p.region);
    }
    benchmark::DoNotOptimize(sum);
  }
}

#if defined(FRAMESIG_BENCH_AVUTIL)
void Adler32(benchmark::State &state, const Frame *frame) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(av_adler32_update(0, frame->bytes.data(), frame->bytes.size()));
  }
}

void Md5(benchmark::State &state, const Frame *frame) {
  constexpr size_t kMd5Bytes = 16;
  uint8_t digest[kMd5Bytes];
  for (auto _ : state) {
    av_md5_sum(digest, frame->bytes.data(), frame->bytes.size());
    benchmark::DoNotOptimize(digest);
  }
}
#endif

struct Variant {
  const char *name;
  void (*run)(benchmark::State &, const Frame *);
};
const Variant kVariants[] = {
    {"byte_at_a_time", ByteAtATime},
    {"fast", Fast},
    {"gather_limit", GatherLimit},
#if defined(FRAMESIG_BENCH_AVUTIL)
    {"adler32", Adler32},
    {"md5", Md5},
#endif
};

std::string FrameName(const Layout &layout, const Size &size) {
  return std::string(layout.name) + "/" + std::to_string(size.width) + "x" +
         std::to_string(size.height);
}

// Per-frame microseconds of the fastest run, or a negative value if the
// benchmark did not run.
double Micros(const framesig_bench::RunTimes &times, const std::string &name) {
  const double seconds = times.Fastest(name);
  return seconds < 0 ? -1.0 : seconds * 1e6;
}

void PrintCell(double value, const char *format) {
  if (value < 0) {
    printf(" %9s |", "n/a");
  } else {
    printf(format, value);
  }
}

void PrintSummary(const framesig_bench::RunTimes &reporter) {
  printf("\nPer frame, microseconds (fastest run); engine \"%s\"\n\n",
         framesig::SelectedCrcEngine()->name);
  printf(
      "| frame | byte-at-a-time | fast | gather limit | fast / gather | "
      "byte-at-a-time / fast | Adler-32 | MD5 |\n");
  printf("|---|---:|---:|---:|---:|---:|---:|---:|\n");
  for (const Layout &layout : kLayouts) {
    for (const Size &size : kSizes) {
      const std::string frame = FrameName(layout, size);
      const double byteLoop = Micros(reporter, frame + "/byte_at_a_time");
      const double fast = Micros(reporter, frame + "/fast");
      const double gather = Micros(reporter, frame + "/gather_limit");
      printf("| %s |", frame.c_str());
      PrintCell(byteLoop, " %9.1f |");
      PrintCell(fast, " %9.1f |");
      PrintCell(gather, " %9.1f |");
      PrintCell(fast > 0 && gather > 0 ? fast / gather : -1.0, " %9.2f |");
      PrintCell(fast > 0 && byteLoop > 0 ? byteLoop / fast : -1.0, " %9.2f |");
      PrintCell(Micros(reporter, frame + "/adler32"), " %9.1f |");
      PrintCell(Micros(reporter, frame + "/md5"), " %9.1f |");
      printf("\n");
    }
  }
}

}  // namespace

int main(int argc, char **argv) {
  // The check logs every frame's geometry at info level; measure the CRC only.
  VideoCRCCheckerSetLogMask(0);
  if (VideoCRCCheckerInit(&g_handle, 0, VIDEO_CRC_MODE_CRC) != VIDEO_CRC_OK) {
    fprintf(stderr, "VideoCRCCheckerInit failed\n");
    return 1;
  }

  std::vector<Frame> frames;
  frames.reserve(std::size(kLayouts) * std::size(kSizes));
  for (const Layout &layout : kLayouts) {
    for (const Size &size : kSizes) {
      frames.push_back(MakeFrame(size, layout.semiPlanar));
      const Frame &frame = frames.back();
      // The check's CRC is the byte-at-a-time chain over the same passes.
      uint32_t fast = 0;
      if (!framesig::ComputeFrameCrc(&g_handle, frame.bytes.data(), frame.info,
                                     frame.semiPlanar != 0, &fast) ||
          fast !=
              ChainPasses(framesig::ComputePlaneCRCGeneric, g_handle, frame, PlanPasses(frame))) {
        fprintf(stderr, "%s: fast and byte-at-a-time CRCs differ\n",
                FrameName(layout, size).c_str());
        return 1;
      }
      for (const Variant &variant : kVariants) {
        benchmark::RegisterBenchmark((FrameName(layout, size) + "/" + variant.name).c_str(),
                                     variant.run, &frame)
            ->Unit(benchmark::kMicrosecond);
      }
    }
  }

  return framesig_bench::RunAndPrint(argc, argv, PrintSummary);
}
