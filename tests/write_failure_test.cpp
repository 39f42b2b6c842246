// A recording call whose lines cannot reach the file fails: status, match
// flag and an error message naming the stream and the system's reason.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>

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
using framesig_test::TempDir;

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

}  // namespace
