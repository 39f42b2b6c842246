// How close the sampled CRC comes to the memory limit, measured side by side
// in one run:
//
//   check  VideoCRCCheckerCheckCRCofYUVframe with no file bound, as clients
//          call it
//   floor  every byte of every sampled row of the frame (luma and chroma),
//          read with 32-byte loads and XOR-folded, the last load of a row
//          ending at its last byte: no engine can sign the frame without
//          at least reading those rows, since a 7-byte step leaves no
//          cache line of a sampled row untouched
//
// for NV12 and three-plane frames of 1920x1080, 3840x2160 and 7680x4320,
// warm (one frame again and again, in cache) and cold (a ring of frames
// several times the last-level cache, read in turn, as a frame a decoder has
// just written sits in DRAM). The two are timed in turn, call by call, and
// the table after the runs gives the median of the pairs' check / floor.
//
//   build/default/bench/framesig_limit_bench [--engine NAME] [--benchmark_repetitions=5 ...]
//
// On x86-64 it also prints the carry-less multiplier's throughput on the
// core before and after the runs (see CarrylessProductNs).
//
// --engine NAME (vpclmul, avx2, pclmul; pmull, crc32 on arm64; generic) times
// that engine's frame function in place of the check, so that the engines a
// CPU can run are measured side by side with the floor on it, whichever the
// dispatch would choose.
//
// On a busy machine, pin it to one core and interleave the runs:
//   taskset -c N ... --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "crc/crc_geometry.h"
#include "crc/engine/crc_dispatch.h"
#include "crc/engine/crc_region.h"
#include "frame_cases.h"
#include "framesig.h"
#include "run_times.h"

namespace {

constexpr uint32_t kStep = framesig::kCrcSampleStep;
// Well past any last-level cache this benchmark runs on.
constexpr size_t kColdRingBytes = size_t{1} << 30;
constexpr size_t kLoadBytes = 32;

using framesig_bench::kLayouts;
using framesig_bench::kSizes;
using framesig_bench::Layout;
using framesig_bench::Size;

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
  framesig::FramePasses passes;
};

// The engine --engine names, or null: the check as clients call it.
const framesig::CrcEngine *g_engine = nullptr;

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
  c->passes = passes;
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
    if (i < span.bytes && span.bytes >= kLoadBytes) {
      uint64_t lanes[4];
      memcpy(lanes, p + span.bytes - kLoadBytes, sizeof lanes);
      for (int k = 0; k < 4; ++k) {
        acc[k] ^= lanes[k];
      }
      i = span.bytes;
    }
    for (; i < span.bytes; ++i) {
      tail ^= p[i];
    }
  }
  return acc[0] ^ acc[1] ^ acc[2] ^ acc[3] ^ tail;
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) inline __m256i Load32(const uint8_t *p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}

// 32-byte loads where the CPU has AVX2, four to an iteration into four
// registers, so that no chain of XORs holds the loads back.
__attribute__((target("avx2"))) uint64_t FoldSpansAvx2(const uint8_t *frame,
                                                       const std::vector<Span> &spans) {
  __m256i a = _mm256_setzero_si256();
  __m256i b = a;
  __m256i c = a;
  __m256i d = a;
  uint64_t tail = 0;
  for (const Span &span : spans) {
    const uint8_t *p = frame + span.offset;
    size_t i = 0;
    for (; i + 4 * kLoadBytes <= span.bytes; i += 4 * kLoadBytes) {
      a = _mm256_xor_si256(a, Load32(p + i));
      b = _mm256_xor_si256(b, Load32(p + i + kLoadBytes));
      c = _mm256_xor_si256(c, Load32(p + i + 2 * kLoadBytes));
      d = _mm256_xor_si256(d, Load32(p + i + 3 * kLoadBytes));
    }
    for (; i + kLoadBytes <= span.bytes; i += kLoadBytes) {
      a = _mm256_xor_si256(a, Load32(p + i));
    }
    if (i < span.bytes && span.bytes >= kLoadBytes) {
      // One load ending at the span's last byte, not a byte loop.
      b = _mm256_xor_si256(b, Load32(p + span.bytes - kLoadBytes));
      i = span.bytes;
    }
    for (; i < span.bytes; ++i) {
      tail ^= p[i];
    }
  }
  alignas(32) uint64_t lanes[4];
  _mm256_store_si256(reinterpret_cast<__m256i *>(lanes),
                     _mm256_xor_si256(_mm256_xor_si256(a, b), _mm256_xor_si256(c, d)));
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

#if defined(__x86_64__)
// The carry-less multiplier's throughput on this core, in nanoseconds a
// product: the engines are bound by it where the floor is not, and on a
// shared machine a busy neighbour on the core's other hyperthread can double
// it while the floor stays, so the table says what the core gave.
constexpr int kProbeChains = 12;
constexpr long kProbeRounds = 2000000;

__attribute__((target("pclmul"))) double CarrylessProductNs() {
  __m128i chains[kProbeChains];
  for (int i = 0; i < kProbeChains; ++i) {
    chains[i] = _mm_set_epi64x(i + 1, 3 * i + 5);
  }
  const __m128i by = _mm_set_epi64x(0x1DB710641, 0x154442BD4);
  const auto start = std::chrono::steady_clock::now();
  for (long round = 0; round < kProbeRounds; ++round) {
    for (__m128i &chain : chains) {
      chain = _mm_clmulepi64_si128(chain, by, 0x00);
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  __m128i all = chains[0];
  for (int i = 1; i < kProbeChains; ++i) {
    all = _mm_xor_si128(all, chains[i]);
  }
  benchmark::DoNotOptimize(all);
  return seconds * 1e9 / (double(kProbeRounds) * kProbeChains);
}

void PrintCarrylessProbe(const char *when) {
  if (__builtin_cpu_supports("pclmul")) {
    printf("PCLMULQDQ on this core %s: %.2f ns a product\n", when, CarrylessProductNs());
  }
}
#else
void PrintCarrylessProbe(const char *) {}
#endif

struct Params {
  Layout layout;
  Size size;
  bool cold;
};

// The check and the floor in turn, each timed on its own: a neighbour's
// load, a frequency change or an eviction from the shared L3 then falls on
// both of a pair alike, and each pair gives one ratio. Warm, both read the
// same frame, in alternating order, and each timed call follows untimed
// ones of its own kind, so that each finds the caches as it leaves them when
// it runs again and again, not as the other one does (after a single one,
// the floor still runs about 15% slower than on its own). Cold, each reads the
// next frame of the ring, which neither has touched since it last went
// round.
constexpr uint32_t kWarmUpCalls = 3;

struct PairTimes {
  std::vector<double> check;  // seconds
  std::vector<double> floor;
};

std::map<std::string, PairTimes> g_times;

using Clock = std::chrono::steady_clock;

template <typename Work>
double SecondsOf(Work work) {
  const Clock::time_point start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void CheckAgainstFloor(benchmark::State &state, Params params, const std::string &name) {
  Case &c = CaseFor(params.layout, params.size, params.cold);
  PairTimes &times = g_times[name];
  VideoCRCFrameInfo info = c.info;
  int32_t match = 0;
  size_t next = 0;
  bool checkFirst = false;
  const auto nextFrame = [&c, &next, &params]() {
    const uint8_t *frame = c.frames[next];
    if (params.cold) {
      next = next + 1 == c.frames.size() ? 0 : next + 1;
    }
    return frame;
  };
  const auto timed = [&params](std::vector<double> &into, const auto &work) {
    for (uint32_t i = 0; !params.cold && i < kWarmUpCalls; ++i) {
      work();
    }
    into.push_back(SecondsOf(work));
  };
  const auto check = [&]() {
    const uint8_t *frame = nextFrame();
    if (g_engine != nullptr) {
      framesig::CrcPlaneRegion passes[framesig::kCrcFramePasses];
      for (uint32_t p = 0; p < framesig::kCrcFramePasses; ++p) {
        passes[p] = {frame + c.passes.pass[p].planeOffset, c.passes.pass[p].region};
      }
      timed(times.check,
            [&] { benchmark::DoNotOptimize(g_engine->computeFrame(g_handle.crcTable, passes)); });
      return;
    }
    timed(times.check, [&] {
      benchmark::DoNotOptimize(
          VideoCRCCheckerCheckCRCofYUVframe(&g_handle, frame, &info, c.semiPlanar, &match));
    });
  };
  const auto floor = [&]() {
    const uint8_t *frame = nextFrame();
    timed(times.floor, [&] { benchmark::DoNotOptimize(g_fold(frame, c.spans)); });
  };
  for (auto _ : state) {
    if (checkFirst) {
      check();
      floor();
    } else {
      floor();
      check();
    }
    checkFirst = !checkFirst;
  }
}

std::string CaseName(const Layout &layout, const Size &size, const char *temperature) {
  return std::string(layout.name) + "/" + std::to_string(size.width) + "x" +
         std::to_string(size.height) + "/" + temperature;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void PrintTable(const framesig_bench::RunTimes &) {
  PrintCarrylessProbe("after the runs");
  printf(
      "\nPer frame, microseconds (medians over every timed pair of calls); check / floor\n"
      "is the median of the pairs' ratios, the ratio to beat\n\n");
  printf(
      "| frame | cache | pairs | check | floor | check / floor |\n|---|---|---:|---:|---:|---:|\n");
  for (const Layout &layout : kLayouts) {
    for (const Size &size : kSizes) {
      for (const char *temperature : kTemperatures) {
        const std::string name = CaseName(layout, size, temperature);
        const auto found = g_times.find(name);
        if (found == g_times.end()) {
          continue;  // filtered out
        }
        const PairTimes &times = found->second;
        std::vector<double> ratios;
        for (size_t i = 0; i < times.check.size() && i < times.floor.size(); ++i) {
          ratios.push_back(times.check[i] / times.floor[i]);
        }
        printf("| %s/%ux%u | %s | %zu | %9.1f | %9.1f | %6.2f |\n", layout.name, size.width,
               size.height, temperature, ratios.size(), Median(times.check) * 1e6,
               Median(times.floor) * 1e6, Median(ratios));
      }
    }
  }
}

}  // namespace

// Takes --engine NAME out of the arguments; false for an engine this CPU
// cannot run or that the build does not have.
bool ChooseEngine(int *argc, char **argv) {
  for (int i = 1; i + 1 < *argc; ++i) {
    if (strcmp(argv[i], "--engine") != 0) {
      continue;
    }
    const char *name = argv[i + 1];
    const framesig::CrcEngineList arch = framesig::ArchCrcEngines();
    for (uint32_t e = 0; e < arch.count; ++e) {
      if (strcmp(arch.engines[e].name, name) == 0) {
        g_engine = &arch.engines[e];
      }
    }
    if (strcmp(name, framesig::kGenericCrcEngine.name) == 0) {
      g_engine = &framesig::kGenericCrcEngine;
    }
    if (g_engine == nullptr || !g_engine->available()) {
      fprintf(stderr, "engine %s is not one this build has and this CPU runs\n", name);
      return false;
    }
    for (int j = i; j + 2 <= *argc; ++j) {
      argv[j] = argv[j + 2];
    }
    *argc -= 2;
    printf("engine %s\n", name);
    return true;
  }
  return true;
}

int main(int argc, char **argv) {
  if (!ChooseEngine(&argc, argv)) {
    return 2;
  }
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
        benchmark::RegisterBenchmark(name.c_str(), CheckAgainstFloor, params, name)
            ->Unit(benchmark::kMicrosecond);
      }
    }
  }
  PrintCarrylessProbe("before the runs");
  return framesig_bench::RunAndPrint(argc, argv, PrintTable);
}
