// A recording by the element replaces its reference only when it completed:
// a pipeline that fails before its first frame, or ends with none, leaves a
// good reference byte for byte. And a reference being recorded is locked:
// a second recorder of it, in the same pipeline or another process, fails
// at once naming it, and the first goes on.
#include <gtest/gtest.h>

#include "cli_process.h"
#include "crc_oracle.h"
#include "sink_fixtures.h"

namespace framesig_test {
namespace {

constexpr const char kGolden[] = "0A0B0C0D\n";
constexpr const char kRawCaps[] = "rawvideoparse width=64 height=48 format=nv12 framerate=30/1";
constexpr size_t kFrameBytes = 64 * 48 * 3 / 2;

// Nothing of a recording that did not complete is left beside the reference.
void ExpectUntouched(const std::string &ref) {
  EXPECT_EQ(ReadFile(ref), kGolden);
  EXPECT_FALSE(FileExists(ref + ".partial"));
  EXPECT_FALSE(FileExists(ref + ".lock"));
}

struct UnfinishedCase {
  const char *name;
  const char *source;      // "@" stands for the test's directory
  const char *properties;  // besides mode and reference
  bool fails;              // the pipeline ends with an error
  const char *message;     // in its output, after the reference's path; empty: none asked
  // Run in this process rather than by gst-launch-1.0: gst-launch-1.0 1.22
  // quits its main loop from the bus's sync handler, so an error posted
  // while the pipeline prerolls, before the loop runs, is lost and it hangs.
  bool inProcess;
};

void PrintTo(const UnfinishedCase &c, std::ostream *out) {
  *out << c.name;
}

class SinkUnfinishedRecording : public ::testing::TestWithParam<UnfinishedCase> {};

TEST_P(SinkUnfinishedRecording, LeavesTheReferenceAsItWas) {
  FRAMESIG_REQUIRE_ELEMENTS("videotestsrc", "rawvideoparse");
  const UnfinishedCase &c = GetParam();
  TempDir dir;
  const std::string ref = dir.File("ref.yuvs");
  WriteFile(ref, kGolden);
  std::string source = c.source;
  for (size_t at = source.find('@'); at != std::string::npos; at = source.find('@')) {
    source.replace(at, 1, dir.path());
  }
  PipelineRun run;
  if (c.inProcess) {
    run = RunInProcess(source + " ! " +
                       Sink("mode=record reference=\"" + ref + "\" " + c.properties));
    for (const std::string &error : run.errors) {
      run.output += error + "\n";
    }
    EXPECT_EQ(!run.errors.empty(), c.fails) << run.output;
  } else {
    run =
        Launch(source + " ! " +
               Sink(std::string("mode=record reference=") + ShellQuote(ref) + " " + c.properties));
    EXPECT_EQ(run.status != 0, c.fails) << run.output;
  }
  if (*c.message != '\0') {
    EXPECT_NE(run.output.find(ref + c.message), std::string::npos) << run.output;
  }
  ExpectUntouched(ref);
}

INSTANTIATE_TEST_SUITE_P(
    , SinkUnfinishedRecording,
    ::testing::Values(UnfinishedCase{"MissingSource",
                                     "filesrc location=@absent.yuv ! rawvideoparse", "", true, "",
                                     false},
                      UnfinishedCase{"EndOfStreamWithNoBuffer",
                                     "videotestsrc num-buffers=0 ! video/x-raw,width=64,height=48",
                                     "", false, " is unchanged", false},
                      UnfinishedCase{"EndOfStreamWithNoBufferFailOnError",
                                     "videotestsrc num-buffers=0 ! video/x-raw,width=64,height=48",
                                     "fail-on-error=true", true, " is unchanged", true}),
    CaseName());

// Both sinks of a tee record one reference: the second cannot take it, the
// pipeline stops, and the reference stays as it was.
TEST(SinkRecordingLock, TwoSinksOfOnePipelineOnOneReference) {
  FRAMESIG_REQUIRE_ELEMENTS("videotestsrc", "tee", "queue");
  TempDir dir;
  const std::string ref = dir.File("ref.yuvs");
  WriteFile(ref, kGolden);
  const std::string sink = "framesigsink mode=record reference=" + ShellQuote(ref);
  const PipelineRun run = Launch(
      "videotestsrc num-buffers=30 ! video/x-raw,width=64,height=48 ! tee name=t ! queue ! " +
      sink + " t. ! queue ! videoflip method=rotate-180 ! " + sink);
  EXPECT_NE(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("cannot record " + ref + ": another recording of it is under way"),
            std::string::npos)
      << run.output;
  ExpectUntouched(ref);
}

// A second gst-launch-1.0 recording the reference that a first is recording
// from a pipe fails at once; the first then records every frame it is fed.
TEST(SinkRecordingLock, SecondProcessOnTheSameReference) {
  FRAMESIG_REQUIRE_ELEMENTS("videotestsrc", "fdsrc", "rawvideoparse");
  TempDir dir;
  const std::string ref = dir.File("ref.yuvs");
  WriteFile(ref, kGolden);
  std::string frames(kFrameBytes * 6, '\0');
  FillPattern(reinterpret_cast<uint8_t *>(&frames[0]), frames.size(), 24);
  const std::string raw = dir.File("frames.yuv");
  WriteFile(raw, frames);

  CliProcess first(CliProcess::Shell{"exec gst-launch-1.0 fdsrc fd=0 ! " + std::string(kRawCaps) +
                                     " ! " + Sink("mode=record reference=" + ShellQuote(ref))});
  const size_t half = kFrameBytes * 3;
  ASSERT_TRUE(first.Write(frames.substr(0, half)));
  ASSERT_TRUE(WaitForLines(ref + ".partial", 1));
  const PipelineRun second =
      Launch("videotestsrc num-buffers=5 ! video/x-raw,width=64,height=48 ! " +
             Sink("mode=record reference=" + ShellQuote(ref)));
  EXPECT_NE(second.status, 0) << second.output;
  EXPECT_NE(second.output.find("cannot record " + ref + ": another recording of it is under way"),
            std::string::npos)
      << second.output;
  ASSERT_TRUE(first.Write(frames.substr(half)));
  const RunResult run = first.Wait();
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const std::string commandRef = dir.File("command.yuvs");
  const RunResult command =
      RunFramesig({"record", "-o", commandRef, "--size", "64x48", "--format", "nv12", raw});
  ASSERT_EQ(command.status, kExitPassed) << command.err;
  EXPECT_EQ(ReadFile(ref), ReadFile(commandRef));
  EXPECT_FALSE(FileExists(ref + ".partial"));
  EXPECT_FALSE(FileExists(ref + ".lock"));
}

}  // namespace
}  // namespace framesig_test
