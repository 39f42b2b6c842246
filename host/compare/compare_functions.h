// The few calls the comparison makes into libyuv, libxxhash and libspng, as
// a table, so that a program can take them linked in (the Python extension,
// the element, the tests) or from the module libframesig_compare.so once it
// compares (the command, whose checks would otherwise load the three
// libraries, and libyuv's libjpeg and liblog, at start-up for nothing).
// Which one a program gets is decided when it is linked: host/CMakeLists.txt.
#ifndef FRAMESIG_HOST_COMPARE_FUNCTIONS_H
#define FRAMESIG_HOST_COMPARE_FUNCTIONS_H

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace framesig::host {

// rows rows of rowBytes bytes each, stride bytes apart from first.
struct HashedRows {
  const uint8_t *first;
  uint64_t rowBytes;
  uint64_t stride;
  uint32_t rows;
};

struct CompareFunctions {
  // libyuv's SSIM of two 8-bit planes of one stride.
  double (*ssim)(const uint8_t *a, const uint8_t *b, int stride, int width, int height);
  // The 64-bit XXH3 hash of the rows of every part, in order.
  uint64_t (*hash)(const HashedRows *parts, size_t count);
  // 8-bit RGB pixels, width x height, as a PNG file's bytes; false with the
  // reason in *error.
  bool (*encodePng)(const uint8_t *rgb, size_t bytes, uint32_t width, uint32_t height,
                    std::string *png, std::string *error);
};

// The program's table, or null with the one-line reason in *error.
const CompareFunctions *CompareFunctionsOfProgram(std::string *error);

// Whether the program can compare; false with the reason in *error. Every
// front end asks before it compares: the functions below assume it can.
bool CompareAvailable(std::string *error);

// The program's table, where CompareAvailable said it has one.
const CompareFunctions &CompareLibraries();

}  // namespace framesig::host

// The table the module exports and a linked program calls directly.
extern "C" const framesig::host::CompareFunctions *FramesigCompareFunctions();

#endif  // FRAMESIG_HOST_COMPARE_FUNCTIONS_H
