// One frame through host::FrameCheck, for every verdict of both kinds: the
// references are recorded by the library itself (through the check under
// test), every CRC is the bitwise oracle's, every MISR signature the one the
// payload was built from.
#include <errno.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "checker/frame_check.h"
#include "checker/recording_target.h"
#include "checker/reference.h"
#include "crc_oracle.h"
#include "diagnosis/reference_table.h"
#include "gtest/gtest.h"
#include "log_capture.h"
#include "misr_fixtures.h"
#include "stream_fixtures.h"
#include "temp_dir.h"

namespace framesig::host {
// Failures name the verdict.
void PrintTo(Verdict verdict, std::ostream *os) {
  *os << VerdictName(verdict);
}
}  // namespace framesig::host

namespace framesig_test {
namespace {

using framesig::host::BindChecker;
using framesig::host::CheckerSettings;
using framesig::host::FrameCheck;
using framesig::host::FrameCheckResult;
using framesig::host::FrameCheckSettings;
using framesig::host::FrameKey;
using framesig::host::RecordingTarget;
using framesig::host::Suspicion;
using framesig::host::Verdict;

// Recording, checking and the oracle each rebuild a frame from its index, so the stream has to be
// the same for all of them or their CRCs would differ.
constexpr uint32_t kStream = 7;
// Inputs are plain ints: zero and up is a frame or payload index, and the negative values are
// special inputs. They must stay distinct from each other and from kNoBuffer below; CheckCrc and
// CheckMisr both understand this one.
constexpr int kSkip = -1;     // the frame is skipped
constexpr int kRefused = -2;  // a frame the library does not support

// What a frame's alignment key should be.
enum class Key {
  // For a CRC frame the key must be that of the oracle's CRC; for a MISR payload, that of the
  // equal set in the reference.
  kShown,     // its own signature
  kWildcard,  // skipped
  kNone,      // refused, or a duplicate without the probe
};

// What one input should give. A case's expected list runs parallel to its input list, entry i for
// frame i.
struct Expected {
  Verdict verdict;
  Key key;
};

// A handle bound through the host, destroyed with the object.
struct BoundChecker {
  // The check was started with a pointer to the handle, so it is closed before the handle is
  // destroyed. A bind that failed leaves bound false, and destroy is then not called through a
  // handle still zeroed.
  ~BoundChecker() {
    check.Close();
    if (bound) {
      handle.ops.destroy(&handle);
    }
  }
  VideoCRCCheckerHandle handle = {};
  bool bound = false;
  FrameCheck check;
};

// Binds *checker to path and starts its frame check; a recording goes
// through target.
void Bind(BoundChecker *checker, const std::string &path, CheckerSettings settings,
          FrameCheckSettings check) {
  std::string error;
  ASSERT_TRUE(BindChecker(&checker->handle, path, settings, &error)) << error;
  checker->bound = true;
  // Kind and direction are copied from the checker's settings, so the handle and its frame check
  // cannot disagree. Callers fill in only what the checker does not know: target, probe reference
  // and log mask.
  check.kind = settings.kind;
  check.generate = settings.generate;
  checker->check.Start(&checker->handle, check);
}

// Records the inputs into path through a frame check of that kind, each
// input signed by sign; returns each result.
template <typename Sign>
std::vector<FrameCheckResult> Record(const std::string &path, uint32_t kind,
                                     const std::vector<int> &inputs, Sign sign) {
  std::vector<FrameCheckResult> results;
  RecordingTarget target(path);
  std::string error;
  EXPECT_TRUE(target.Lock(&error)) << error;
  {
    // The recorder lives only in this inner block: its destructor closes the check and destroys
    // the handle before Commit runs below, so nothing still has the recording open through them.
    BoundChecker recorder;
    CheckerSettings settings;
    settings.kind = kind;
    settings.generate = true;
    FrameCheckSettings check;
    check.target = &target;
    // The checker writes to the path the target names, not to the path passed in, since the target
    // decides where a recording goes until it is committed.
    Bind(&recorder, target.path(), settings, check);
    for (int input : inputs) {
      results.push_back(sign(&recorder.check, input));
    }
  }
  // Readers of the reference depend on this step; a failure is reported here, at its cause, and
  // the results are still returned.
  EXPECT_TRUE(target.Commit(&error)) << error;
  return results;
}

// ---------------------------------------------------------------------------
// CRC frames.

Nv12Frame Frame(int index) {
  return MakeFrame(kStream, static_cast<uint32_t>(index));
}

uint32_t OracleCrc(int index) {
  // The frame is built afresh and summed by the oracle alone, so the expected CRC owes nothing to
  // the library. The last argument says the frame has two planes.
  const Nv12Frame frame = Frame(index);
  return OracleFrameCrc(frame.bytes.data(), frame.info, true);
}

FrameCheckResult CheckCrc(FrameCheck *check, int input) {
  if (input == kSkip) {
    return check->Skip();
  }
  // A refused input has no index of its own and borrows frame 0, whose pixels are valid; only the
  // crop set below makes it unsupported.
  Nv12Frame frame = Frame(input < 0 ? 0 : input);
  VideoCRCFrameInfo info = frame.info;
  if (input == kRefused) {
    // A two-plane frame's crop must start at 0,0.
    info.cropX = 2;
    // Narrowing by the same 2 columns keeps the crop's right edge where it was, so the frame is
    // refused for the crop's origin and not for reaching outside the picture.
    info.cropWidth -= 2;
  }
  return check->Crc(frame.bytes.data(), info, 1);
}

// Each test gets its own directory, and recording and checking share one path in it: RecordCrc
// must run before a checker is bound to Reference().
class FrameCheckTest : public LogTest {
 protected:
  // Records the frames into ref.yuvs through the check; returns each result.
  std::vector<FrameCheckResult> RecordCrc(const std::vector<int> &frames) {
    return Record(Reference(), VIDEO_CRC_MODE_CRC, frames, CheckCrc);
  }

  std::string Reference() const { return dir_.File("ref.yuvs"); }

  TempDir dir_;
};

TEST_F(FrameCheckTest, ARecordedCrcIsTheLineReadBackFromTheFile) {
  // The refused frame stands between good ones, so the test also shows that recording goes on
  // after it.
  const std::vector<FrameCheckResult> results = RecordCrc({0, 1, kRefused, 2});
  const Verdict verdicts[] = {Verdict::kRecorded, Verdict::kRecorded, Verdict::kUnsupported,
                              Verdict::kRecorded};
  // Runs parallel to the verdicts: the frame whose CRC the result must carry, or -1 where it must
  // carry none.
  const int shown[] = {0, 1, -1, 2};
  ASSERT_EQ(results.size(), 4u);
  for (size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ(results[i].verdict, verdicts[i]) << i;
    EXPECT_FALSE(results[i].writeFailed) << i;
    EXPECT_EQ(results[i].hasSignature, shown[i] >= 0) << i;
    if (shown[i] >= 0) {
      EXPECT_EQ(results[i].crc, OracleCrc(shown[i])) << i;
    }
  }
  // The refused frame wrote no line.
  std::vector<uint32_t> lines;
  // The file is read back as one hexadecimal CRC a line. Comparing the whole list below checks the
  // count and the order too: four inputs, three lines.
  for (const std::string &line : SplitLines(ReadFile(Reference()))) {
    lines.push_back(static_cast<uint32_t>(strtoul(line.c_str(), nullptr, 16)));
  }
  EXPECT_EQ(lines, (std::vector<uint32_t>{OracleCrc(0), OracleCrc(1), OracleCrc(2)}));
}

struct CrcCase {
  const char *name;
  std::vector<int> reference;  // frames recorded
  // On, a frame may match anywhere in the reference; off, the entries are taken in order and a
  // frame out of turn gets another verdict.
  bool search;
  bool probe;  // a duplicate's CRC is looked up
  std::vector<int> input;
  std::vector<Expected> expected;
};

// GoogleTest finds this by argument type and prints a failing case by its name instead of dumping
// the struct's bytes.
void PrintTo(const CrcCase &c, std::ostream *os) {
  *os << c.name;
}

class CrcVerdictTest : public FrameCheckTest, public ::testing::WithParamInterface<CrcCase> {};

TEST_P(CrcVerdictTest, VerdictSignatureAndKeyOfEveryFrame) {
  const CrcCase &c = GetParam();
  // Every case records its own reference first, in the directory of its own test instance; the
  // verdicts of that recording are checked elsewhere.
  RecordCrc(c.reference);
  BoundChecker checker;
  CheckerSettings settings;
  settings.search = c.search;
  FrameCheckSettings check;
  // The probe looks a duplicate's CRC up in the same file the checker is bound to, so it needs the
  // path a second time.
  check.probeReference = c.probe ? Reference() : std::string();
  Bind(&checker, Reference(), settings, check);
  // The loop indexes both lists with i, so a case with lists of unequal length has to stop here.
  ASSERT_EQ(c.input.size(), c.expected.size());
  for (size_t i = 0; i < c.input.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "frame " << i);
    const FrameCheckResult result = CheckCrc(&checker.check, c.input[i]);
    const Expected &e = c.expected[i];
    EXPECT_EQ(result.verdict, e.verdict);
    EXPECT_FALSE(result.writeFailed);
    // The checker keeps the CRC it compared; not a duplicate's, nor a
    // refused or skipped frame's.
    const bool kept = e.key == Key::kShown && e.verdict != Verdict::kDuplicate;
    // A duplicate can have a key and still no signature: the probe finds the CRC for the key,
    // while hasSignature speaks only for the value the checker kept.
    EXPECT_EQ(result.hasSignature, kept);
    if (kept) {
      EXPECT_EQ(result.crc, OracleCrc(c.input[i]));
    }
    // Holds for every CRC input, skipped and refused ones included: a frame without a CRC still
    // has its place in the alignment, as a wildcard or with no key. MISR differs, see
    // MisrVerdictTest.
    EXPECT_TRUE(result.identity.aligned);
    switch (e.key) {
      case Key::kShown:
        EXPECT_TRUE(result.identity.key.SameAs(FrameKey::Of(OracleCrc(c.input[i]))));
        break;
      case Key::kWildcard:
        EXPECT_EQ(result.identity.key.kind, FrameKey::Kind::kWildcard);
        break;
      case Key::kNone:
        EXPECT_EQ(result.identity.key.kind, FrameKey::Kind::kNone);
        break;
    }
  }
}

// Without search the reference is walked in order. With {0, 1, 2} recorded, frame 2 in second
// place is a reorder because it stands further on, while frame 5 stands nowhere and is a mismatch.
// With {0, 0, 1}, frame 1 arrives where the second 0 is due and is a duplicate. A skip uses up
// entry 1, so frame 2 then matches; a refused frame uses up nothing, so 0 and 1 still match after
// it. With search, 2 and then 0 both match.
INSTANTIATE_TEST_SUITE_P(
    Verdicts, CrcVerdictTest,
    ::testing::Values(CrcCase{"Match",
                              {0, 1, 2},
                              false,
                              true,
                              {0, 1, 2},
                              {{Verdict::kMatch, Key::kShown},
                               {Verdict::kMatch, Key::kShown},
                               {Verdict::kMatch, Key::kShown}}},
                      CrcCase{"Mismatch",
                              {0, 1, 2},
                              false,
                              true,
                              {0, 5},
                              {{Verdict::kMatch, Key::kShown}, {Verdict::kMismatch, Key::kShown}}},
                      CrcCase{"Reorder",
                              {0, 1, 2},
                              false,
                              true,
                              {0, 2},
                              {{Verdict::kMatch, Key::kShown}, {Verdict::kReorder, Key::kShown}}},
                      CrcCase{"DuplicateFoundByTheProbe",
                              {0, 0, 1},
                              false,
                              true,
                              {0, 1},
                              {{Verdict::kMatch, Key::kShown}, {Verdict::kDuplicate, Key::kShown}}},
                      CrcCase{"DuplicateWithoutTheProbe",
                              {0, 0, 1},
                              false,
                              false,
                              {0, 1},
                              {{Verdict::kMatch, Key::kShown}, {Verdict::kDuplicate, Key::kNone}}},
                      CrcCase{"ReferenceEnded",
                              {0},
                              false,
                              true,
                              {0, 1},
                              {{Verdict::kMatch, Key::kShown},
                               {Verdict::kReferenceEnded, Key::kShown}}},
                      CrcCase{"SkippedTakesItsEntry",
                              {0, 1, 2},
                              false,
                              true,
                              {0, kSkip, 2},
                              {{Verdict::kMatch, Key::kShown},
                               {Verdict::kSkipped, Key::kWildcard},
                               {Verdict::kMatch, Key::kShown}}},
                      CrcCase{"UnsupportedTakesNoEntry",
                              {0, 1},
                              false,
                              true,
                              {kRefused, 0, 1},
                              {{Verdict::kUnsupported, Key::kNone},
                               {Verdict::kMatch, Key::kShown},
                               {Verdict::kMatch, Key::kShown}}},
                      CrcCase{"Search",
                              {0, 1, 2},
                              true,
                              true,
                              {2, 0, 5},
                              {{Verdict::kMatch, Key::kShown},
                               {Verdict::kMatch, Key::kShown},
                               {Verdict::kMismatch, Key::kShown}}}),
    [](const ::testing::TestParamInfo<CrcCase> &param) { return param.param.name; });

// Whether a log line is the probe's search of the reference.
bool ProbeSearched() {
  // Depends on the wording of the library's message. The caller clears the log before the frame it
  // asks about, so earlier lines cannot answer for it.
  for (const std::string &text : LogTexts()) {
    if (text.find("Searching in file") != std::string::npos) {
      return true;
    }
  }
  return false;
}

TEST_F(FrameCheckTest, TheProbeIsSilentOnlyWhenTheRunGivesItsLogMask) {
  // The repeated 0 makes frame 1 a duplicate in second place, which is what sets the probe off.
  RecordCrc({0, 0, 1});
  for (const bool runMask : {true, false}) {
    SCOPED_TRACE(runMask ? "the run's mask given" : "the process's mask");
    BoundChecker checker;
    CheckerSettings settings;
    // Info and debug messages are both on, so a search that logs would be seen; silence then comes
    // from the probe and not from the mask.
    settings.logMask = VIDEO_CRC_LOG_INFO | VIDEO_CRC_LOG_DEBUG;
    FrameCheckSettings check;
    check.probeReference = Reference();
    // The only difference between the two passes: the frame check is told the mask the checker
    // runs with, or is left without it.
    if (runMask) {
      check.logMask = *settings.logMask;
    }
    Bind(&checker, Reference(), settings, check);
    ASSERT_EQ(CheckCrc(&checker.check, 0).verdict, Verdict::kMatch);
    // Frame 0 has logged by now; only what the duplicate and its probe write may count.
    ClearLog();
    const FrameCheckResult duplicate = CheckCrc(&checker.check, 1);
    ASSERT_EQ(duplicate.verdict, Verdict::kDuplicate);
    // The lookup has to work in both passes: being silent must not cost the duplicate its key.
    EXPECT_TRUE(duplicate.identity.key.SameAs(FrameKey::Of(OracleCrc(1))));
    EXPECT_EQ(ProbeSearched(), !runMask);
    // The run's mask is back for the next frame.
    ClearLog();
    // The verdict does not matter here, only that the frame logs something. A probe that left
    // logging off would leave this log empty.
    CheckCrc(&checker.check, 1);
    EXPECT_FALSE(LogLines().empty());
  }
}

// ---------------------------------------------------------------------------
// MISR payloads.

MisrBuffer Buffer(int index) {
  // Index 0 gives 0x101 to 0x104 and index 5 gives 0x601 to 0x604. The four registers differ, so
  // swapped fields show, and none is all zeros or all ones.
  const uint32_t base = 0x100u * static_cast<uint32_t>(index + 1);
  return {base + 1, base + 2, base + 3, base + 4};
}

// A payload whose record names no buffer: the library refuses it.
constexpr int kNoBuffer = -3;

// The first buffer's signatures of a payload.
MisrBuffer Shown(int input) {
  // A payload without a buffer is reported with four zero registers, not with the previous
  // payload's values.
  return input == kNoBuffer ? MisrBuffer{0, 0, 0, 0} : Buffer(input);
}

VideoMISRPayload Payload(int input) {
  MisrFrame frame;
  // Left as constructed, the frame names no buffer, which is all that makes the payload a refused
  // one.
  if (input != kNoBuffer) {
    frame.first = {Buffer(input)};
  }
  return MisrPayload(frame);
}

FrameCheckResult CheckMisr(FrameCheck *check, int input) {
  if (input == kSkip) {
    return check->Skip();
  }
  // The payload is a local that only has to outlive the call, since Misr takes its address.
  const VideoMISRPayload payload = Payload(input);
  return check->Misr(&payload);
}

void ExpectSignature(const FrameCheckResult &result, const MisrBuffer &buffer) {
  EXPECT_TRUE(result.hasSignature);
  EXPECT_EQ(result.misr.dpbLuma, buffer.dpbLuma);
  EXPECT_EQ(result.misr.dpbChroma, buffer.dpbChroma);
  EXPECT_EQ(result.misr.opbLuma, buffer.opbLuma);
  EXPECT_EQ(result.misr.opbChroma, buffer.opbChroma);
}

class MisrFrameCheckTest : public LogTest {
 protected:
  std::vector<FrameCheckResult> RecordMisr(const std::vector<int> &payloads) {
    return Record(Reference(), VIDEO_CRC_MODE_MISR, payloads, CheckMisr);
  }

  std::string Reference() const { return dir_.File("ref.misr"); }

  TempDir dir_;
};

TEST_F(MisrFrameCheckTest, OnlyPayloadsThatNameBuffersAreRecorded) {
  // The refused payload sits in the middle so that its effect on numbering shows: the recorded
  // lines are numbered 0 and 2, not 0 and 1.
  const std::vector<FrameCheckResult> results = RecordMisr({0, kNoBuffer, 1});
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0].verdict, Verdict::kRecorded);
  EXPECT_EQ(results[1].verdict, Verdict::kUnsupported);
  EXPECT_EQ(results[2].verdict, Verdict::kRecorded);
  ExpectSignature(results[0], Buffer(0));
  ExpectSignature(results[2], Buffer(1));
  EXPECT_EQ(results[1].identity.key.kind, FrameKey::Kind::kNone);
  // The refused payload takes its frame number but writes no line.
  EXPECT_EQ(ReadFile(Reference()), MisrReference({MisrLine(0, Buffer(0)), MisrLine(2, Buffer(1))}));
}

struct MisrCase {
  const char *name;
  std::vector<int> reference;  // payloads recorded
  std::vector<int> input;
  std::vector<Expected> expected;
};

void PrintTo(const MisrCase &c, std::ostream *os) {
  *os << c.name;
}

class MisrVerdictTest : public MisrFrameCheckTest,
                        public ::testing::WithParamInterface<MisrCase> {};

TEST_P(MisrVerdictTest, VerdictSignatureAndKeyOfEveryFrame) {
  const MisrCase &c = GetParam();
  RecordMisr(c.reference);
  // The key of a frame showing a reference set is that set's identity.
  framesig::host::SignatureTable sets;
  // The reference is read back with the shape it was recorded in: Payload names a single buffer
  // for each frame.
  framesig::host::MisrShape oneBuffer;
  oneBuffer.buffers = 1;
  std::string error;
  // Row r of the table is taken below as the set of c.reference[r]. That holds because no case
  // records a refused payload, which would write no line and shift the rows after it.
  ASSERT_TRUE(framesig::host::ReadMisrReference(Reference(), oneBuffer, &sets, &error)) << error;
  BoundChecker checker;
  CheckerSettings settings;
  settings.kind = VIDEO_CRC_MODE_MISR;
  // No probe is set up here, and yet a duplicate is expected to have its key: a MISR payload
  // brings its signatures with it.
  Bind(&checker, Reference(), settings, FrameCheckSettings());
  ASSERT_EQ(c.input.size(), c.expected.size());
  for (size_t i = 0; i < c.input.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "frame " << i);
    const FrameCheckResult result = CheckMisr(&checker.check, c.input[i]);
    const Expected &e = c.expected[i];
    EXPECT_EQ(result.verdict, e.verdict);
    EXPECT_FALSE(result.writeFailed);
    const bool skipped = c.input[i] == kSkip;
    // A skipped MISR frame takes no set: the alignment never sees it.
    EXPECT_EQ(result.identity.aligned, !skipped);
    // Leaves the loop body early because a skip has no registers to compare: Shown(kSkip) would
    // work out Buffer(-1), the made-up registers 1, 2, 3 and 4.
    if (skipped) {
      EXPECT_FALSE(result.hasSignature);
      EXPECT_EQ(result.identity.key.kind, FrameKey::Kind::kWildcard);
      continue;
    }
    // Wanted for every payload that was passed in, duplicates and refused ones too, unlike a CRC
    // frame's signature.
    ExpectSignature(result, Shown(c.input[i]));
    if (e.key == Key::kNone) {
      EXPECT_EQ(result.identity.key.kind, FrameKey::Kind::kNone);
    } else {
      bool recorded = false;
      // Does not stop at the first equal set. In the duplicate case payload 1 equals sets 1 and 2,
      // and the key must be the same as both, so equal sets share one identity.
      for (size_t r = 0; r < c.reference.size(); ++r) {
        if (c.reference[r] == c.input[i]) {
          recorded = true;
          EXPECT_TRUE(result.identity.key.SameAs(FrameKey::Of(sets[r]))) << "set " << r;
        }
      }
      // Payload 5 of the mismatch case, or 1 after the reference has ended, has no set to be
      // compared with; only the kind of its key can be checked.
      if (!recorded) {
        EXPECT_EQ(result.identity.key.kind, FrameKey::Kind::kSignature);
      }
    }
  }
}

// A skip takes no set, so with {0, 1} recorded, payload 1 still matches after 0 and a skip, where
// a CRC reference would have lost an entry. In the duplicate case the very first payload, 1, is
// judged against {0, 1, 1, 2}, which holds it twice.
INSTANTIATE_TEST_SUITE_P(
    Verdicts, MisrVerdictTest,
    ::testing::Values(
        MisrCase{"Match",
                 {0, 1, 2},
                 {0, 1, 2},
                 {{Verdict::kMatch, Key::kShown},
                  {Verdict::kMatch, Key::kShown},
                  {Verdict::kMatch, Key::kShown}}},
        MisrCase{"Mismatch",
                 {0, 1, 2},
                 {0, 5},
                 {{Verdict::kMatch, Key::kShown}, {Verdict::kMismatch, Key::kShown}}},
        MisrCase{"Reorder", {0, 1, 2}, {1}, {{Verdict::kReorder, Key::kShown}}},
        MisrCase{"Duplicate", {0, 1, 1, 2}, {1}, {{Verdict::kDuplicate, Key::kShown}}},
        MisrCase{"ReferenceEnded",
                 {0},
                 {0, 1},
                 {{Verdict::kMatch, Key::kShown}, {Verdict::kReferenceEnded, Key::kShown}}},
        MisrCase{"SkippedTakesNoSet",
                 {0, 1},
                 {0, kSkip, 1},
                 {{Verdict::kMatch, Key::kShown},
                  {Verdict::kSkipped, Key::kWildcard},
                  {Verdict::kMatch, Key::kShown}}},
        MisrCase{"Unsupported",
                 {0, 1},
                 {kNoBuffer, 0},
                 {{Verdict::kUnsupported, Key::kNone}, {Verdict::kMatch, Key::kShown}}}),
    [](const ::testing::TestParamInfo<MisrCase> &param) { return param.param.name; });

TEST_F(MisrFrameCheckTest, ARegisterReadingAllZerosOrAllOnesIsSuspicious) {
  struct Case {
    MisrBuffer buffer;
    Suspicion suspicion;
  };
  // One bad register among four is enough: the second case has only dpbChroma at zero, the third
  // only opbLuma at all ones. The first shows that ordinary values raise nothing.
  const Case cases[] = {
      {Buffer(0), Suspicion::kNone},
      {{0x11, 0, 0x13, 0x14}, Suspicion::kAllZeros},
      {{0x11, 0x12, 0xFFFFFFFFu, 0x14}, Suspicion::kAllOnes},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.buffer.dpbChroma << " " << c.buffer.opbLuma);
    TempDir dir;
    const std::string reference = dir.File("ref.misr");
    // The reference is written by hand from the same buffer the payload carries, so the verdict
    // has to be a match and only the suspicion varies.
    WriteFile(reference, MisrReference({MisrLine(0, c.buffer)}));
    BoundChecker checker;
    CheckerSettings settings;
    settings.kind = VIDEO_CRC_MODE_MISR;
    Bind(&checker, reference, settings, FrameCheckSettings());
    MisrFrame frame;
    frame.first = {c.buffer};
    const VideoMISRPayload payload = MisrPayload(frame);
    const FrameCheckResult result = checker.check.Misr(&payload);
    // A dead register matches as well as a live one; it is only flagged.
    EXPECT_EQ(result.verdict, Verdict::kMatch);
    EXPECT_EQ(result.suspicion, c.suspicion);
  }
}

// ---------------------------------------------------------------------------
// A recording that cannot be written.

class FrameCheckWriteFailure : public LogTest {};

TEST_F(FrameCheckWriteFailure, ARecordingIntoAFullDeviceStopsWithItsReason) {
  for (const uint32_t kind : {VIDEO_CRC_MODE_CRC, VIDEO_CRC_MODE_MISR}) {
    SCOPED_TRACE(kind == VIDEO_CRC_MODE_CRC ? "CRC" : "MISR");
    // A device is written directly, every write failing with ENOSPC.
    RecordingTarget target("/dev/full");
    std::string error;
    ASSERT_TRUE(target.Lock(&error)) << error;
    BoundChecker recorder;
    CheckerSettings settings;
    settings.kind = kind;
    settings.generate = true;
    FrameCheckSettings check;
    check.target = &target;
    Bind(&recorder, target.path(), settings, check);
    // A single frame must be enough: the failed write is reported in that frame's own result, not
    // first when the recording is closed.
    const FrameCheckResult result =
        kind == VIDEO_CRC_MODE_CRC ? CheckCrc(&recorder.check, 0) : CheckMisr(&recorder.check, 0);
    EXPECT_TRUE(result.writeFailed);
    // The errno value itself must come through, so that a caller can tell a full device from other
    // failures.
    EXPECT_EQ(result.writeError, ENOSPC);
  }
}

}  // namespace
}  // namespace framesig_test
