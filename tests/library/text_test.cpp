// Internal helpers: bounded copy and append, POSIX basename, bit depths.
#include <gtest/gtest.h>

#include "core/text.h"
#include "misr/misr_record.h"

namespace {

using framesig::PathBaseName;
using framesig::TextAppend;
using framesig::TextCopy;

// Both calls return the length the whole result would have had, so a result of at least sizeof
// buffer means the text was cut.
TEST(TextTest, CopyAndAppendTruncateAndReportTheFullLength) {
  char buffer[8];
  EXPECT_EQ(TextCopy(buffer, "abc", sizeof buffer), 3u);
  EXPECT_STREQ(buffer, "abc");
  // 3 characters held plus 5 appended give 8, one more than fits beside the NUL, so the h is
  // dropped.
  EXPECT_EQ(TextAppend(buffer, "defgh", sizeof buffer), 8u);
  EXPECT_STREQ(buffer, "abcdefg") << "seven characters and the NUL";
  EXPECT_EQ(TextCopy(buffer, "0123456789", sizeof buffer), 10u);
  EXPECT_STREQ(buffer, "0123456");
  // Appending nothing to a full buffer returns just the 7 characters held.
  EXPECT_EQ(TextAppend(buffer, "", sizeof buffer), 7u);
  EXPECT_EQ(TextCopy(buffer, "", sizeof buffer), 0u);
  EXPECT_STREQ(buffer, "");
}

// Trailing slashes are dropped before the last component is taken; a path of slashes alone gives
// "/", an empty one ".".
TEST(TextTest, BaseNameHasThePosixMeaning) {
  struct Case {
    const char *path;
    const char *base;
  };
  for (const Case c : {Case{"clip.yuvs", "clip.yuvs"}, Case{"streams/a/clip.misr", "clip.misr"},
                       Case{"streams/a/", "a"}, Case{"streams/a///", "a"}, Case{"/", "/"},
                       Case{"///", "/"}, Case{"", "."}, Case{"/clip", "clip"}}) {
    char out[300];
    PathBaseName(c.path, out, sizeof out);
    EXPECT_STREQ(out, c.base) << "path \"" << c.path << "\"";
  }
}

TEST(BitDepthTest, CodesAndBitsConvertBothWays) {
  struct Case {
    uint32_t in;
    uint32_t out;
  };
  // Codes 0 to 2 map to 8 to 10 bits; the other codes tried give 3.
  for (const Case c : {Case{0, 8}, Case{1, 9}, Case{2, 10}, Case{3, 3}, Case{7, 3}}) {
    EXPECT_EQ(VideoMISRCodeToBitDepth(c.in), c.out) << "code " << c.in;
  }
  for (const Case c : {Case{8, 0}, Case{9, 1}, Case{10, 2}, Case{3, 3}, Case{12, 3}, Case{0, 3}}) {
    EXPECT_EQ(VideoMISRBitDepthToCode(c.in), c.out) << "bits " << c.in;
  }
}

}  // namespace
