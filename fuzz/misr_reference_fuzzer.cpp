// A MISR reference of arbitrary bytes, driven by a script through the frame
// check in both modes, the set read in every mode, skips and both counts.
//
// Input: script length byte, script, then the reference file's bytes. Each
// script byte is an operation (low nibble) and its argument (high nibble).
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "fuzz_support.h"
#include "misr/misr_set.h"
#include "stream_fixtures.h"

namespace {

using framesig_fuzz::Require;

constexpr uint32_t kStream = 3;
// Payload numbers wrap at this count, so a long script keeps returning to the frames the seeds
// record.
constexpr uint32_t kFrames = 8;

// The values are the low nibble of a script byte, so reordering them changes the meaning of every
// stored input. They run from 0 to 13; 14 and 15 do nothing.
enum Op : uint8_t {
  kCheckSequential,
  kCheckSearch,
  kReadSet,  // the set read itself, mode = argument % 4
  kSkip,
  kPending,
  kTotal,
  kSkipDuplicates,
  kLogMask,
  kBufferCount,   // 0 to 9: 9 is above what a record holds
  kPictureFlags,  // argument bits 0 to 3 map to flags 1, 2, 0x10, 0x20
  kPixelFormat,
  kSecondField,
  kVersion,
  kRebind,
};

// How the next payloads are made.
struct Variant {
  // These defaults match the plain recordings in WriteSeeds, so a script that sets nothing checks
  // the payloads that were recorded. A change made by an operation lasts until another one changes
  // it or the input ends.
  uint32_t buffers = 2;
  uint32_t pictureFlags = 0;
  bool nv12 = true;
  bool secondField = false;
  bool version10 = true;
};

// Builds a new payload each time, so nothing a check writes into one reaches the next. Frame 9
// gives the same payload as frame 1.
VideoMISRPayload MakeVariantPayload(const Variant &variant, uint32_t frame) {
  VideoMISRPayload payload =
      framesig_test::MakePayload(kStream, frame % kFrames, variant.buffers, variant.secondField);
  payload.pictureFlags = variant.pictureFlags;
  if (!variant.nv12) {
    payload.pixelFormat = 0x30323449u;  // "I420"
  }
  if (!variant.version10) {
    payload.version = 0x00020003u;
  }
  return payload;
}

// The statuses a frame check may return for any reference and payload; another value ends the run.
bool IsCheckStatus(int32_t status) {
  switch (status) {
    case VIDEO_CRC_OK:
    case VIDEO_CRC_ERR_BAD_PARAM:
    case VIDEO_CRC_ERR_REF_END:
    case VIDEO_CRC_ERR_REORDER:
    case VIDEO_CRC_ERR_DUPLICATE:
    case VIDEO_CRC_ERR_MISR_MISMATCH:
    case VIDEO_CRC_ERR_MISR_VERSION:
      return true;
    default:
      return false;
  }
}

// Narrower than IsCheckStatus: reorder, duplicate and version results are not accepted from a
// plain set read.
bool IsSetReadStatus(int32_t status) {
  return status == VIDEO_CRC_OK || status == VIDEO_CRC_ERR_BAD_PARAM ||
         status == VIDEO_CRC_ERR_REF_END || status == VIDEO_CRC_ERR_MISR_MISMATCH;
}

// Argument 5 has bits 0 and 2 set and gives 0x1 | 0x10 = 0x11.
uint32_t FlagsOf(uint32_t argument) {
  const uint32_t bits[] = {0x1, 0x2, 0x10, 0x20};
  uint32_t flags = 0;
  for (uint32_t bit = 0; bit < 4; ++bit) {
    flags |= (argument >> bit & 1u) != 0 ? bits[bit] : 0;
  }
  return flags;
}

// The inverse of the split in the target's loop: OpByte(kReadSet, 3) is 0x32. The argument must
// stay below 16, since higher bits are lost in the cast.
uint8_t OpByte(Op op, uint8_t argument = 0) {
  return static_cast<uint8_t>(op | argument << 4);
}

// The reference a generating checker writes for frames `frames` of a variant.
std::string RecordedReference(const Variant &variant, const std::vector<uint32_t> &frames) {
  // The frame list may repeat or swap numbers, which is how the duplicate and reorder seed gets
  // its file.
  return framesig_fuzz::Recording(VIDEO_CRC_MODE_MISR, [&](framesig_test::Checker &checker) {
    for (uint32_t frame : frames) {
      VideoMISRPayload payload = MakeVariantPayload(variant, frame);
      int32_t match = 0;
      checker.Check(payload, &match);
    }
  });
}

std::string WithCrLf(const std::string &text) {
  std::string crlf;
  for (char c : text) {
    crlf += c == '\n' ? "\r\n" : std::string(1, c);
  }
  return crlf;
}

void WriteSeeds(const char *dir) {
  using framesig_fuzz::ScriptInput;
  using framesig_fuzz::WriteSeed;
  const std::vector<uint32_t> inOrder = {0, 1, 2, 3, 4, 5, 6, 7};
  // Each check advances the target's frame number, so eight checks with argument 0 ask for
  // payloads 0 to 7 in order.
  const std::vector<uint8_t> eightChecks(8, OpByte(kCheckSequential));
  Variant plain;
  WriteSeed(dir, "sequential", ScriptInput(eightChecks, RecordedReference(plain, inOrder)));

  // Three buffers with second-field lines, checked with counts in between.
  Variant fields;
  fields.buffers = 3;
  fields.secondField = true;
  // The script has to set the same buffer count and second field as the recording, because the
  // target starts from the default Variant.
  std::vector<uint8_t> script = {OpByte(kBufferCount, 3), OpByte(kSecondField, 1), OpByte(kTotal)};
  script.insert(script.end(), 4, OpByte(kCheckSequential));
  script.insert(script.end(), {OpByte(kSkip), OpByte(kTotal), OpByte(kCheckSequential),
                               OpByte(kPending), OpByte(kCheckSequential)});
  WriteSeed(dir, "second-field", ScriptInput(script, RecordedReference(fields, inOrder)));

  // A repeated and a swapped frame: duplicate and reorder classification.
  const std::string repeated = RecordedReference(plain, {0, 1, 2, 2, 3, 5, 4, 6, 7});
  // Nine recorded sets meet eight checks that expect 0 to 7 in order.
  WriteSeed(dir, "duplicate-reorder", ScriptInput(eightChecks, repeated));

  // Search mode and the set read in every mode, on CRLF line ends.
  script = {OpByte(kLogMask, 15),       OpByte(kCheckSearch, 5),  OpByte(kCheckSearch, 1),
            OpByte(kReadSet, 0),        OpByte(kReadSet, 1),      OpByte(kReadSet, 2),
            OpByte(kReadSet, 3),        OpByte(kPictureFlags, 4), OpByte(kReadSet, 4),
            OpByte(kPixelFormat, 1),    OpByte(kCheckSequential), OpByte(kRebind),
            OpByte(kSkipDuplicates, 1), OpByte(kPending)};
  // The two searches ask for frame 0 + 5 = 5 and then 1 + 1 = 2, so the second looks for an
  // earlier frame. kReadSet with argument 4 is mode 0 again, this time with picture flag 0x10 set.
  WriteSeed(dir, "search-crlf", ScriptInput(script, WithCrLf(RecordedReference(plain, inOrder))));

  // Refused and unparsed payloads against a short reference.
  script = {OpByte(kBufferCount, 9),  OpByte(kCheckSequential), OpByte(kBufferCount, 0),
            OpByte(kCheckSequential), OpByte(kBufferCount, 2),  OpByte(kVersion, 1),
            OpByte(kCheckSequential), OpByte(kCheckSearch)};
  // Refused checks advance the frame number too, so the last two ask for payloads 2 and 3, which
  // this reference does not hold.
  WriteSeed(dir, "refused", ScriptInput(script, RecordedReference(plain, {0, 1})));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  return framesig_fuzz::WriteSeedsWhenAsked(WriteSeeds);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Static, so one file serves the whole process and is rewritten for each input; a new one per
  // input would soon fill the table of paths.
  static framesig_fuzz::ReferenceFile reference(".misr");
  const framesig_fuzz::Script script = framesig_fuzz::StartScript(reference, data, size);

  framesig_test::Checker checker(0, VIDEO_CRC_MODE_MISR);
  VideoCRCCheckerHandle &handle = checker.handle();
  Require(checker.ConfigureReference("", reference.path()) == VIDEO_CRC_OK,
          "a MISR reference that exists binds");
  Variant variant;
  uint32_t frame = 0;
  bool haveTotal = false;
  uint32_t total = 0;
  for (size_t step = 0; step < script.opCount; ++step) {
    const uint8_t op = script.ops[step] & 0x0F;
    const uint8_t argument = script.ops[step] >> 4;
    const uint32_t frameCountBefore = handle.frameCount;
    switch (op) {
      case kCheckSequential:
      case kCheckSearch: {
        // Set before every check, since an earlier operation may have left the other mode.
        handle.ops.setCheckMode(
            &handle, op == kCheckSearch ? VIDEO_CRC_CHECK_SEARCH : VIDEO_CRC_CHECK_SEQUENTIAL);
        // The argument jumps ahead of the running number: frame 6 with argument 3 gives 9, which
        // wraps to payload 1.
        VideoMISRPayload payload = MakeVariantPayload(variant, frame + argument);
        // Neither 0 nor 1, so a check that leaves the flag unwritten fails the comparison below.
        int32_t match = -1;
        const int32_t status = checker.Check(payload, &match);
        Require(IsCheckStatus(status), "the check returns a documented status");
        Require(match == (status == VIDEO_CRC_OK ? 1 : 0), "the match flag follows the status");
        Require(handle.frameCount >= frameCountBefore, "frameCount never goes back");
        ++frame;
        break;
      }
      case kReadSet: {
        VideoMISRPayload payload = MakeVariantPayload(variant, frame + argument);
        // Left uninitialised: the second count required below must be written by the call itself,
        // even when it returns an error.
        VideoMISRRecord refRecord;
        const int32_t status = VideoCRCCheckerReadRefMISRSet(
            &handle, &refRecord, &payload.record, payload.pixelFormat, payload.pictureFlags,
            static_cast<framesig::MisrSetMode>(argument % 4));
        Require(IsSetReadStatus(status), "the set read returns a documented status");
        Require(refRecord.fields[1].bufferCount == 0, "the set read leaves the second count 0");
        break;
      }
      // Leaves frame alone, so the next check asks for the payload it would have asked for without
      // the skip.
      case kSkip:
        handle.ops.skipFrameCheck(&handle);
        Require(handle.frameCount >= frameCountBefore, "frameCount never goes back");
        break;
      case kPending:
        handle.ops.getPendingCount(&handle);
        break;
      case kTotal: {
        const uint32_t count = handle.ops.getTotalCount(&handle);
        Require(count == handle.totalCount, "the total count is stored");
        // Compared with the first count of this input, whatever checks, skips or rebinds came
        // between; the file stays the same throughout.
        Require(!haveTotal || count == total, "the total count does not depend on the position");
        haveTotal = true;
        total = count;
        break;
      }
      case kSkipDuplicates:
        // Yields 0, 1 or 2.
        handle.skipDuplicates = argument % 3;
        break;
      case kLogMask:
        VideoCRCCheckerSetLogMask(argument);
        break;
      case kBufferCount:
        variant.buffers = argument % 10;
        break;
      case kPictureFlags:
        variant.pictureFlags = FlagsOf(argument);
        break;
      case kPixelFormat:
        variant.nv12 = (argument & 1) == 0;
        break;
      case kSecondField:
        variant.secondField = (argument & 1) != 0;
        break;
      case kVersion:
        variant.version10 = (argument & 1) == 0;
        break;
      case kRebind:
        // Only the binding starts afresh: variant, frame and the remembered total carry over. The
        // loop goes on using the handle reference taken before it, so the checker must keep the
        // same handle object.
        handle.ops.destroy(&handle);
        Require(checker.ConfigureReference("", reference.path()) == VIDEO_CRC_OK,
                "a MISR reference binds again");
        break;
      default:
        break;
    }
  }
  return 0;
}
