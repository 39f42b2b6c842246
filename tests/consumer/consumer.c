/* A client of an installed libframesig, built the way a user's project builds
 * it: prints the version it was compiled with after one call into the
 * library, so that a missing header, symbol or run-time path fails here. */
#include <framesig.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

/* The version macros are usable by the preprocessor. */
#if !defined(FRAMESIG_VERSION_MAJOR) || FRAMESIG_VERSION_MAJOR < 1
#error "framesig.h has no FRAMESIG_VERSION_MAJOR"
#endif

enum { kSide = 16, kFrameBytes = kSide * kSide * 3 / 2 };

int main(void) {
  char numbers[48];
  snprintf(numbers, sizeof numbers, "%d.%d.%d", FRAMESIG_VERSION_MAJOR, FRAMESIG_VERSION_MINOR,
           FRAMESIG_VERSION_PATCH);
  if (strcmp(numbers, FRAMESIG_VERSION_STRING) != 0) {
    fprintf(stderr, "FRAMESIG_VERSION_STRING %s is not %s\n", FRAMESIG_VERSION_STRING, numbers);
    return 1;
  }

  /* A checker with no reference bound signs the frame and compares nothing. */
  static uint8_t frame[kFrameBytes];
  VideoCRCCheckerHandle handle;
  if (VideoCRCCheckerInit(&handle, 0, VIDEO_CRC_MODE_CRC) != VIDEO_CRC_OK) {
    fprintf(stderr, "VideoCRCCheckerInit failed\n");
    return 1;
  }
  VideoCRCFrameInfo info = {kSide, kSide, kSide, kSide, kSide, kSide, 0, 0};
  int32_t match = 0;
  int32_t status = handle.ops.checkFrame(&handle, frame, &info, 1, &match);
  handle.ops.destroy(&handle);
  if (status != VIDEO_CRC_OK) {
    fprintf(stderr, "checkFrame returned %d\n", (int)status);
    return 1;
  }
  printf("framesig %s\n", FRAMESIG_VERSION_STRING);
  return 0;
}
