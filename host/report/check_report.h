// The check report: what a check or record run says of its input, frame by
// frame, as its JSON report holds it. The command writes it; the suite keeps
// one per stream, and a merge, the suite's tables and JUnit failures and the
// HTML pages read it back.
#ifndef FRAMESIG_HOST_REPORT_CHECK_REPORT_H
#define FRAMESIG_HOST_REPORT_CHECK_REPORT_H

#include <stdint.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "checker/misr_signature.h"
#include "checker/verdict.h"
#include "diagnosis/cause.h"
#include "framesig.h"

namespace framesig::host {

// How many frames (and, for kDropped, reference entries) have each cause.
using CauseCounts = std::array<uint64_t, kCauseCount>;

// Where the input first leaves its reference: a frame, a reference entry
// (a dropped one has no frame), both, or neither.
struct ReportedDivergence {
  std::optional<uint64_t> frame;
  std::optional<uint64_t> refIndex;
};

struct CheckReport {
  // What was run; written before the first frame.
  struct Run {
    std::string tool;     // "framesig"
    std::string version;  // of the tool
    std::string command;  // "check", "record"
    uint32_t kind = VIDEO_CRC_MODE_CRC;
    std::string referenceKind;  // the library's name of the kind: "CrcFile", "MisrFile"
    std::string reference;
    std::string input;
    std::string layout;  // "nv12 176x144", "800-byte MISR payloads"
    std::string mode;    // "sequential", "search", "record"
  };

  struct Frame {
    uint64_t frame = 0;  // 0-based number of the frame in the input
    Verdict verdict = Verdict::kError;
    int32_t status = 0;  // the library's status
    // The frame's signature, when it has one: a CRC report's CRC, a MISR
    // report's signatures and whether they look powered down.
    std::optional<uint32_t> crc;
    std::optional<MisrSignature> misr;
    std::optional<std::string> md5;  // an MD5 report's: 32 hexadecimal digits
    Suspicion suspicion = Suspicion::kNone;
    // What the alignment with the reference made of the frame.
    std::optional<Cause> cause;
    std::optional<uint64_t> refIndex;     // the entry it shows, where it has its place
    std::optional<int64_t> displacement;  // moved: how far from its place
    // A mismatch: the CRC of the reference entry it stands at, or the first
    // buffer's signatures of the reference set.
    std::optional<uint32_t> expected;
    std::optional<MisrSignature> expectedMisr;
    // A mismatched frame checked against a golden with band signatures
    // (REF.bands): the rows that differ, "Y rows 320-383 and UV rows 160-191".
    std::optional<std::string> bands;
  };

  // Its counts are the causes'; the library's verdicts are counted apart,
  // for the callers of its contract, and decide none of them.
  struct Summary {
    uint64_t frames = 0;
    uint64_t matched = 0;  // frames that match their reference frame (a search: found)
    uint64_t failed = 0;   // frames with a fault
    std::array<uint64_t, kVerdictCount> counts = {};  // the library's verdicts: frames of each
    uint64_t libraryFailed = 0;                       // frames the library's verdicts fail
    uint64_t suspicious = 0;
    uint64_t compared = 0;               // frames compared with a reference entry
    std::optional<uint64_t> notReached;  // entries left after the last frame, where known
    bool passed = false;
    double seconds = 0;
    std::optional<CauseCounts> causes;  // where every frame has a cause
    std::string diagnosis;              // in plain words; empty when nothing is wrong
    // The likely cause when no frame, or nearly none, matched
    // (diagnosis/geometry_hint.h); in the JSON only when there is one.
    std::optional<std::string> hint;
  };

  // What the run came to; written after the last frame.
  struct End {
    bool interrupted = false;
    std::vector<uint64_t> dropped;   // entries no frame shows (or found)
    std::vector<uint64_t> repeated;  // a search: entries found by more frames than held them
    std::optional<ReportedDivergence> firstDivergence;
    std::vector<std::string> faults;  // a line per run of faults: "reference frame 9 dropped"
    uint64_t moreFaults = 0;          // faults after those lines
    Summary summary;
    // An MD5 check of the whole stream: its MD5 and the reference's.
    std::optional<std::string> streamMd5;
    std::optional<std::string> expectedStreamMd5;
    std::string result;                // the headline: "PASS (...)", "FAIL: ...", "ERROR (...)"
    std::optional<std::string> error;  // the problem that stopped the run
  };

  Run run;
  std::vector<Frame> frames;
  End end;
};

// The summary's member that holds the library's verdicts, counted.
constexpr const char kLibraryStatusesKey[] = "libraryStatuses";

// The key of a verdict's count in the summary: its name, in camel case
// where it has a space ("referenceEnded").
const char *VerdictCountKey(Verdict verdict);

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_REPORT_CHECK_REPORT_H
