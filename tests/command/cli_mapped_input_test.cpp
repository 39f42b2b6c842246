// A regular input file is mapped, and the check reads only what it samples.
// Whatever happens to the file under a running check, the run ends with a
// clear error, never a crash nor a pass: the test holds the check still (its
// report waits on a full pipe) while it cuts the file short or makes it grow.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli_fixtures.h"
#include "cli_run.h"
#include "temp_dir.h"

namespace framesig_test {
namespace {

// Tiny frames, so that the check is far from the file's end while the
// unread report (a line per frame) holds it.
constexpr int kFrames = 20480;
// Frames of 16x16 nv12 are 384 bytes: a cut after this many lands on a page
// boundary, where the next read faults.
constexpr int kFramesLeft = 10240;

TEST(CliMappedInputTest, FileChangedUnderTheCheckIsAClearError) {
  FRAMESIG_REQUIRE_REPORT_PARSERS();
  Layout layout;
  layout.width = 16;
  layout.height = 16;
  const std::string frames = RandomFrames(layout, kFrames, 29);
  const struct {
    const char *what;
    bool cut;
    const char *message;
  } cases[] = {
      {"cut short", true, "was cut short during the run: frame 10240 is no longer in it"},
      {"grown", false, "changed its size during the run"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string input = dir.File("frames.yuv");
    const std::string ref = dir.File("frames.yuvs");
    WriteFile(input, frames);
    WriteFile(ref, CrcLines(OracleCrcs(frames, layout)));
    const std::string err = dir.File("err.txt");
    FILE *report =
        popen((FramesigCommand(Join({"check", "--ref", ref}, Join(layout.Args(), {input}))) +
               " 2>" + ShellQuote(err))
                  .c_str(),
              "r");
    ASSERT_NE(report, nullptr);
    char line[256];
    ASSERT_NE(fgets(line, sizeof line, report), nullptr);  // the check has mapped the file
    if (c.cut) {
      ASSERT_EQ(truncate(input.c_str(), static_cast<off_t>(kFramesLeft) * 384), 0);
    } else {
      FILE *grow = fopen(input.c_str(), "ab");
      ASSERT_NE(grow, nullptr);
      fwrite(frames.data(), 1, layout.FrameBytes(), grow);
      fclose(grow);
    }
    std::string out;
    while (fgets(line, sizeof line, report) != nullptr) {
      out += line;
    }
    const int status = pclose(report);
    ASSERT_TRUE(WIFEXITED(status)) << "the check died of a signal";
    EXPECT_EQ(WEXITSTATUS(status), kExitError);
    EXPECT_NE(ReadFile(err).find(c.message), std::string::npos) << ReadFile(err);
    EXPECT_EQ(out.find("result: PASS"), std::string::npos);
  }
}

}  // namespace
}  // namespace framesig_test
