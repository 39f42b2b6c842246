// The MD5 kind's cost per frame against OpenSSL's MD5 of the same bytes in
// one buffer, side by side in one run:
//
//   openssl  EVP MD5 (libcrypto) over the frame's packed bytes, one buffer
//   kind     host::FrameMd5 over the frame as a decoder hands it over:
//            packed, or padded (a stride 256 bytes longer and 16 more rows
//            per plane), hashed row by row where rows are not contiguous
//
// for NV12 frames of 1920x1080 and 3840x2160. The table after the runs
// gives the kind's median time over OpenSSL's; the kind adds nothing but
// its row walk, so the ratio stays near 1.
//
//   build/default/bench/framesig_md5_bench [--benchmark_repetitions=5 ...]
#include <stdint.h>
#include <stdio.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include "checker/frame_md5.h"
#include "frame/frame_layout.h"
#include "frame/signed_planes.h"
#include "run_times.h"

namespace {

constexpr uint64_t kStridePadding = 256;
constexpr uint64_t kRowPadding = 16;
// What Google Benchmark adds to the name of a benchmark timed in real time.
constexpr const char kRealTime[] = "/real_time";

struct Size {
  const char *name;
  uint32_t width, height;
};
constexpr Size kSizes[] = {{"1080p", 1920, 1080}, {"4k", 3840, 2160}};
constexpr const char *kLayouts[] = {"packed", "padded"};

struct Frame {
  framesig::host::SignedPlanes planes;
  std::vector<uint8_t> bytes;   // as laid out
  std::vector<uint8_t> packed;  // the same picture's packed bytes
};

std::unique_ptr<Frame> MakeFrame(const Size &size, bool padded) {
  const framesig::host::FrameFormat &format =
      framesig::host::FrameFormatOf(framesig::host::PixelFormat::kNv12);
  framesig::host::LayoutRequest request =
      framesig::host::PackedLayout(format, size.width, size.height);
  if (padded) {
    request.stride += kStridePadding;
    request.planeHeight += kRowPadding;
  }
  auto frame = std::make_unique<Frame>();
  frame->planes = framesig::host::CroppedPlanes(request);
  frame->bytes.resize(framesig::host::FrameBytes(format, request.stride, request.planeHeight));
  std::mt19937_64 random(1);
  for (uint8_t &byte : frame->bytes) {
    byte = static_cast<uint8_t>(random());
  }
  for (int p = 0; p < frame->planes.count; ++p) {
    const framesig::host::PlaneRows &plane = frame->planes.planes[p];
    for (uint64_t r = 0; r < plane.rows; ++r) {
      const uint8_t *row = &frame->bytes[plane.first + r * plane.stride];
      frame->packed.insert(frame->packed.end(), row, row + plane.rowBytes);
    }
  }
  return frame;
}

std::string CaseName(const Size &size, const char *layout, const char *kind) {
  return std::string(kind) + "/" + size.name + "/" + layout;
}

void OpenSsl(benchmark::State &state, const Frame *frame) {
  EVP_MD *md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
  EVP_MD_CTX *context = EVP_MD_CTX_new();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  for (auto _ : state) {
    EVP_DigestInit_ex(context, md5, nullptr);
    EVP_DigestUpdate(context, frame->packed.data(), frame->packed.size());
    EVP_DigestFinal_ex(context, digest, &length);
    benchmark::DoNotOptimize(digest[0]);
  }
  EVP_MD_CTX_free(context);
  EVP_MD_free(md5);
}

void Kind(benchmark::State &state, const Frame *frame) {
  framesig::host::Md5Hasher hasher;
  framesig::host::Md5Digest digest = {};
  for (auto _ : state) {
    framesig::host::FrameMd5(frame->bytes.data(), frame->planes, &hasher, &digest);
    benchmark::DoNotOptimize(digest[0]);
  }
}

void PrintTable(const framesig_bench::RunTimes &times) {
  printf("\nthe MD5 kind's median time per frame over OpenSSL's MD5 of the packed bytes\n");
  printf("%-8s %8s %8s\n", "size", "packed", "padded");
  for (const Size &size : kSizes) {
    printf("%-8s", size.name);
    for (const char *layout : kLayouts) {
      const double openssl = times.Median(CaseName(size, layout, "openssl") + kRealTime);
      const double kind = times.Median(CaseName(size, layout, "kind") + kRealTime);
      printf(" %7.3fx", openssl > 0 && kind > 0 ? kind / openssl : -1.0);
    }
    printf("\n");
  }
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<std::unique_ptr<Frame>> frames;
  for (const Size &size : kSizes) {
    for (const char *layout : kLayouts) {
      frames.push_back(MakeFrame(size, std::string(layout) == "padded"));
      benchmark::RegisterBenchmark(CaseName(size, layout, "openssl").c_str(), OpenSsl,
                                   frames.back().get())
          ->UseRealTime();
      benchmark::RegisterBenchmark(CaseName(size, layout, "kind").c_str(), Kind,
                                   frames.back().get())
          ->UseRealTime();
    }
  }
  return framesig_bench::RunAndPrint(argc, argv, PrintTable);
}
