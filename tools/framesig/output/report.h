// The results of a run and the report back ends that present them: text on
// standard output, JSON and JUnit XML files.
#ifndef FRAMESIG_TOOLS_OUTPUT_REPORT_H
#define FRAMESIG_TOOLS_OUTPUT_REPORT_H

#include <stdint.h>
#include <stdio.h>

#include <memory>
#include <string>
#include <vector>

#include "checker/kind.h"
#include "checker/md5_digest.h"
#include "checker/misr_signature.h"
#include "checker/verdict.h"
#include "diagnosis/cause.h"
#include "diagnosis/cause_queue.h"
#include "diagnosis/diagnosis_tally.h"
#include "diagnosis/run_outcome.h"
#include "options.h"
#include "program/report_output.h"
#include "report/control_characters.h"

namespace framesig::cli {

class Progress;

struct FrameResult {
  uint64_t frame = 0;  // 0-based number of the frame in the input
  host::Verdict verdict = host::Verdict::kError;
  int32_t status = 0;  // the library's status; 0 for a skipped frame
  bool hasSignature = false;
  uint32_t crc = 0;          // CRC kind
  host::MisrSignature misr;  // MISR kind
  host::Md5Digest md5 = {};  // MD5 kind
  host::Suspicion suspicion = host::Suspicion::kNone;
  // What the alignment with the reference made of the frame (sequential
  // checks; no cause otherwise).
  host::FrameCause cause;
  // Its band signatures, where the golden has them (REF.bands), and for a
  // mismatched frame the rows they name.
  std::vector<uint32_t> bands;
  std::string bandsDiffer;
};

// A reference entry that no frame of a sequential check shows.
struct DroppedResult {
  uint64_t refIndex = 0;
  bool hasSignature = false;  // CRC kind: the entry's CRC
  uint32_t crc = 0;
};

struct RunInfo {
  Command command = Command::kCheck;
  host::KindInfo kind;
  std::string input;      // as the reports name it
  std::string reference;  // path of the reference read or written
  std::string layout;     // "nv12 176x144", "800-byte MISR payloads"
  bool search = false;
};

struct Summary {
  // Every frame by the library's verdict and by its cause.
  host::RunOutcome outcome;
  uint64_t suspicious = 0;
  // Sequential checks: the reference entries left after the last frame.
  bool uncheckedKnown = false;
  uint64_t unchecked = 0;
  bool uncheckedFails = false;  // without --frames, left-over entries fail the run
  // A check passes only when it compared some frame with the reference.
  bool needsComparison = false;
  int interrupted = 0;  // the signal that stopped the run, 0 if none
  std::string error;    // the problem that stopped the run, if any
  double seconds = 0;
  // What the alignment (a sequential check) or the look-ups (a search) found.
  host::CauseSummary diagnosis;
  // A whole-stream MD5 check: the stream's MD5 against the reference's, in
  // hexadecimal.
  bool streamChecked = false;
  std::string streamMd5;
  std::string expectedStreamMd5;
  // Where no frame or nearly none matched, its likely cause.
  std::string hint;

  void Add(const FrameResult &result);
  uint64_t frames() const { return outcome.frames(); }
  uint64_t Count(host::Verdict verdict) const { return outcome.Count(verdict); }
  uint64_t compared() const { return outcome.compared(); }
  bool UncheckedFail() const { return uncheckedFails && unchecked != 0; }
  bool NothingCompared() const { return needsComparison && compared() == 0 && !streamChecked; }
  bool StreamMismatch() const { return streamChecked && streamMd5 != expectedStreamMd5; }
  // What the run came to; reference: what a recording's pass names.
  host::Outcome Judge(const std::string &reference) const;
  bool Passed() const { return Judge(std::string()).passed; }
};

class ReportSink {
 public:
  virtual ~ReportSink() = default;
  virtual void Begin(const RunInfo &info) = 0;
  virtual void Frame(const FrameResult &result) = 0;
  // Comes between the frames, where the entry was dropped.
  virtual void Dropped(const DroppedResult &) {}
  virtual void End(const Summary &summary) = 0;
};

// Fans every event out to the back ends. A report that cannot be written
// (a full disc, a reader that went away, no memory left for it) is said so
// once on standard error and gets no more events; the others, and the run,
// go on.
class Reports {
 public:
  // A report on a stream that is no file of its own (the text report on
  // standard output), or with out null one that writes files of its own
  // (the frame dump); messages name it as name.
  void AddStream(std::unique_ptr<ReportSink> sink, FILE *out, const std::string &name);
  // A report file ("-": standard output), opened when the run starts so
  // that an unwritable path is noticed before any work is done; make gives
  // the sink that writes into it. On failure returns false with *error.
  bool AddFile(const std::string &path, std::unique_ptr<ReportSink> (*make)(FILE *),
               std::string *error);
  void Begin(const RunInfo &info);
  void Frame(const FrameResult &result);
  void Dropped(const DroppedResult &dropped);
  void End(const Summary &summary);
  // Flushes every report and puts each report file written whole in place;
  // one that was not keeps what its file held. Returns false when some
  // report was not written whole.
  bool Finish();

 private:
  struct Entry {
    std::unique_ptr<ReportOutput> output;  // null for a stream; outlives the sink
    std::unique_ptr<ReportSink> sink;
    FILE *out;
    std::string name;
    bool failed;
  };
  // Gives the event to every report still written.
  template <typename Event>
  void Send(const Event &event);
  // After an event: notices a failed write of the entry's report.
  void Check(Entry *entry, int reason);
  void Fail(Entry *entry, const std::string &reason);

  std::vector<Entry> entries_;
  bool failed_ = false;
};

// everyFrame: a line per frame; otherwise lines for the faults only, a run
// of frames with one fault on one line.
std::unique_ptr<ReportSink> MakeTextReport(FILE *out, bool quiet, bool everyFrame,
                                           Progress *progress);
std::unique_ptr<ReportSink> MakeJsonReport(FILE *out);
std::unique_ptr<ReportSink> MakeJunitReport(FILE *out);
// A page drawn from the JSON report of the run, written when the run ends.
std::unique_ptr<ReportSink> MakeHtmlReport(FILE *out);

// The frame's signature as text: "1A2B3C4D" for a CRC (as the reference
// file writes it), "dpb 0000005b/0000001c opb 0000005b/0000001c" for MISR,
// dashes when it is not known.
std::string FormatSignature(const host::KindInfo &kind, const FrameResult &result);

// The one-line outcome, told by the causes: "PASS (all 24 frames passed)",
// "FAIL: reference frame 9 dropped; frame 16 repeats frame 15 (23 of 24
// frames match)", "ERROR (...)".
std::string OutcomeLine(const RunInfo &info, const Summary &summary);

}  // namespace framesig::cli

#endif  // FRAMESIG_TOOLS_OUTPUT_REPORT_H
