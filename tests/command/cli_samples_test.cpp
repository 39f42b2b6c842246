// The committed samples: the quick start's check passes, and the variant
// samples/make_variant.sh makes, with a dropped and a repeated frame, fails
// as the comparison rules say.
#include <gtest/gtest.h>

#include "cli_fixtures.h"
#include "cli_run.h"
#include "temp_dir.h"

namespace framesig_test {
namespace {

constexpr int kFrames = 24;

// samples/make_samples.sh: QCIF NV12, frame 9 dropped and frame 16 shown
// twice in the variant.
Layout SampleLayout() {
  Layout layout;
  layout.width = 176;
  layout.height = 144;
  return layout;
}

TEST(CliSamplesTest, ReferenceHoldsTheClipsCrcs) {
  const std::string clip = ReadFile(SamplesDir() + "clip_nv12.yuv");
  ASSERT_EQ(clip.size(), SampleLayout().FrameBytes() * kFrames);
  EXPECT_EQ(ReadFile(SamplesDir() + "clip_nv12.yuvs"), CrcLines(OracleCrcs(clip, SampleLayout())));
}

TEST(CliSamplesTest, QuickStartCheck) {
  FRAMESIG_REQUIRE_REPORT_PARSERS();
  TempDir dir;
  const JsonRun check = RunWithJson(
      dir, Join(Join({"check", "--ref", SamplesDir() + "clip_nv12.yuvs"}, SampleLayout().Args()),
                {SamplesDir() + "clip_nv12.yuv"}));
  EXPECT_EQ(check.run.status, 0) << check.run.err;
  EXPECT_EQ(check.verdicts, Repeat("match", kFrames));
}

TEST(CliSamplesTest, VariantWithADroppedAndARepeatedFrame) {
  FRAMESIG_REQUIRE_REPORT_PARSERS();
  const Layout layout = SampleLayout();
  const std::string clip = ReadFile(SamplesDir() + "clip_nv12.yuv");
  std::vector<int> order;
  for (int i = 0; i < kFrames; ++i) {
    if (i != 9) {
      order.push_back(i);
    }
    if (i == 16) {
      order.push_back(i);
    }
  }
  TempDir dir;
  const std::string variant = dir.File("clip_nv12_variant.yuv");
  const RunResult made = RunShell("bash '" + SamplesDir() + "make_variant.sh' '" + SamplesDir() +
                                  "clip_nv12.yuv' '" + variant + "'");
  ASSERT_EQ(made.status, 0) << made.err;
  ASSERT_TRUE(ReadFile(variant) == Reordered(clip, layout, order))
      << "the variant is not the clip with frame 9 dropped and frame 16 repeated";

  const std::vector<std::string> geometry = SampleLayout().Args();
  const std::string ref = SamplesDir() + "clip_nv12.yuvs";
  // Frame 9 shows what should be frame 10: found one entry ahead. That
  // look-ahead read the rest of the reference.
  const JsonRun check = RunWithJson(dir, Join(Join({"check", "--ref", ref}, geometry), {variant}));
  EXPECT_EQ(check.run.status, 1);
  EXPECT_EQ(check.verdicts,
            Join(Join(Repeat("match", 9), {"reorder"}), Repeat("reference ended", 14)));
  // Looked up anywhere, every frame of the variant is in the reference.
  const JsonRun search =
      RunWithJson(dir, Join(Join({"check", "--ref", ref, "--search"}, geometry), {variant}));
  EXPECT_EQ(search.run.status, 0);
  EXPECT_EQ(search.verdicts, Repeat("match", kFrames));
}

}  // namespace
}  // namespace framesig_test
