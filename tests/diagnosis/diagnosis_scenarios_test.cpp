// The alignment's causes for a table of fault scenarios, each run for both
// signature kinds: CRC values read back from a reference file, and MISR
// frames whose reference the library itself recorded.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diagnosis/cause.h"
#include "diagnosis/misr_key.h"
#include "diagnosis/reference_table.h"
#include "diagnosis/stream_diagnosis.h"
#include "diagnosis_recorder.h"
#include "framesig.h"
#include "misr_fixtures.h"
#include "temp_dir.h"

namespace framesig::host {
namespace {

using framesig_test::MisrBuffer;
using framesig_test::MisrFrame;
using framesig_test::TempDir;

// Frames and entries are letters; a lower-case letter is a signature the
// reference never holds (a corrupted frame). Expected causes per frame:
// "m3" match of entry 3, "x3" mismatch at entry 3, "r2" repeat of frame 2,
// "v5+3" moved from entry 5 by +3, "e" extra.
struct Scenario {
  const char *name;
  const char *reference;
  const char *input;
  const char *causes;
  // Entry numbers in the order the diagnosis reports them, written as one string and compared
  // whole. An empty string means that no entry may be reported as dropped.
  const char *dropped;  // entries, space separated
  // Copied into DiagnosisOptions. The two AABBCD rows with input ABCD differ only here: without it
  // entries 1 and 3 count as dropped, with it they go unreported.
  bool skipDuplicates;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the same
// namespace as Scenario. Failures then print the scenario's name.
void PrintTo(const Scenario &s, std::ostream *os) {
  *os << s.name;
}

// Match, mismatch and move numbers are reference entries, but a repeat number is an input frame.
// In DropRepeatCorruptSwap, frame 4 is "r3" because it repeats frame 3, although that frame
// matched entry 4. In these rows a displacement is the entry minus the frame that showed it: F is
// entry 5 shown as frame 2, giving +3, and C is entry 2 shown as frame 5, giving -3.
const Scenario kScenarios[] = {
    {"SingleDrop", "ABCDEFGH", "ABCEFGH", "m0 m1 m2 m4 m5 m6 m7", "3", false},
    {"BurstOfDrops", "ABCDEFGHIJ", "ABGHIJ", "m0 m1 m6 m7 m8 m9", "2 3 4 5", false},
    {"SingleRepeat", "ABCDEF", "ABCCDEF", "m0 m1 m2 r2 m3 m4 m5", "", false},
    {"BurstOfRepeats", "ABCDEF", "ABCCCCDEF", "m0 m1 m2 r2 r2 r2 m3 m4 m5", "", false},
    {"AdjacentSwap", "ABCDEF", "ABDCEF", "m0 m1 v3+1 m2 m4 m5", "", false},
    {"MovedEarlyByThree", "ABCDEFGH", "ABFCDEGH", "m0 m1 v5+3 m2 m3 m4 m6 m7", "", false},
    {"MovedLateByThree", "ABCDEFGH", "ABDEFCGH", "m0 m1 m3 m4 m5 v2-3 m6 m7", "", false},
    {"OneCorrupted", "ABCDEF", "ABxDEF", "m0 m1 x2 m3 m4 m5", "", false},
    {"RunOfCorrupted", "ABCDEFGH", "ABxyzFGH", "m0 m1 x2 x3 x4 m5 m6 m7", "", false},
    {"ExtraAtEnd", "ABCD", "ABCDxy", "m0 m1 m2 m3 e e", "", false},
    {"MissingAtEnd", "ABCDEF", "ABCD", "m0 m1 m2 m3", "4 5", false},
    {"ReferenceRepeatsShownInFull", "AABBCD", "AABBCD", "m0 m1 m2 m3 m4 m5", "", false},
    {"ReferenceRepeatsNotShown", "AABBCD", "ABCD", "m0 m2 m4 m5", "1 3", false},
    {"ReferenceRepeatsPassedOver", "AABBCD", "ABCD", "m0 m2 m4 m5", "", true},
    {"RepeatBeyondTheReferencesOwn", "AABC", "AAABC", "m0 m1 r1 m2 m3", "", false},
    {"EmptyInput", "ABC", "", "", "0 1 2", false},
    {"AllWrong", "ABCD", "wxyz", "x0 x1 x2 x3", "", false},
    {"DropRepeatCorruptSwap", "ABCDEFGHIJKL", "ABDEEFxHJIKL",
     "m0 m1 m3 m4 r3 m5 x6 m7 v9+1 m8 m10 m11", "2", false},
    {"DropThenRepeatLaterOn", "ABCDEFGHIJKLMNOPQRSTUVWX", "ABCDEFGHIKLMNOPQQRSTUVWX",
     "m0 m1 m2 m3 m4 m5 m6 m7 m8 m10 m11 m12 m13 m14 m15 m16 r15 m17 m18 m19 m20 m21 m22 m23", "9",
     false},
};

// The multiplier is odd, so multiplying modulo 2^32 maps different letters to different values.
// Two letters can therefore never match by accident.
uint32_t CrcOf(char letter) {
  return 0x1000193u * static_cast<unsigned char>(letter) + 0x2545F491u;
}

// A letter's code is below 0x100, so the eight values of a frame stay in separate ranges: 'A'
// (0x41) gives 0x141, 0x241 and so on up to 0x841. Each of the eight also differs from one letter
// to the next.
MisrFrame MisrOf(char letter) {
  const uint32_t v = static_cast<unsigned char>(letter);
  MisrFrame frame;
  frame.first = {MisrBuffer{0x100 + v, 0x200 + v, 0x300 + v, 0x400 + v},
                 MisrBuffer{0x500 + v, 0x600 + v, 0x700 + v, 0x800 + v}};
  return frame;
}

// The payload as a check leaves it: its record parsed from its entries.
VideoMISRPayload Parsed(const MisrFrame &frame) {
  VideoMISRPayload payload = framesig_test::MisrPayload(frame);
  VideoCRCCheckerHandle handle;
  EXPECT_EQ(VideoCRCCheckerInit(&handle, 0, VIDEO_CRC_MODE_MISR), VIDEO_CRC_OK);
  int32_t match = 0;
  // The call is made for what it does to the payload. No reference has been configured on this
  // handle, so neither the returned status nor match is examined.
  handle.ops.checkFrame(&handle, nullptr, &payload, 0, &match);
  return payload;
}

// One kind: how a letter becomes a frame key and a reference becomes a table.
class Kind {
 public:
  // The test owns its kind through a unique_ptr to this base, so deletion must reach the derived
  // class and its temporary directory.
  virtual ~Kind() = default;
  virtual FrameKey Key(char letter) = 0;
  // Entry i of the table must stand for letters[i], and its key must equal Key(letters[i]). The
  // scenarios' entry numbers rely on both.
  virtual SignatureTable Table(const std::string &letters) = 0;
};

class CrcKind : public Kind {
 public:
  FrameKey Key(char letter) override { return FrameKey::Of(CrcOf(letter)); }
  SignatureTable Table(const std::string &letters) override {
    std::string text;
    // Eight hex digits, a newline and the terminator take 10 of the 16 bytes.
    char line[16];
    for (char letter : letters) {
      snprintf(line, sizeof line, "%08X\n", CrcOf(letter));
      text += line;
    }
    framesig_test::WriteFile(dir_.File("ref.yuvs"), text);
    SignatureTable table;
    std::string error;
    // The fatal ASSERT macros need a function returning void, so a failed read is only recorded
    // here. The size check in the test body then stops the run if the table came out short.
    EXPECT_TRUE(ReadCrcReference(dir_.File("ref.yuvs"), &table, &error)) << error;
    return table;
  }

 private:
  TempDir dir_;
};

class MisrKind : public Kind {
 public:
  FrameKey Key(char letter) override {
    const VideoMISRPayload payload = Parsed(MisrOf(letter));
    // Key and Table pass the same shape. Keys built with different shapes could cover different
    // words and would not be comparable.
    return FrameKey::Of(MisrFrameKey(payload.record, Shape()));
  }
  SignatureTable Table(const std::string &letters) override {
    VideoCRCCheckerHandle handle;
    EXPECT_EQ(VideoCRCCheckerInit(&handle, 1, VIDEO_CRC_MODE_MISR), VIDEO_CRC_OK);
    // The handle's file name and output directory are filled in before configure is called, and
    // the same path is read back below.
    snprintf(handle.fileName, sizeof handle.fileName, "ref.misr");
    snprintf(handle.outputDir, sizeof handle.outputDir, "%s", dir_.path().c_str());
    EXPECT_EQ(handle.ops.configure(&handle, dir_.path().c_str()), VIDEO_CRC_OK);
    for (char letter : letters) {
      // Recording starts from a fresh, unparsed payload for each letter, while Key takes its
      // record from a payload that has already been through a check.
      VideoMISRPayload payload = framesig_test::MisrPayload(MisrOf(letter));
      int32_t match = 0;
      EXPECT_EQ(handle.ops.checkFrame(&handle, nullptr, &payload, 0, &match), VIDEO_CRC_OK);
    }
    // The recording handle is finished before its file is opened for reading.
    handle.ops.destroy(&handle);
    SignatureTable table;
    std::string error;
    EXPECT_TRUE(ReadMisrReference(dir_.File("ref.misr"), Shape(), &table, &error)) << error;
    return table;
  }

 private:
  // Any letter would do for the shape, since MisrOf gives them all the same layout: two buffers in
  // the first field. The counts passed on are therefore 2 and 0.
  static MisrShape Shape() {
    const MisrFrame frame = MisrOf('A');
    return ShapeOf(Parsed(frame), static_cast<uint32_t>(frame.first.size()), 0);
  }
  TempDir dir_;
};

// Writes a reported cause in the notation of the scenario table. A frame without a cause becomes
// "-" and an unexpected kind "?"; neither stands as a word in the table, so both fail the
// comparison.
std::string Expected(const FrameCause &cause) {
  if (!cause.hasCause) {
    return "-";
  }
  switch (cause.cause) {
    case Cause::kMatch:
      return "m" + std::to_string(cause.refIndex);
    case Cause::kMismatch:
      return "x" + std::to_string(cause.refIndex);
    case Cause::kRepeat:
      return "r" + std::to_string(cause.repeatOf);
    case Cause::kMoved:
      // Only a positive displacement needs its sign added, as to_string already writes the minus:
      // "v3+1" but "v2-3".
      return "v" + std::to_string(cause.refIndex) + (cause.displacement > 0 ? "+" : "") +
             std::to_string(cause.displacement);
    case Cause::kExtra:
      return "e";
    case Cause::kDropped:
      break;
  }
  return "?";
}

// The bool picks the signature kind: true for MISR, false for CRC.
class Scenarios : public ::testing::TestWithParam<std::tuple<Scenario, bool>> {};

TEST_P(Scenarios, EveryFrameGetsItsCause) {
  const Scenario &scenario = std::get<0>(GetParam());
  std::unique_ptr<Kind> kind;
  if (std::get<1>(GetParam())) {
    kind.reset(new MisrKind);
  } else {
    kind.reset(new CrcKind);
  }
  const SignatureTable table = kind->Table(scenario.reference);
  // Expected causes name entries by position, so a lost or extra entry would shift them all.
  // Stopping here keeps a bad table from looking like a diagnosis fault.
  ASSERT_EQ(table.size(), strlen(scenario.reference));
  DiagnosisOptions options;
  options.skipDuplicates = scenario.skipDuplicates;
  DiagnosisRecorder recorder;
  StreamDiagnosis diagnosis(table, options, &recorder);
  for (const char *c = scenario.input; *c != '\0'; ++c) {
    diagnosis.Add(kind->Key(*c));
  }
  // Entries missing after the last frame can only be known once the input has ended. For
  // EmptyInput no frame is added at all, and entries 0 to 2 must still be reported.
  diagnosis.Finish();

  std::string causes;
  std::string dropped;
  uint64_t nextFrame = 0;
  for (const DiagnosisRecorder::Event &event : recorder.events) {
    if (event.isFrame) {
      // Frame events must number 0, 1, 2 and so on without a gap. Dropped entries do not advance
      // the count.
      EXPECT_EQ(event.frame.frame, nextFrame++) << "frames are told in input order";
      causes += (causes.empty() ? "" : " ") + Expected(event.frame);
    } else {
      // Drops are gathered apart from the frames, so this test checks their own order but not
      // where they fall between frames.
      dropped += (dropped.empty() ? "" : " ") + std::to_string(event.dropped.refIndex);
    }
  }
  EXPECT_EQ(causes, scenario.causes);
  EXPECT_EQ(dropped, scenario.dropped);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, Scenarios,
                         ::testing::Combine(::testing::ValuesIn(kScenarios), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<Scenarios::ParamType> &param) {
                           // Test names must be unique within the suite, so the kind is appended:
                           // SingleDropCrc and SingleDropMisr.
                           return std::string(std::get<0>(param.param).name) +
                                  (std::get<1>(param.param) ? "Misr" : "Crc");
                         });

}  // namespace
}  // namespace framesig::host
