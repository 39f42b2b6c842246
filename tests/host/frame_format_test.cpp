// The one format table: every name a format goes by leads back to it, and
// FFmpeg, run for real, lays out each of its pixel formats in as many bytes
// as the table's layout says.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "frame/frame_format.h"
#include "frame/frame_layout.h"
#include "gtest/gtest.h"

namespace framesig_test {
namespace {

using framesig::host::FindFrameFormat;
using framesig::host::FormatName;
using framesig::host::FormatNaming;
using framesig::host::FrameFormat;
using framesig::host::kFrameFormats;

constexpr FormatNaming kNamings[] = {FormatNaming::kFramesig, FormatNaming::kFfmpeg,
                                     FormatNaming::kGstreamer};

TEST(HostFrameFormat, EveryNameResolvesToItsFormatAndBack) {
  for (const FrameFormat &format : kFrameFormats) {
    for (FormatNaming naming : kNamings) {
      const std::string name = FormatName(format, naming);
      SCOPED_TRACE(std::string(format.name) + " as '" + name + "'");
      if (name.empty()) {
        continue;  // FFmpeg has no yv12
      }
      const FrameFormat *found = FindFrameFormat(name, naming);
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found, &format);
      EXPECT_EQ(FormatName(*found, naming), name);
    }
  }
  EXPECT_EQ(FindFrameFormat("", FormatNaming::kFfmpeg), nullptr);
  EXPECT_EQ(FindFrameFormat("yuy2"), nullptr);
  EXPECT_EQ(FindFrameFormat("NV12"), nullptr);  // GStreamer's name is not framesig's
}

// The bytes of one frame ffmpeg writes as rawvideo in pixFmt, scaled to
// width x height; -1 where ffmpeg fails.
long FfmpegFrameBytes(const char *pixFmt, uint64_t width, uint64_t height) {
  const std::string command =
      "ffmpeg -v error -nostdin -f lavfi -i color=black:s=64x48 -vf scale=" +
      std::to_string(width) + ":" + std::to_string(height) + ",format=" + pixFmt +
      " -frames:v 1 -f rawvideo - 2>/dev/null";
  FILE *pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return -1;
  }
  long bytes = 0;
  char chunk[4096];
  size_t got = 0;
  while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) {
    bytes += static_cast<long>(got);
  }
  return pclose(pipe) == 0 ? bytes : -1;
}

TEST(HostFrameFormat, PackedFramesSpanWhatFfmpegWrites) {
  if (system("command -v ffmpeg >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "ffmpeg is not installed: install Debian's ffmpeg (.ci/run does) to compare "
                    "the formats with its pixel formats";
  }
  const struct { uint64_t width, height; } kSizes[] = {{64, 48}, {63, 47}, {3, 5}, {1, 1}};
  for (const FrameFormat &format : kFrameFormats) {
    if (*format.pixFmt == '\0') {
      continue;
    }
    for (const auto &size : kSizes) {
      SCOPED_TRACE(std::string(format.name) + " " + std::to_string(size.width) + "x" +
                   std::to_string(size.height));
      const long ffmpeg = FfmpegFrameBytes(format.pixFmt, size.width, size.height);
      ASSERT_GT(ffmpeg, 0) << "ffmpeg does not write " << format.pixFmt;
      framesig::host::LayoutRequest packed =
          framesig::host::PackedLayout(format, size.width, size.height);
      packed.forLibrary = false;  // the table's layout, whichever kind signs it
      framesig::host::FrameLayout layout;
      const framesig::host::LayoutFault fault = framesig::host::ResolveLayout(packed, &layout);
      if (fault == framesig::host::LayoutFault::kNone) {
        EXPECT_EQ(layout.frameBytes, static_cast<uint64_t>(ffmpeg));
      } else {
        // Refused only where rows of one stride cannot hold ffmpeg's frame
        // (p010 of an odd width: its chroma rows are longer than its luma rows).
        EXPECT_EQ(fault, framesig::host::LayoutFault::kStrideSplitsSamples);
        EXPECT_NE(framesig::host::FrameBytes(format, packed.stride, packed.planeHeight),
                  static_cast<uint64_t>(ffmpeg));
      }
    }
  }
}

}  // namespace
}  // namespace framesig_test
