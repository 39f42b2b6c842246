// How close the sampled CRC comes to the memory limit, measured side by side
// in one run:
//
//   check  VideoCRCCheckerCheckCRCofYUVframe with no file bound, as clients
//          call it
//   floor  every byte of every sampled row of the frame (luma and chroma),
//          read once with 32-byte loads and XOR-folded: no engine can sign
//          the frame without at least reading those rows, since a 7-byte
//          step leaves no cache line of a sampled row untouched
//
// for NV12 and three-plane frames of 1920x1080, 3840x2160 and 7680x4320,
// warm (one frame again and again, in cache) and cold (a ring of frames
// several times the last-level cache, read in turn, as a frame a decoder has
// just written sits in DRAM). The table after the runs gives check / floor.
//
//   build/default/bench/framesig_limit_bench [--benchmark_repetitions=5 ...]
//
// On a busy machine, pin it to one core and interleave the runs:
//   taskset -c N ... --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "crc/crc_geometry.h"
#include "crc/engine/crc_region.h"
#include "framesig.h"
#include "run_times.h"

namespace {

constexpr uint32_t kStep = framesig::kCrcSampleStep;
// Well past any last-level cache this benchmark runs on.
constexpr size_t kColdRingBytes = size_t{1} << 30;
constexpr size_t kLoadBytes = 32;

struct Layout {
  const char *name;
  int32_t semiPlanar;
};
constexpr Layout kLayouts[] = {{"NV12", 1}, {"three-plane", 0}};

struct Size {
  uint32_t width;
  uint32_t height;
};
constexpr Size kSizes[] = {{1920, 1080}, {3840, 2160}, {7680, 4320}};

constexpr const char *kTemperatures[] = {"warm", "cold"};

// One contiguous run of bytes a sampled row covers.
struct Span {
  size_t offset;
  size_t bytes;
};

// The frames of one case: one for warm runs, a ring for cold ones, and the
// sampled rows' spans, which are the same in every frame.
struct Case {
  VideoCRCFrameInfo info;
  int32_t semiPlanar;
  std::vector<const uint8_t *> frames;
  std::vector<Span> spans;
};

VideoCRCCheckerHandle g_handle;

VideoCRCFrameInfo PackedInfo(const Size &size) {
  return VideoCRCFrameInfo{size.width,  size.height, size.width, size.height,
                           size.height, size.width,  0,          0};
}

// Every sampled row of every pass as a byte span, overlapping spans merged,
// so that rows the U and V passes share are read once.
std::vector<Span> SampledSpans(const framesig::FramePasses &passes) {
  std::vector<Span> spans;
  for (const framesig::CrcPass &pass : passes.pass) {
    const framesig::CrcRegion &p = pass.region;
    if (p.regionWidth == 0 || p.regionHeight == 0) {
      continue;
    }
    const size_t lastColumn = size_t{(p.regionWidth - 1) / kStep * kStep} * p.pixelStep;
    for (uint32_t row = 0; row < p.regionHeight; row += kStep) {
      const size_t offset = pass.planeOffset + size_t{p.startRow + row} * p.stride + p.startCol;
      spans.push_back(Span{offset, lastColumn + 1});
    }
  }
  std::sort(spans.begin(), spans.end(),
            [](const Span &a, const Span &b) { return a.offset < b.offset; });
  std::vector<Span> merged;
  for (const Span &span : spans) {
    if (!merged.empty() && span.offset <= merged.back().offset + merged.back().bytes) {
      Span &last = merged.back();
      last.bytes = std::max(last.bytes, span.offset + span.bytes - last.offset);
    } else {
      merged.push_back(span);
    }
  }
  return merged;
}

// Random bytes for every case: a cold ring is the frames laid end to end
// over all of it, a warm case uses its first frame. One arena serves every
// case, so that the runs can be interleaved without rebuilding rings.
const uint8_t *Arena() {
  static const std::unique_ptr<uint8_t[]> arena = [] {
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[kColdRingBytes]);
    uint64_t state = 0x243F6A8885A308D3ull;
    for (size_t i = 0; i < kColdRingBytes; i += sizeof state) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      memcpy(bytes.get() + i, &state, sizeof state);
    }
    return bytes;
  }();
  return arena.get();
}
static_assert(kColdRingBytes % sizeof(uint64_t) == 0, "the arena is filled a word at a time");

std::map<std::string, std::unique_ptr<Case>> g_cases;

Case &CaseFor(const Layout &layout, const Size &size, bool cold) {
  const std::string name =
      std::string(layout.name) + std::to_string(size.width) + (cold ? "cold" : "warm");
  std::unique_ptr<Case> &found = g_cases[name];
  if (found) {
    return *found;
  }
  std::unique_ptr<Case> c(new Case);
  c->info = PackedInfo(size);
  c->semiPlanar = layout.semiPlanar;
  const size_t frameBytes = size_t{size.width} * size.height * 3 / 2;
  const size_t count = cold ? kColdRingBytes / frameBytes : 1;
  for (size_t i = 0; i < count; ++i) {
    c->frames.push_back(Arena() + i * frameBytes);
  }
  framesig::FramePasses passes{};
  if (framesig::PlanFramePasses(c->info, layout.semiPlanar != 0, &passes) !=
      framesig::FramePlan::kAccepted) {
    fprintf(stderr, "the check refuses a %ux%u frame\n", size.width, size.height);
  }
  c->spans = SampledSpans(passes);
  found = std::move(c);
  return *found;
}

// The portable floor: four 64-bit lanes per 32-byte step.
uint64_t FoldSpansPortable(const uint8_t *frame, const std::vector<Span> &spans) {
  uint64_t acc[4] = {0, 0, 0, 0};
  uint64_t tail = 0;
  for (const Span &span : spans) {
    const uint8_t *p = frame + span.offset;
    size_t i = 0;
    for (; i + kLoadBytes <= span.bytes; i += kLoadBytes) {
      uint64_t lanes[4];
      memcpy(lanes, p + i, sizeof lanes);
      for (int k = 0; k < 4; ++k) {
        acc[k] ^= lanes[k];
      }
    }
    for (; i < span.bytes; ++i) {
      tail ^= p[i];
    }
  }
  return acc[0] ^ acc[1] ^ acc[2] ^ acc[3] ^ tail;
}

#if defined(__x86_64__)
// One 32-byte load per step where the CPU has AVX2.
__attribute__((target("avx2"))) uint64_t FoldSpansAvx2(const uint8_t *frame,
                                                       const std::vector<Span> &spans) {
  __m256i acc = _mm256_setzero_si256();
  uint64_t tail = 0;
  for (const Span &span : spans) {
    const uint8_t *p = frame + span.offset;
    size_t i = 0;
    for (; i + kLoadBytes <= span.bytes; i += kLoadBytes) {
      acc = _mm256_xor_si256(acc, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i)));
    }
    for (; i < span.bytes; ++i) {
      tail ^= p[i];
    }
  }
  alignas(32) uint64_t lanes[4];
  _mm256_store_si256(reinterpret_cast<__m256i *>(lanes), acc);
  return lanes[0] ^ lanes[1] ^ lanes[2] ^ lanes[3] ^ tail;
}
#endif

using FoldFunction = uint64_t (*)(const uint8_t *, const std::vector<Span> &);

FoldFunction ChooseFold() {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) {
    return FoldSpansAvx2;
  }
#endif
  return FoldSpansPortable;
}

const FoldFunction g_fold = ChooseFold();

struct Params {
  Layout layout;
  Size size;
  bool cold;
};

void Check(benchmark::State &state, Params params) {
  Case &c = CaseFor(params.layout, params.size, params.cold);
  VideoCRCFrameInfo info = c.info;
  int32_t match = 0;
  size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        VideoCRCCheckerCheckCRCofYUVframe(&g_handle, c.frames[next], &info, c.semiPlanar, &match));
    next = next + 1 == c.frames.size() ? 0 : next + 1;
  }
}

void Floor(benchmark::State &state, Params params) {
  Case &c = CaseFor(params.layout, params.size, params.cold);
  size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(g_fold(c.frames[next], c.spans));
    next = next + 1 == c.frames.size() ? 0 : next + 1;
  }
}

std::string CaseName(const Layout &layout, const Size &size, const char *temperature) {
  return std::string(layout.name) + "/" + std::to_string(size.width) + "x" +
         std::to_string(size.height) + "/" + temperature;
}

double MedianMicros(const framesig_bench::RunTimes &times, const std::string &name) {
  const double seconds = times.Median(name);
  return seconds < 0 ? -1.0 : seconds * 1e6;
}

void PrintTable(const framesig_bench::RunTimes &reporter) {
  printf("\nPer frame, microseconds (median of the runs); check / floor is the ratio to beat\n\n");
  printf("| frame | cache | check | floor | check / floor |\n|---|---|---:|---:|---:|\n");
  for (const Layout &layout : kLayouts) {
    for (const Size &size : kSizes) {
      for (const char *temperature : kTemperatures) {
        const std::string name = CaseName(layout, size, temperature);
        const double check = MedianMicros(reporter, name + "/check");
        const double floor = MedianMicros(reporter, name + "/floor");
        if (check < 0 && floor < 0) {
          continue;  // filtered out
        }
        printf("| %s/%ux%u | %s | %9.1f | %9.1f | %6.2f |\n", layout.name, size.width, size.height,
               temperature, check, floor, check > 0 && floor > 0 ? check / floor : -1.0);
      }
    }
  }
}

}  // namespace

int main(int argc, char **argv) {
  VideoCRCCheckerSetLogMask(0);
  if (VideoCRCCheckerInit(&g_handle, 0, VIDEO_CRC_MODE_CRC) != VIDEO_CRC_OK) {
    fprintf(stderr, "VideoCRCCheckerInit failed\n");
    return 1;
  }
  for (const Layout &layout : kLayouts) {
    for (const Size &size : kSizes) {
      for (const char *temperature : kTemperatures) {
        const Params params{layout, size, strcmp(temperature, "cold") == 0};
        const std::string name = CaseName(layout, size, temperature);
        benchmark::RegisterBenchmark((name + "/check").c_str(), Check, params)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((name + "/floor").c_str(), Floor, params)
            ->Unit(benchmark::kMicrosecond);
      }
    }
  }
  return framesig_bench::RunAndPrint(argc, argv, PrintTable);
}
