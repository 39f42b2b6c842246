// framesig compare's per-pair cost against the memory-traffic floor, side by
// side in one run:
//
//   floor   both frames read once with 32-byte loads, XOR-folded: nothing
//           can compare two frames without reading them
//   sparse  host::DiffFrame on a pair that differs in one 64x32 rectangle
//           (a localised fault: most strips stop at a memcmp)
//   dense   host::DiffFrame on a pair that differs in every sample (noise,
//           film grain: every strip is tallied)
//   hash    host::FrameHash of both frames, the alignment's key
//
// for NV12 and P010 frames of 1920x1080 and 3840x2160, cold: a ring of
// pairs several times the last-level cache, one pair after another, as two
// decodes of a stream come from memory. The table after the runs gives each
// case's median time over the floor's.
//
//   build/default/bench/framesig_compare_bench [--benchmark_repetitions=5 ...]
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "compare/frame_difference.h"
#include "frame/frame_format.h"
#include "run_times.h"

namespace {

using framesig::host::PlaneRegion;

// Well past the last-level cache of the machines this runs on.
constexpr size_t kRingBytes = size_t{768} << 20;

struct Size {
  const char *name;
  uint32_t width, height;
};
constexpr Size kSizes[] = {{"1080p", 1920, 1080}, {"4k", 3840, 2160}};
constexpr const char *kFormats[] = {"nv12", "p010"};
constexpr const char *kCases[] = {"floor", "sparse", "dense", "hash"};
// What Google Benchmark adds to the name of a benchmark timed in real time.
constexpr const char kRealTime[] = "/real_time";

struct Ring {
  std::vector<PlaneRegion> planes;
  size_t frameBytes = 0;
  size_t pairs = 0;
  std::vector<uint8_t> a, sparseB, denseB;
};

Ring MakeRing(const char *format, const Size &size) {
  const framesig::host::FrameFormat &f = *framesig::host::FindFrameFormat(format);
  const uint64_t stride = uint64_t{size.width} * f.sampleBytes;
  Ring ring;
  ring.planes = framesig::host::FramePlanes(f, size.width, size.height, stride, size.height);
  ring.frameBytes = framesig::host::FrameBytes(f, stride, size.height);
  ring.pairs = std::max<size_t>(2, kRingBytes / (3 * ring.frameBytes));
  std::mt19937_64 random(1);
  ring.a.resize(ring.frameBytes * ring.pairs);
  for (size_t i = 0; i < ring.a.size(); i += 8) {
    const uint64_t word = random() & 0x3FF03FF03FF03FFull;  // in range for both formats
    memcpy(&ring.a[i], &word, std::min<size_t>(8, ring.a.size() - i));
  }
  ring.sparseB = ring.a;
  ring.denseB = ring.a;
  for (size_t pair = 0; pair < ring.pairs; ++pair) {
    uint8_t *frame = &ring.sparseB[pair * ring.frameBytes];
    for (uint32_t y = 320; y < 352; ++y) {
      for (uint32_t x = 96 * f.sampleBytes; x < 160 * f.sampleBytes; ++x) {
        frame[stride * y + x] ^= 4;
      }
    }
  }
  for (uint8_t &byte : ring.denseB) {
    byte ^= 1;
  }
  return ring;
}

uint64_t FoldPortable(const uint8_t *p, size_t bytes) {
  uint64_t acc[4] = {};
  size_t i = 0;
  for (; i + 32 <= bytes; i += 32) {
    uint64_t lanes[4];
    memcpy(lanes, p + i, sizeof lanes);
    for (int k = 0; k < 4; ++k) {
      acc[k] ^= lanes[k];
    }
  }
  return acc[0] ^ acc[1] ^ acc[2] ^ acc[3];
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) uint64_t FoldAvx2(const uint8_t *p, size_t bytes) {
  __m256i a = _mm256_setzero_si256(), b = a, c = a, d = a;
  size_t i = 0;
  for (; i + 128 <= bytes; i += 128) {
    a = _mm256_xor_si256(a, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i)));
    b = _mm256_xor_si256(b, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i + 32)));
    c = _mm256_xor_si256(c, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i + 64)));
    d = _mm256_xor_si256(d, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i + 96)));
  }
  const __m256i all = _mm256_xor_si256(_mm256_xor_si256(a, b), _mm256_xor_si256(c, d));
  return static_cast<uint64_t>(_mm256_extract_epi64(all, 0) ^ _mm256_extract_epi64(all, 3));
}
#endif

uint64_t Fold(const uint8_t *p, size_t bytes) {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) {
    return FoldAvx2(p, bytes);
  }
#endif
  return FoldPortable(p, bytes);
}

void Run(benchmark::State &state, const Ring *ring, const char *kind) {
  const std::string name = kind;
  const framesig::host::DiffSettings settings;
  size_t pair = 0;
  for (auto _ : state) {
    const uint8_t *a = &ring->a[pair * ring->frameBytes];
    const uint8_t *sparse = &ring->sparseB[pair * ring->frameBytes];
    const uint8_t *dense = &ring->denseB[pair * ring->frameBytes];
    if (name == "floor") {
      benchmark::DoNotOptimize(Fold(a, ring->frameBytes) ^ Fold(dense, ring->frameBytes));
    } else if (name == "sparse") {
      benchmark::DoNotOptimize(framesig::host::DiffFrame(ring->planes, a, sparse, settings));
    } else if (name == "dense") {
      benchmark::DoNotOptimize(framesig::host::DiffFrame(ring->planes, a, dense, settings));
    } else {
      benchmark::DoNotOptimize(framesig::host::FrameHash(ring->planes, a) ^
                               framesig::host::FrameHash(ring->planes, dense));
    }
    pair = (pair + 1) % ring->pairs;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 2 * ring->frameBytes));
}

std::string CaseName(const char *format, const Size &size, const char *kind) {
  return std::string(kind) + "/" + format + "/" + size.name;
}

void PrintTable(const framesig_bench::RunTimes &times) {
  printf("\ncompare against the floor (median time / floor's median time):\n");
  printf("%-14s %8s %8s %8s\n", "frames", "sparse", "dense", "hash");
  for (const char *format : kFormats) {
    for (const Size &size : kSizes) {
      const double floor = times.Median(CaseName(format, size, "floor") + kRealTime);
      if (floor <= 0) {
        continue;
      }
      printf("%-14s", (std::string(format) + " " + size.name).c_str());
      for (const char *kind : {"sparse", "dense", "hash"}) {
        printf(" %7.2fx", times.Median(CaseName(format, size, kind) + kRealTime) / floor);
      }
      printf("\n");
    }
  }
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<std::unique_ptr<Ring>> rings;
  for (const char *format : kFormats) {
    for (const Size &size : kSizes) {
      rings.push_back(std::make_unique<Ring>(MakeRing(format, size)));
      for (const char *kind : kCases) {
        benchmark::RegisterBenchmark(CaseName(format, size, kind).c_str(), Run, rings.back().get(),
                                     kind)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
      }
    }
  }
  return framesig_bench::RunAndPrint(argc, argv, PrintTable);
}
