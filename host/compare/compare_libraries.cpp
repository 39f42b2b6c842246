// The comparison's calls into libyuv, libxxhash and libspng: the module
// libframesig_compare.so, or linked into a program
// (compare/compare_functions.h).
#include <stdlib.h>

#include <memory>

#include <libyuv/compare.h>
#include <spng.h>
// The state on the stack, not from the heap.
#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>
#if defined(__x86_64__)
// libxxhash's own choice of SSE2, AVX2 or AVX-512 for this CPU.
#include <xxh_x86dispatch.h>
// Both variants give the same hash for the same bytes, so only the speed depends on the CPU.
#define FRAMESIG_XXH3_UPDATE XXH3_64bits_update_dispatch
#else
#define FRAMESIG_XXH3_UPDATE XXH3_64bits_update
#endif

#include "compare/compare_functions.h"

namespace {

using framesig::host::HashedRows;

constexpr uint8_t kBitDepth = 8;

// One stride serves both planes. The parameters are int, so the caller checks the range first, as
// PlaneSsim does with FitsLibyuv.
double Ssim(const uint8_t *a, const uint8_t *b, int stride, int width, int height) {
  return libyuv::CalcFrameSsim(a, stride, b, stride, width, height);
}

// Feeds the parts into one running state: the hash depends on their order and bytes, not on how
// the bytes are split between updates.
uint64_t Hash(const HashedRows *parts, size_t count) {
  XXH3_state_t state;
  XXH3_64bits_reset(&state);
  for (size_t i = 0; i < count; ++i) {
    const HashedRows &part = parts[i];
    // Rows without padding go in as one block: two 4-byte rows at stride 4 make one 8-byte update,
    // which hashes like two updates of 4.
    if (part.stride == part.rowBytes) {
      FRAMESIG_XXH3_UPDATE(&state, part.first, part.rowBytes * part.rows);
      continue;
    }
    const uint8_t *row = part.first;
    for (uint32_t y = 0; y < part.rows; ++y, row += part.stride) {
      FRAMESIG_XXH3_UPDATE(&state, row, part.rowBytes);
    }
  }
  return XXH3_64bits_digest(&state);
}

bool EncodePng(const uint8_t *rgb, size_t bytes, uint32_t width, uint32_t height, std::string *png,
               std::string *error) {
  std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(SPNG_CTX_ENCODER),
                                                          spng_ctx_free);
  if (!ctx) {
    *error = "cannot start the PNG encoder";
    return false;
  }
  // Must be set before encoding: libspng then collects the output in its own buffer, which
  // spng_get_png_buffer hands over below.
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr header = {};
  header.width = width;
  header.height = height;
  header.bit_depth = kBitDepth;
  header.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
  int status = spng_set_ihdr(ctx.get(), &header);
  if (status == 0) {
    status = spng_encode_image(ctx.get(), rgb, bytes, SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  }
  if (status != 0) {
    *error = std::string("cannot encode the PNG: ") + spng_strerror(status);
    return false;
  }
  size_t length = 0;
  void *encoded = spng_get_png_buffer(ctx.get(), &length, &status);
  if (encoded == nullptr) {
    *error = std::string("cannot encode the PNG: ") + spng_strerror(status);
    return false;
  }
  // The buffer belongs to this function by now, so it is copied and then released with free.
  png->assign(static_cast<const char *>(encoded), length);
  free(encoded);
  return true;
}

// Filled by position, so the order must match the fields of CompareFunctions.
constexpr framesig::host::CompareFunctions kLibraries = {Ssim, Hash, EncodePng};

}  // namespace

// C linkage keeps the name unmangled, as compare_module.cpp looks the table up by that string.
extern "C" __attribute__((visibility("default"))) const framesig::host::CompareFunctions *
FramesigCompareFunctions() {
  return &kLibraries;
}
