// A recording call whose lines cannot reach the file fails: status, match
// flag and an error message naming the stream and the system's reason.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framesig.h"
#include "log_capture.h"
#include "stream_fixtures.h"
#include "temp_dir.h"

namespace {

using framesig_test::Checker;
using framesig_test::kError;
using framesig_test::Line;
using framesig_test::LogLines;
using framesig_test::LogTest;
using framesig_test::MakeFrame;
using framesig_test::MakePayload;
using framesig_test::Nv12Frame;
using framesig_test::ReadFile;
using framesig_test::SplitLines;
using framesig_test::TempDir;
using framesig_test::WriteFile;

// How the output is made unwritable once Configure has bound it.
enum class Sink {
  kDevFull,           // the output is /dev/full: every write fails with ENOSPC
  kReadOnlyStream,    // the bound stream is replaced by one opened "r"
  kClosedDescriptor,  // the stream's descriptor is closed under it
};

struct WriteFailureCase {
  const char *name;
  uint32_t kind;
  Sink sink;
  const char *reason;       // strerror text in the write error
  const char *closeReason;  // strerror text of the failing close, or null
};

void PrintTo(const WriteFailureCase &c, std::ostream *os) {
  *os << c.name;
}

class WriteFailureTest : public LogTest, public ::testing::WithParamInterface<WriteFailureCase> {
 protected:
  // Records one frame of the handle's kind; returns the status.
  int32_t RecordOne(Checker &checker, uint32_t index, int32_t *match) {
    if (GetParam().kind == VIDEO_CRC_MODE_CRC) {
      Nv12Frame frame = MakeFrame(1, index);
      return checker.Check(frame, match);
    }
    VideoMISRPayload payload = MakePayload(1, index);
    return checker.Check(payload, match);
  }

  TempDir dir_;
};

TEST_P(WriteFailureTest, RecordingFailsWithTheReasonAndDestroyReportsTheClose) {
  const WriteFailureCase &c = GetParam();
  const bool crc = c.kind == VIDEO_CRC_MODE_CRC;
  // The message names fileName as the client wrote it, not the path.
  const std::string fileName = c.sink == Sink::kDevFull ? "streams/full"
                               : crc                    ? "streams/clip.yuvs"
                                                        : "streams/clip.misr";
  const std::string outputDir = c.sink == Sink::kDevFull ? "/dev/" : dir_.path();
  {
    Checker checker(1, c.kind);
    ASSERT_EQ(checker.ConfigureOutput(outputDir, fileName), VIDEO_CRC_OK);
    VideoCRCCheckerHandle &handle = checker.handle();
    ASSERT_NE(handle.file, nullptr);
    const std::string path = outputDir + fileName.substr(fileName.rfind('/') + 1);
    if (c.sink == Sink::kReadOnlyStream) {
      fclose(handle.file);
      handle.file = fopen(path.c_str(), "r");
      ASSERT_NE(handle.file, nullptr);
    } else if (c.sink == Sink::kClosedDescriptor) {
      // Nothing is opened until Destroy, so the number is not reused.
      ASSERT_EQ(close(fileno(handle.file)), 0);
    }
    framesig_test::ClearLog();

    const auto writeError =
        Line(kError, "Unable to write CRC file " + fileName + " (" + c.reason + ")");
    for (uint32_t index = 0; index < 2; ++index) {
      SCOPED_TRACE("frame " + std::to_string(index));
      int32_t match = -1;
      EXPECT_EQ(RecordOne(checker, index, &match), VIDEO_CRC_ERR_BAD_PARAM);
      EXPECT_EQ(match, 0);
      const auto lines = LogLines();
      // Once a frame is lost every later one fails as well.
      EXPECT_NE(std::find(lines.begin(), lines.end(), writeError), lines.end())
          << ::testing::PrintToString(lines);
      framesig_test::ClearLog();
    }
  }
  // The checker's destructor ran Destroy. The C library drops the lines a
  // failed write could not deliver, so only a closed descriptor makes the
  // close itself fail.
  std::vector<framesig_test::LogLine> closeLog;
  if (c.closeReason != nullptr) {
    closeLog.push_back(
        Line(kError, "Unable to close CRC file " + fileName + " (" + c.closeReason + ")"));
  }
  EXPECT_EQ(LogLines(), closeLog);
}

INSTANTIATE_TEST_SUITE_P(
    Sinks, WriteFailureTest,
    ::testing::Values(WriteFailureCase{"CrcDevFull", VIDEO_CRC_MODE_CRC, Sink::kDevFull,
                                       "No space left on device", nullptr},
                      WriteFailureCase{"MisrDevFull", VIDEO_CRC_MODE_MISR, Sink::kDevFull,
                                       "No space left on device", nullptr},
                      WriteFailureCase{"CrcReadOnly", VIDEO_CRC_MODE_CRC, Sink::kReadOnlyStream,
                                       "Bad file descriptor", nullptr},
                      WriteFailureCase{"MisrReadOnly", VIDEO_CRC_MODE_MISR, Sink::kReadOnlyStream,
                                       "Bad file descriptor", nullptr},
                      WriteFailureCase{"CrcClosed", VIDEO_CRC_MODE_CRC, Sink::kClosedDescriptor,
                                       "Bad file descriptor", "Bad file descriptor"},
                      WriteFailureCase{"MisrClosed", VIDEO_CRC_MODE_MISR, Sink::kClosedDescriptor,
                                       "Bad file descriptor", "Bad file descriptor"}),
    [](const ::testing::TestParamInfo<WriteFailureCase> &param) { return param.param.name; });

// The disc fills after two frames: the frames recorded before stay in the
// file and check back clean; the third is reported lost.
class DiscFillsTest : public LogTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(DiscFillsTest, FramesRecordedBeforeStayWhole) {
  const uint32_t kind = GetParam();
  const bool crc = kind == VIDEO_CRC_MODE_CRC;
  const std::string fileName = crc ? "clip.yuvs" : "clip.misr";
  TempDir dir;
  Nv12Frame frames[3] = {MakeFrame(2, 0), MakeFrame(2, 1), MakeFrame(2, 2)};
  VideoMISRPayload payloads[3] = {MakePayload(2, 0), MakePayload(2, 1), MakePayload(2, 2)};
  auto record = [&](Checker &checker, int index, int32_t *match) {
    return crc ? checker.Check(frames[index], match) : checker.Check(payloads[index], match);
  };
  {
    Checker checker(1, kind);
    ASSERT_EQ(checker.ConfigureOutput(dir.path(), fileName), VIDEO_CRC_OK);
    int32_t match = -1;
    for (int index = 0; index < 2; ++index) {
      ASSERT_EQ(record(checker, index, &match), VIDEO_CRC_OK);
      ASSERT_EQ(match, 1);
    }
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    ASSERT_GE(dup2(full, fileno(checker.handle().file)), 0);
    close(full);
    EXPECT_EQ(record(checker, 2, &match), VIDEO_CRC_ERR_BAD_PARAM);
    EXPECT_EQ(match, 0);
  }
  const std::string recorded = ReadFile(dir.File(fileName));
  ASSERT_FALSE(recorded.empty());

  payloads[0] = MakePayload(2, 0);
  payloads[1] = MakePayload(2, 1);
  Checker checker(0, kind);
  ASSERT_EQ(checker.ConfigureReference(dir.path(), fileName), VIDEO_CRC_OK);
  EXPECT_EQ(checker.handle().ops.getTotalCount(&checker.handle()), crc ? 2u : 4u) << recorded;
  for (int index = 0; index < 2; ++index) {
    int32_t match = -1;
    EXPECT_EQ(record(checker, index, &match), VIDEO_CRC_OK) << "frame " << index;
    EXPECT_EQ(match, 1) << "frame " << index;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, DiscFillsTest,
                         ::testing::Values(VIDEO_CRC_MODE_CRC, VIDEO_CRC_MODE_MISR),
                         [](const ::testing::TestParamInfo<uint32_t> &param) {
                           return param.param == VIDEO_CRC_MODE_CRC ? "Crc" : "Misr";
                         });

// A real limit cuts the failing frame's write partway: the file must still end
// with the last frame whose recording call succeeded, whole, and check back.
constexpr uint32_t kFullStream = 5;
constexpr uint32_t kFullFrameLimit = 2000;
// Every MISR frame: two buffers with second-field lines.
constexpr uint32_t kMisrBuffers = 2;
constexpr uint32_t kMisrLinesPerFrame = 4;
constexpr size_t kMisrTitleSize = 168;
constexpr const char kTmpfsSize[] = "size=8k";

// What the recording child saw, sent to the parent through a pipe.
struct RecordingOutcome {
  uint32_t recorded = 0;     // calls that returned VIDEO_CRC_OK with match 1
  int32_t failedStatus = 0;  // the first call that did not
  int32_t failedMatch = -1;
  int32_t laterStatus = 0;  // one more call after it
  int32_t unavailable = 0;  // the child could not set up its output
};

class FullOutput {
 public:
  explicit FullOutput(uint32_t kind) : kind_(kind) {}

  bool IsCrc() const { return kind_ == VIDEO_CRC_MODE_CRC; }
  std::string FileName() const { return IsCrc() ? "clip.yuvs" : "clip.misr"; }
  uint32_t kind() const { return kind_; }

  int32_t CheckFrame(Checker &checker, uint32_t index, int32_t *match) const {
    if (IsCrc()) {
      Nv12Frame frame = MakeFrame(kFullStream, index);
      return checker.Check(frame, match);
    }
    VideoMISRPayload payload = MakePayload(kFullStream, index, kMisrBuffers, true);
    return checker.Check(payload, match);
  }

  // Records until a call fails (and once more) into dir. Runs in the child.
  RecordingOutcome RecordUntilFull(const std::string &dir) const {
    RecordingOutcome outcome;
    Checker checker(1, kind_);
    if (checker.ConfigureOutput(dir, FileName()) != VIDEO_CRC_OK) {
      outcome.unavailable = 1;
      return outcome;
    }
    for (uint32_t index = 0; index < kFullFrameLimit; ++index) {
      int32_t match = -1;
      const int32_t status = CheckFrame(checker, index, &match);
      if (status != VIDEO_CRC_OK || match != 1) {
        outcome.failedStatus = status;
        outcome.failedMatch = match;
        outcome.laterStatus = CheckFrame(checker, index + 1, &match);
        return outcome;
      }
      ++outcome.recorded;
    }
    return outcome;
  }

  // The file an unlimited recording of every frame writes.
  std::string FullRecording() const {
    TempDir dir;
    {
      Checker checker(1, kind_);
      EXPECT_EQ(checker.ConfigureOutput(dir.path(), FileName()), VIDEO_CRC_OK);
      for (uint32_t index = 0; index < kFullFrameLimit; ++index) {
        int32_t match = 0;
        EXPECT_EQ(CheckFrame(checker, index, &match), VIDEO_CRC_OK);
      }
    }
    return ReadFile(dir.File(FileName()));
  }

  // Bytes that frames 0 to frames - 1, and then `lines` lines of the next
  // frame, take at the start of the full file.
  size_t PrefixSize(const std::string &full, uint32_t frames, uint32_t lines = 0) const {
    const std::vector<std::string> all = SplitLines(full);
    size_t size = IsCrc() ? 0 : kMisrTitleSize;
    const size_t first = IsCrc() ? 0 : 1;
    const size_t end = first + frames * LinesPerFrame() + lines;
    for (size_t line = first; line < end; ++line) {
      size += all.at(line).size();
    }
    return size;
  }

  uint32_t LinesPerFrame() const { return IsCrc() ? 1 : kMisrLinesPerFrame; }

  // The checks shared by every way of filling the output.
  void ExpectWholeFramesOnly(const RecordingOutcome &outcome, const std::string &full,
                             const std::string &dir) const {
    EXPECT_EQ(outcome.failedStatus, VIDEO_CRC_ERR_BAD_PARAM);
    EXPECT_EQ(outcome.failedMatch, 0);
    EXPECT_EQ(outcome.laterStatus, VIDEO_CRC_ERR_BAD_PARAM);
    const std::string onDisc = ReadFile(dir + FileName());
    ASSERT_EQ(onDisc.size(), PrefixSize(full, outcome.recorded))
        << outcome.recorded << " frames recorded";
    ASSERT_EQ(onDisc, full.substr(0, onDisc.size()));

    Checker checker(0, kind_);
    const int32_t configured = checker.ConfigureReference(dir, FileName());
    ASSERT_TRUE(configured == VIDEO_CRC_OK ||
                (outcome.recorded == 0 && configured == VIDEO_CRC_ERR_EMPTY_REF));
    VideoCRCCheckerHandle &handle = checker.handle();
    EXPECT_EQ(handle.ops.getTotalCount(&handle), outcome.recorded * LinesPerFrame());
    for (uint32_t index = 0; index < outcome.recorded; ++index) {
      int32_t match = -1;
      ASSERT_EQ(CheckFrame(checker, index, &match), VIDEO_CRC_OK) << "frame " << index;
      ASSERT_EQ(match, 1) << "frame " << index;
    }
    int32_t match = -1;
    EXPECT_EQ(CheckFrame(checker, outcome.recorded, &match), VIDEO_CRC_ERR_REF_END);
  }

 private:
  uint32_t kind_;
};

// Runs record(report) in a forked child and returns what it reported.
template <typename Record>
RecordingOutcome RunInChild(Record record) {
  int report[2];
  EXPECT_EQ(pipe(report), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    const RecordingOutcome outcome = record();
    const bool sent = write(report[1], &outcome, sizeof outcome) == sizeof outcome;
    _exit(sent ? 0 : 1);
  }
  close(report[1]);
  RecordingOutcome outcome;
  outcome.unavailable = 1;
  EXPECT_GE(child, 0);
  if (child > 0) {
    EXPECT_EQ(read(report[0], &outcome, sizeof outcome), static_cast<ssize_t>(sizeof outcome));
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  }
  close(report[0]);
  return outcome;
}

// Where the file-size limit falls: after `frames` whole frames, `lines`
// lines of the next frame and `bytes` bytes of the line after those.
struct SizeLimitCase {
  const char *name;
  uint32_t kind;
  uint32_t frames;
  uint32_t lines;
  uint32_t bytes;
};

void PrintTo(const SizeLimitCase &c, std::ostream *os) {
  *os << c.name;
}

class FileSizeLimitTest : public LogTest, public ::testing::WithParamInterface<SizeLimitCase> {};

// RLIMIT_FSIZE with SIGXFSZ ignored makes the write that crosses the limit
// short and the next one fail with EFBIG, as a full disc would, without root.
TEST_P(FileSizeLimitTest, FailedFrameLeavesNoPartOfItself) {
  const SizeLimitCase &c = GetParam();
  const FullOutput output(c.kind);
  const std::string full = output.FullRecording();
  const rlim_t limit = output.PrefixSize(full, c.frames, c.lines) + c.bytes;
  TempDir dir;
  const RecordingOutcome outcome = RunInChild([&] {
    signal(SIGXFSZ, SIG_IGN);
    const struct rlimit size = {limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &size) != 0) {
      RecordingOutcome refused;
      refused.unavailable = 1;
      return refused;
    }
    return output.RecordUntilFull(dir.path());
  });
  ASSERT_EQ(outcome.unavailable, 0);
  EXPECT_EQ(outcome.recorded, c.frames);
  output.ExpectWholeFramesOnly(outcome, full, dir.path());
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, FileSizeLimitTest,
    ::testing::Values(SizeLimitCase{"CrcInsideALine", VIDEO_CRC_MODE_CRC, 5, 0, 4},
                      SizeLimitCase{"CrcAtALineEnd", VIDEO_CRC_MODE_CRC, 5, 0, 0},
                      SizeLimitCase{"CrcInsideTheFirstLine", VIDEO_CRC_MODE_CRC, 0, 0, 3},
                      SizeLimitCase{"MisrInsideTheFirstLineOfASet", VIDEO_CRC_MODE_MISR, 3, 0, 30},
                      SizeLimitCase{"MisrBetweenLinesOfASet", VIDEO_CRC_MODE_MISR, 3, 2, 0},
                      SizeLimitCase{"MisrInsideTheLastLineOfASet", VIDEO_CRC_MODE_MISR, 3, 3, 50},
                      SizeLimitCase{"MisrRightAfterTheTitle", VIDEO_CRC_MODE_MISR, 0, 0, 0}),
    [](const ::testing::TestParamInfo<SizeLimitCase> &param) { return param.param.name; });

// A real full file system: a small tmpfs mounted in a private mount namespace
// of the child, so that nothing stays mounted whatever happens to the test.
class FullTmpfsTest : public LogTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(FullTmpfsTest, FailedFrameLeavesNoPartOfItself) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "mounting a small tmpfs needs root; the file-size limit tests cover the "
                    "same cut without it";
  }
  const FullOutput output(GetParam());
  const std::string full = output.FullRecording();
  TempDir dir;
  const std::string mountPoint = dir.File("tmpfs");
  ASSERT_EQ(mkdir(mountPoint.c_str(), 0700), 0);
  const RecordingOutcome outcome = RunInChild([&] {
    RecordingOutcome unavailable;
    unavailable.unavailable = 1;
    if (unshare(CLONE_NEWNS) != 0 ||
        // A change of propagation ignores the source and the type; names
        // rather than null pointers keep memory checkers quiet.
        mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, kTmpfsSize) != 0) {
      return unavailable;
    }
    const RecordingOutcome recorded = output.RecordUntilFull(mountPoint + "/");
    // The mount goes with the child: keep the file where the parent sees it.
    WriteFile(dir.File(output.FileName()), ReadFile(mountPoint + "/" + output.FileName()));
    return recorded;
  });
  if (outcome.unavailable != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs in a private mount namespace here";
  }
  EXPECT_GT(outcome.recorded, 0u);
  output.ExpectWholeFramesOnly(outcome, full, dir.path());
}

INSTANTIATE_TEST_SUITE_P(Kinds, FullTmpfsTest,
                         ::testing::Values(VIDEO_CRC_MODE_CRC, VIDEO_CRC_MODE_MISR),
                         [](const ::testing::TestParamInfo<uint32_t> &param) {
                           return param.param == VIDEO_CRC_MODE_CRC ? "Crc" : "Misr";
                         });

}  // namespace
