// Bad input of every kind docs/reliability.md's table lists: each row's status and
// messages, and that nothing crashes, reads outside the client's buffers or
// loses a recorded frame. (The suite also runs under ASan + UBSan and
// valgrind, which is what catches a read outside a buffer.)
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framesig.h"
#include "log_capture.h"
#include "refused_geometries.h"
#include "stream_fixtures.h"
#include "temp_dir.h"

namespace {

using framesig_test::Checker;
using framesig_test::kError;
using framesig_test::kInfo;
using framesig_test::kWarn;
using framesig_test::Line;
using framesig_test::LogLine;
using framesig_test::LogLines;
using framesig_test::LogTest;
using framesig_test::MakeFrame;
using framesig_test::MakePayload;
using framesig_test::Nv12Frame;
using framesig_test::ReadFile;
using framesig_test::SplitLines;
using framesig_test::TempDir;
using framesig_test::WriteFile;

constexpr uint32_t kStream = 11;
constexpr int kFrames = 3;
// Each MISR frame of the references below: two buffers, no second field.
constexpr int kMisrLinesPerFrame = 2;

std::string FileNameOf(uint32_t kind) {
  return kind == VIDEO_CRC_MODE_CRC ? "clip.yuvs" : "clip.misr";
}

int32_t CheckGoodFrame(Checker &checker, uint32_t kind, uint32_t index, int32_t *match) {
  if (kind == VIDEO_CRC_MODE_CRC) {
    Nv12Frame frame = MakeFrame(kStream, index);
    return checker.Check(frame, match);
  }
  VideoMISRPayload payload = MakePayload(kStream, index);
  return checker.Check(payload, match);
}

// The reference a generating checker writes for frames 0, 1 and 2.
std::string GoodReference(uint32_t kind) {
  TempDir dir;
  {
    Checker checker(1, kind);
    EXPECT_EQ(checker.ConfigureOutput(dir.path(), FileNameOf(kind)), VIDEO_CRC_OK);
    for (int index = 0; index < kFrames; ++index) {
      int32_t match = 0;
      EXPECT_EQ(CheckGoodFrame(checker, kind, index, &match), VIDEO_CRC_OK);
    }
  }
  return ReadFile(dir.File(FileNameOf(kind)));
}

// ---------------------------------------------------------------------------
// Malformed references, and references that are not files.

// Reference texts made from the good recording. For a MISR reference, line 0
// is its title line and frame f's lines are 1 + 2f and 2 + 2f.
std::string Same(const std::string &good) {
  return good;
}
std::string Garbage(const std::string &) {
  return std::string("\x7f\x00\xfe\x01\x80garbage\xff\x10\x0b\x0c", 16) + std::string(40, '\xee');
}
std::string Empty(const std::string &) {
  return "";
}
std::string WithCrLf(const std::string &good) {
  std::string text;
  for (char c : good) {
    text += c == '\n' ? std::string("\r\n") : std::string(1, c);
  }
  return text;
}
// Replaces the first `width` characters of line `line` by `text`.
std::string ReplaceInLine(const std::string &good, size_t line, size_t start, size_t width,
                          const std::string &text) {
  std::vector<std::string> lines = SplitLines(good);
  lines.at(line).replace(start, width, text);
  std::string joined;
  for (const std::string &l : lines) {
    joined += l;
  }
  return joined;
}
std::string CrcNonHexSecond(const std::string &good) {
  return ReplaceInLine(good, 1, 0, 8, "zz");
}
std::string CrcOver32BitsFirst(const std::string &good) {
  return ReplaceInLine(good, 0, 0, 0, "1");  // nine digits: 1 then the frame's CRC
}
std::string CrcLongFirstLine(const std::string &good) {
  return ReplaceInLine(good, 0, 0, 0, std::string(300, '0'));
}
std::string CrcTruncatedLast(const std::string &good) {
  return good.substr(0, good.size() - 7);  // the last CRC cut to two digits
}
// Column 2 (DPB luma) of a MISR line starts after "N, ".
std::string MisrNonHexInFrame1(const std::string &good) {
  return ReplaceInLine(good, 3, 3, 8, "zzzzzzzz");
}
std::string MisrOver32BitsInFrame0(const std::string &good) {
  return ReplaceInLine(good, 1, 3, 0, "1");
}
std::string MisrOver32BitsFrameNumber(const std::string &good) {
  return ReplaceInLine(good, 1, 0, 1, "99999999999");
}
std::string MisrOver32BitsBeforeFrame1(const std::string &good) {
  return ReplaceInLine(good, 3, 0, 0, "4294967296\n");
}
std::string MisrLongTitle(const std::string &good) {
  return ReplaceInLine(good, 0, 0, 0, std::string(100, 'x') + ", ");
}
std::string MisrTruncatedSet(const std::string &good) {
  const std::vector<std::string> lines = SplitLines(good);
  return good.substr(0, good.size() - lines.back().size());
}

// kFifo: the reference comes through a named pipe, which cannot seek.
enum class Place { kFile, kFifo, kMissingDirectory, kDirectory };

// Writes contents into the FIFO at path once a reader has opened it.
std::thread FeedFifo(const std::string &path, const std::string &contents) {
  return std::thread([path, contents] {
    const int fifo = open(path.c_str(), O_WRONLY);
    if (fifo < 0) {
      return;
    }
    for (size_t written = 0; written < contents.size();) {
      const ssize_t n = write(fifo, contents.data() + written, contents.size() - written);
      if (n <= 0) {
        break;
      }
      written += static_cast<size_t>(n);
    }
    close(fifo);
  });
}

struct ReferenceRow {
  const char *name;
  uint32_t kind;
  Place place;
  std::string (*contents)(const std::string &good);
  int32_t configured;
  // The one warning Configure writes, or null; {path}, {dir} and {name}
  // stand for the opened path, refDir and fileName.
  const char *configureWarning;
  uint32_t total;
  std::array<int32_t, kFrames> statuses;  // frames 0, 1, 2 checked in sequence
  std::array<int32_t, kFrames> matches;
};

void PrintTo(const ReferenceRow &row, std::ostream *os) {
  *os << row.name;
}

std::string Expand(std::string text, const std::string &path, const std::string &dir,
                   const std::string &name) {
  for (const auto &[key, value] :
       {std::pair<std::string, std::string>{"{path}", path}, {"{dir}", dir}, {"{name}", name}}) {
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key)) {
      text.replace(at, key.size(), value);
    }
  }
  return text;
}

class BadReferenceTest : public LogTest, public ::testing::WithParamInterface<ReferenceRow> {};

TEST_P(BadReferenceTest, ChecksReportTheRowsStatuses) {
  const ReferenceRow &row = GetParam();
  TempDir dir;
  const std::string name = FileNameOf(row.kind);
  std::string refDir = dir.path();
  std::thread feeder;
  switch (row.place) {
    case Place::kFile:
      WriteFile(dir.File(name), row.contents(GoodReference(row.kind)));
      break;
    case Place::kFifo:
      ASSERT_EQ(mkfifo(dir.File(name).c_str(), 0600), 0);
      feeder = FeedFifo(dir.File(name), row.contents(GoodReference(row.kind)));
      break;
    case Place::kMissingDirectory:
      refDir = dir.File("missing/");
      break;
    case Place::kDirectory:
      ASSERT_EQ(mkdir(dir.File(name).c_str(), 0755), 0);
      break;
  }
  framesig_test::ClearLog();

  Checker checker(0, row.kind);
  VideoCRCCheckerHandle &handle = checker.handle();
  EXPECT_EQ(checker.ConfigureReference(refDir, name), row.configured);
  std::vector<LogLine> expected;
  if (row.configureWarning != nullptr) {
    expected.push_back(Line(kWarn, Expand(row.configureWarning, refDir + name, refDir, name)));
  }
  EXPECT_EQ(LogLines(), expected);
  EXPECT_EQ(handle.file != nullptr, row.place == Place::kFile || row.place == Place::kFifo)
      << "bound";
  EXPECT_EQ(handle.ops.getTotalCount(&handle), row.total);

  for (int index = 0; index < kFrames; ++index) {
    SCOPED_TRACE("frame " + std::to_string(index));
    framesig_test::ClearLog();
    int32_t match = -1;
    EXPECT_EQ(CheckGoodFrame(checker, row.kind, index, &match), row.statuses[index]);
    EXPECT_EQ(match, row.matches[index]);
    const std::vector<LogLine> lines = LogLines();
    if (handle.file != nullptr) {
      // Every compared frame ends with its progress mark.
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.back(), Line(kInfo, match == 1 ? "." : "*"));
    }
  }
  if (feeder.joinable()) {
    feeder.join();
  }
}

constexpr const char *kCannotOpen = "Unable to open ref CRC file {path} ({dir}) ({name})";
constexpr int32_t OK = VIDEO_CRC_OK;
constexpr int32_t END = VIDEO_CRC_ERR_REF_END;
constexpr int32_t MISMATCH = VIDEO_CRC_ERR_MISR_MISMATCH;
constexpr int32_t BAD_PARAM = VIDEO_CRC_ERR_BAD_PARAM;
constexpr uint32_t CRC = VIDEO_CRC_MODE_CRC;
constexpr uint32_t MISR = VIDEO_CRC_MODE_MISR;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Rows, BadReferenceTest,
    ::testing::Values(
        // name, kind, place, contents, Configure, its warning, total, statuses, match flags
        ReferenceRow{"CrcWellFormed",            CRC,  Place::kFile, Same,               OK, nullptr, 3, {OK, OK, OK},    {1, 1, 1}},
        ReferenceRow{"CrcBinaryGarbage",         CRC,  Place::kFile, Garbage,            OK, nullptr, 0, {END, END, END}, {0, 0, 0}},
        ReferenceRow{"CrcNonHexToken",           CRC,  Place::kFile, CrcNonHexSecond,    OK, nullptr, 1, {OK, END, END},  {1, 0, 0}},
        // A number beyond 32 bits is no CRC: it ends the reference.
        ReferenceRow{"CrcValueOver32Bits",       CRC,  Place::kFile, CrcOver32BitsFirst, OK, nullptr, 0, {END, END, END}, {0, 0, 0}},
        ReferenceRow{"CrcLongFirstLine",         CRC,  Place::kFile, CrcLongFirstLine,   OK, nullptr, 3, {OK, OK, OK},    {1, 1, 1}},
        ReferenceRow{"CrcTruncatedLastValue",    CRC,  Place::kFile, CrcTruncatedLast,   OK, nullptr, 3, {OK, OK, OK},    {1, 1, 0}},
        ReferenceRow{"CrcCrLf",                  CRC,  Place::kFile, WithCrLf,           OK, nullptr, 3, {OK, OK, OK},    {1, 1, 1}},
        ReferenceRow{"CrcEmpty",                 CRC,  Place::kFile, Empty, VIDEO_CRC_ERR_EMPTY_REF, "Zero length CRC file", 0, {END, END, END}, {0, 0, 0}},
        ReferenceRow{"CrcMissingDirectory",      CRC,  Place::kMissingDirectory, nullptr, BAD_PARAM, kCannotOpen, 0, {OK, OK, OK}, {0, 0, 0}},
        ReferenceRow{"CrcReferenceIsADirectory", CRC,  Place::kDirectory,        nullptr, BAD_PARAM, kCannotOpen, 0, {OK, OK, OK}, {0, 0, 0}},
        ReferenceRow{"MisrWellFormed",           MISR, Place::kFile, Same,               OK, nullptr, 6, {OK, OK, OK},    {1, 1, 1}},
        ReferenceRow{"MisrBinaryGarbage",        MISR, Place::kFile, Garbage,            OK, nullptr, 0, {END, END, END}, {0, 0, 0}},
        ReferenceRow{"MisrNonHexToken",          MISR, Place::kFile, MisrNonHexInFrame1, OK, nullptr, 3, {OK, END, END},  {1, 0, 0}},
        // The line counts as read up to the column before the value, so the
        // frame mismatches; its look-ahead then consumes frame 1's set.
        ReferenceRow{"MisrValueOver32Bits",      MISR, Place::kFile, MisrOver32BitsInFrame0, OK, nullptr, 6, {MISMATCH, MISMATCH, END}, {0, 0, 0}},
        // In the first column it ends the reference like a line that is no number.
        ReferenceRow{"MisrFrameNumberOver32Bits", MISR, Place::kFile, MisrOver32BitsFrameNumber, OK, nullptr, 0, {END, END, END}, {0, 0, 0}},
        // The rest of the title line after its 255th character is met as data.
        ReferenceRow{"MisrLongTitleLine",        MISR, Place::kFile, MisrLongTitle,      OK, nullptr, 0, {END, END, END}, {0, 0, 0}},
        ReferenceRow{"MisrTruncatedSet",         MISR, Place::kFile, MisrTruncatedSet,   OK, nullptr, 5, {OK, OK, END},   {1, 1, 0}},
        ReferenceRow{"MisrCrLf",                 MISR, Place::kFile, WithCrLf,           OK, nullptr, 6, {OK, OK, OK},    {1, 1, 1}},
        ReferenceRow{"MisrEmpty",                MISR, Place::kFile, Empty,              OK, nullptr, 0, {END, END, END}, {0, 0, 0}},
        // With no reference bound a MISR check compares nothing and passes.
        ReferenceRow{"MisrMissingDirectory",      MISR, Place::kMissingDirectory, nullptr, BAD_PARAM, kCannotOpen, 0, {OK, OK, OK}, {1, 1, 1}},
        ReferenceRow{"MisrReferenceIsADirectory", MISR, Place::kDirectory,        nullptr, BAD_PARAM, kCannotOpen, 0, {OK, OK, OK}, {1, 1, 1}},
        // Through a pipe: the reference reads the same, but the total count,
        // which must restore the position, cannot read it and counts nothing.
        ReferenceRow{"CrcWellFormedOnAPipe",     CRC,  Place::kFifo, Same,               OK, nullptr, 0, {OK, OK, OK},    {1, 1, 1}},
        ReferenceRow{"MisrWellFormedOnAPipe",    MISR, Place::kFifo, Same,               OK, nullptr, 0, {OK, OK, OK},    {1, 1, 1}},
        // A number beyond 32 bits cannot be put back on a pipe; it ends the
        // reference there all the same, so frame 1 is not compared with frame 0's value.
        ReferenceRow{"CrcValueOver32BitsOnAPipe", CRC, Place::kFifo, CrcOver32BitsFirst, OK, nullptr, 0, {END, END, END}, {0, 0, 0}},
        ReferenceRow{"MisrFrameNumberOver32BitsOnAPipe", MISR, Place::kFifo, MisrOver32BitsFrameNumber, OK, nullptr, 0, {END, END, END}, {0, 0, 0}},
        ReferenceRow{"MisrFrameNumberOver32BitsBeforeASet", MISR, Place::kFile, MisrOver32BitsBeforeFrame1, OK, nullptr, 2, {OK, END, END}, {1, 0, 0}},
        ReferenceRow{"MisrFrameNumberOver32BitsBeforeASetOnAPipe", MISR, Place::kFifo, MisrOver32BitsBeforeFrame1, OK, nullptr, 0, {OK, END, END}, {1, 0, 0}}),
    [](const ::testing::TestParamInfo<ReferenceRow> &param) { return param.param.name; });
// clang-format on

class BadOutputTest : public LogTest {};

TEST_F(BadOutputTest, GeneratingIntoAMissingDirectoryIsRefused) {
  TempDir dir;
  for (uint32_t kind : {CRC, MISR}) {
    framesig_test::ClearLog();
    Checker checker(1, kind);
    const std::string outputDir = dir.File("missing/");
    const std::string path = outputDir + FileNameOf(kind);
    EXPECT_EQ(checker.ConfigureOutput(outputDir, "streams/" + FileNameOf(kind)),
              VIDEO_CRC_ERR_BAD_PARAM);
    EXPECT_EQ(LogLines(), (std::vector<LogLine>{Line(kWarn, "generated MISR CRC file: " + path),
                                                Line(kWarn, "Unable to open CRC file " + path)}));
    EXPECT_EQ(checker.handle().file, nullptr);
  }
}

// ---------------------------------------------------------------------------
// Bad frames and payloads among good ones: the bad one is reported, the good
// ones around it are recorded and check back.

struct BadFrame {
  // Exactly the bytes the geometry describes, or none at all.
  std::vector<uint8_t> bytes;
  VideoCRCFrameInfo info;
  int32_t semiPlanar;
};

struct BadFrameRow {
  const char *name;
  uint32_t kind;
  // The bad frame or payload; only the one of the row's kind is used.
  BadFrame (*frame)();
  VideoMISRPayload (*payload)();
  int32_t recordStatus;
  const char *recordError;  // the error or warning text, or null
  int recordPriority;
  // Lines the bad frame leaves in the recording.
  int recordedLines;
  int32_t checkStatus;  // checked between the good frames of the recording
};

void PrintTo(const BadFrameRow &row, std::ostream *os) {
  *os << row.name;
}

// A refused geometry (refused_geometries.h) over a buffer of one byte: any
// read of it would be outside the client's buffer.
BadFrame RefusedFrame(const char *name) {
  const framesig_test::RefusedGeometry &geometry = framesig_test::RefusedGeometryNamed(name);
  return {std::vector<uint8_t>(1), geometry.info, geometry.semiPlanar ? 1 : 0};
}
BadFrame LumaPlaneOver32Bits() {
  return RefusedFrame("nv12_luma_plane_beyond_32_bits");
}
BadFrame StrideAtTheLimit() {
  return RefusedFrame("nv12_stride_at_the_limit");
}
BadFrame CropWiderThanStride() {
  return RefusedFrame("nv12_crop_wider_than_small_stride");
}
BadFrame CropTallerThanPlane() {
  return RefusedFrame("nv12_crop_taller_than_plane");
}
BadFrame PlanarCropPastRowEnd() {
  return RefusedFrame("planar_short_crop_past_row_end");
}
BadFrame PlanarRowsOver32Bits() {
  return RefusedFrame("planar_tall_crop_beyond_32_bits");
}

VideoMISRPayload UnsupportedVersion() {
  VideoMISRPayload payload = MakePayload(kStream, 7);
  payload.version = 0x00010001u;
  return payload;
}
VideoMISRPayload UnknownTags() {
  VideoMISRPayload payload = MakePayload(kStream, 7);
  payload.entries[0].tag = 0x12345678u;
  // The record's own arrays are what gets recorded when no entry is parsed.
  payload.record.fields[0].dpbLuma[0] = 0xAB;
  payload.record.fields[0].dpbChroma[0] = 0xCD;
  return payload;
}
VideoMISRPayload NineBuffers() {
  return MakePayload(kStream, 7, 9);
}
VideoMISRPayload HugeBufferCount() {
  return MakePayload(kStream, 7, 0xFFFFFFFFu);
}

// The recording message of a CRC row: the warning its geometry has in the
// table of refused geometries.
const char *const kGeometryWarning = "(the geometry's warning)";

std::string GeometryWarning(const BadFrame &frame) {
  for (const framesig_test::RefusedGeometry &geometry : framesig_test::RefusedGeometries()) {
    if (memcmp(&geometry.info, &frame.info, sizeof frame.info) == 0 &&
        geometry.semiPlanar == (frame.semiPlanar != 0)) {
      return geometry.warning;
    }
  }
  return "(no such refused geometry)";
}

class BadFrameTest : public LogTest, public ::testing::WithParamInterface<BadFrameRow> {
 protected:
  int32_t CheckBad(Checker &checker, int32_t *match) {
    const BadFrameRow &row = GetParam();
    if (row.kind == CRC) {
      BadFrame frame = row.frame();
      *match = -1;
      return checker.handle().ops.checkFrame(&checker.handle(), frame.bytes.data(), &frame.info,
                                             frame.semiPlanar, match);
    }
    VideoMISRPayload payload = row.payload();
    return checker.Check(payload, match);
  }
  // A refused frame leaves the counters and the previous value alone.
  void ExpectRefusalChangedNothing(VideoCRCCheckerHandle before, VideoCRCCheckerHandle after) {
    const BadFrameRow &row = GetParam();
    if (row.recordedLines != 0) {
      return;
    }
    EXPECT_EQ(after.frameCount, before.frameCount);
    EXPECT_EQ(after.misrFrameNum, before.misrFrameNum);
    EXPECT_EQ(after.ops.getPrev(&after), before.ops.getPrev(&before));
  }
  std::string ErrorText() {
    const BadFrameRow &row = GetParam();
    if (row.kind != CRC) {
      return row.recordError;
    }
    return GeometryWarning(row.frame());
  }
};

TEST_P(BadFrameTest, IsReportedAndLosesNoGoodFrame) {
  const BadFrameRow &row = GetParam();
  TempDir dir;
  const std::string name = FileNameOf(row.kind);
  {
    Checker checker(1, row.kind);
    ASSERT_EQ(checker.ConfigureOutput(dir.path(), name), VIDEO_CRC_OK);
    int32_t match = -1;
    ASSERT_EQ(CheckGoodFrame(checker, row.kind, 0, &match), VIDEO_CRC_OK);
    framesig_test::ClearLog();
    const VideoCRCCheckerHandle before = checker.handle();
    EXPECT_EQ(CheckBad(checker, &match), row.recordStatus);
    ExpectRefusalChangedNothing(before, checker.handle());
    EXPECT_EQ(match, row.recordStatus == VIDEO_CRC_OK ? 1 : 0);
    if (row.recordError != nullptr) {
      const std::vector<LogLine> lines = LogLines();
      EXPECT_NE(std::find(lines.begin(), lines.end(), Line(row.recordPriority, ErrorText())),
                lines.end())
          << ::testing::PrintToString(lines);
    }
    ASSERT_EQ(CheckGoodFrame(checker, row.kind, 1, &match), VIDEO_CRC_OK);
    EXPECT_EQ(match, 1);
  }
  const std::string recorded = ReadFile(dir.File(name));
  const int goodLines = row.kind == CRC ? 1 : kMisrLinesPerFrame;
  const int title = row.kind == CRC ? 0 : 1;
  EXPECT_EQ(static_cast<int>(SplitLines(recorded).size()),
            title + 2 * goodLines + row.recordedLines)
      << recorded;

  // The good frames check back around the bad one.
  Checker checker(0, row.kind);
  ASSERT_EQ(checker.ConfigureReference(dir.path(), name), VIDEO_CRC_OK);
  int32_t match = -1;
  EXPECT_EQ(CheckGoodFrame(checker, row.kind, 0, &match), VIDEO_CRC_OK);
  EXPECT_EQ(match, 1);
  const VideoCRCCheckerHandle before = checker.handle();
  EXPECT_EQ(CheckBad(checker, &match), row.checkStatus);
  ExpectRefusalChangedNothing(before, checker.handle());
  EXPECT_EQ(CheckGoodFrame(checker, row.kind, 1, &match), VIDEO_CRC_OK);
  EXPECT_EQ(match, 1);
}

constexpr int32_t UNSUPPORTED = VIDEO_CRC_ERR_UNSUPPORTED;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Rows, BadFrameTest,
    ::testing::Values(
        // name, kind, frame, payload, recording status, its message and priority, lines the bad
        // frame leaves in the recording, status when checked
        BadFrameRow{"CrcLumaPlaneOver32Bits",  CRC, LumaPlaneOver32Bits,  nullptr, UNSUPPORTED, kGeometryWarning, kWarn, 0, UNSUPPORTED},
        BadFrameRow{"CrcStrideAtTheLimit",     CRC, StrideAtTheLimit,     nullptr, UNSUPPORTED, kGeometryWarning, kWarn, 0, UNSUPPORTED},
        BadFrameRow{"CrcCropWiderThanStride",  CRC, CropWiderThanStride,  nullptr, UNSUPPORTED, kGeometryWarning, kWarn, 0, UNSUPPORTED},
        BadFrameRow{"CrcCropTallerThanPlane",  CRC, CropTallerThanPlane,  nullptr, UNSUPPORTED, kGeometryWarning, kWarn, 0, UNSUPPORTED},
        BadFrameRow{"CrcPlanarCropPastRowEnd", CRC, PlanarCropPastRowEnd, nullptr, UNSUPPORTED, kGeometryWarning, kWarn, 0, UNSUPPORTED},
        BadFrameRow{"CrcPlanarRowsOver32Bits", CRC, PlanarRowsOver32Bits, nullptr, UNSUPPORTED, kGeometryWarning, kWarn, 0, UNSUPPORTED},
        // The set is recorded from the record as the client supplied it.
        BadFrameRow{"MisrUnsupportedVersion", MISR, nullptr, UnsupportedVersion, VIDEO_CRC_ERR_MISR_VERSION, nullptr, 0, 2, OK},
        BadFrameRow{"MisrUnknownTags",        MISR, nullptr, UnknownTags,        OK,        nullptr, 0,      2, OK},
        BadFrameRow{"MisrNineBuffers",        MISR, nullptr, NineBuffers,        BAD_PARAM, "Unsupported MISR buffer count 9 (at most 8)", kError, 0, BAD_PARAM},
        BadFrameRow{"MisrHugeBufferCount",    MISR, nullptr, HugeBufferCount,    BAD_PARAM, "Unsupported MISR buffer count 4294967295 (at most 8)", kError, 0, BAD_PARAM}),
    [](const ::testing::TestParamInfo<BadFrameRow> &param) { return param.param.name; });
// clang-format on

}  // namespace
