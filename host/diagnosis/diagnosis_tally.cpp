/*
 * Turns the causes of frames and dropped entries into counts, the first divergence and a limited
 * list of faults in words. AddFrame and AddDropped each count, set first_ once and hand AddFault a
 * run one long, which extends the last run or starts another. Faults must come in stream order,
 * since AddFault compares only with the last run and first_ keeps whichever came first. The const
 * methods then render runs_: Paragraph and Compact through Join, with Plain or Short for the
 * wording, and FaultLines through Line.
 */
#include "diagnosis/diagnosis_tally.h"

#include <stdio.h>

namespace framesig::host {

namespace {

// A diagnosis names this many runs of faults; the rest are counted.
constexpr size_t kListedRuns = 20;

std::string Number(uint64_t value) {
  return std::to_string(value);
}

// The minus sign comes from to_string, so only the plus is added: 3 gives "+3", -2 gives "-2" and
// 0 stays "0".
std::string Signed(int64_t value) {
  return (value > 0 ? "+" : "") + std::to_string(value);
}

std::string Hex(uint32_t value) {
  char text[16];
  snprintf(text, sizeof text, "%08X", value);
  return text;
}

// The first-buffer signature words that differ: "dpb luma expected
// 00001000, got 00001001"; empty when the set differs elsewhere.
std::string MisrDifference(const MisrSignature &expected, const MisrSignature &actual) {
  const struct {
    const char *name;
    uint32_t expected;
    uint32_t actual;
  } words[] = {{"dpb luma", expected.dpbLuma, actual.dpbLuma},
               {"dpb chroma", expected.dpbChroma, actual.dpbChroma},
               {"opb luma", expected.opbLuma, actual.opbLuma},
               {"opb chroma", expected.opbChroma, actual.opbChroma}};
  std::string text;
  char word[80];
  for (const auto &w : words) {
    if (w.expected != w.actual) {
      // The MISR file writes its signatures in lower case.
      snprintf(word, sizeof word, "%s expected %08x, got %08x", w.name, w.expected, w.actual);
      text += (text.empty() ? "" : ", ") + std::string(word);
    }
  }
  return text;
}

}  // namespace

void DiagnosisTally::AddFrame(const FrameCause &cause) {
  if (!cause.hasCause) {
    return;
  }
  // Counted before the return below, so that Count(Cause::kMatch) works although a match is no
  // fault.
  ++counts_[static_cast<int>(cause.cause)];
  if (cause.cause == Cause::kMatch) {
    return;
  }
  if (!first_.found) {
    first_.found = true;
    first_.hasFrame = true;
    first_.frame = cause.frame;
    first_.hasRefIndex = cause.hasRefIndex;
    first_.refIndex = cause.refIndex;
    first_.cause = cause.cause;
  }
  AddFault(Run{cause.cause, cause.frame, cause.frame, cause.refIndex, cause.repeatOf,
               cause.displacement, cause.hasSignatures, cause.expected, cause.actual,
               cause.hasMisrSignatures, cause.expectedMisr, cause.actualMisr});
}

void DiagnosisTally::AddDropped(const DroppedEntry &entry) {
  ++counts_[static_cast<int>(Cause::kDropped)];
  dropped_.push_back(entry.refIndex);
  // hasFrame stays false in this branch, which tells a reader of first_ that its frame number
  // means nothing.
  if (!first_.found) {
    first_.found = true;
    first_.hasRefIndex = true;
    first_.refIndex = entry.refIndex;
    first_.cause = Cause::kDropped;
  }
  // Entry numbers go where other causes put frame numbers. AddFault compares causes before it
  // joins, so the two numberings never mix in one run.
  AddFault(Run{Cause::kDropped, entry.refIndex, entry.refIndex, entry.refIndex, 0, 0, false, 0, 0,
               false, MisrSignature{}, MisrSignature{}});
}

// Sums counts_ rather than runs_, so faults joined into a run or left unlisted each count.
uint64_t DiagnosisTally::Faults() const {
  uint64_t faults = 0;
  for (int c = 0; c < kCauseCount; ++c) {
    faults += static_cast<Cause>(c) == Cause::kMatch ? 0 : counts_[c];
  }
  return faults;
}

// Extends the last run if the fault continues it, or else appends a run while there is room. A
// full list still lets its last run grow, but only until one fault is left out. From then on
// unlisted_ is nonzero and each further fault just adds one to it, even if it would fit the last
// run.
void DiagnosisTally::AddFault(const Run &fault) {
  if (unlisted_ == 0 && !runs_.empty()) {
    Run &last = runs_.back();
    const bool next = last.cause == fault.cause && fault.first == last.last + 1;
    const uint64_t length = last.last - last.first + 1;
    bool joins = false;
    switch (fault.cause) {
      case Cause::kDropped:
      case Cause::kExtra:
        joins = next;
        break;
      case Cause::kMismatch:
        // Entries must advance with the frames, because the entry range is later derived from
        // refFirst and the run's length. Frames 4-6 from entry 9 have length 3, so frame 7 joins
        // only with entry 12.
        joins = next && fault.refFirst == last.refFirst + length;
        break;
      case Cause::kRepeat:
        // Frames 16 and 17 both repeating 15 join; frame 17 repeating 16 starts its own run, as a
        // run names one origin.
        joins = next && fault.origin == last.origin;
        break;
      // Moved frames end up here and stay runs of one, which is why their wording is singular
      // throughout.
      default:
        break;
    }
    if (joins) {
      // Only the end moves: refFirst and the signatures stay those of the run's first frame, as
      // Line expects.
      last.last = fault.last;
      return;
    }
  }
  if (runs_.size() < kListedRuns && unlisted_ == 0) {
    runs_.push_back(fault);
  } else {
    ++unlisted_;
  }
}

std::string DiagnosisTally::Range(const char *one, const char *many, uint64_t first,
                                  uint64_t last) {
  if (first == last) {
    return std::string(one) + " " + Number(first);
  }
  return std::string(many) + " " + Number(first) + "-" + Number(last);
}

std::string DiagnosisTally::Plain(const Run &run) {
  const bool single = run.first == run.last;
  const std::string frames = Range("frame", "frames", run.first, run.last);
  switch (run.cause) {
    case Cause::kDropped:
      return Range("reference frame", "reference frames", run.first, run.last) +
             (single ? " was" : " were") + " never shown (dropped)";
    case Cause::kRepeat:
      return frames + (single ? " repeats" : " repeat") + " frame " + Number(run.origin);
    case Cause::kMismatch:
      return frames + (single ? " differs" : " differ") + " from " +
             Range("reference frame", "reference frames", run.refFirst,
                   run.refFirst + (run.last - run.first)) +
             " (mismatch)";
    case Cause::kMoved:
      return frames + " shows reference frame " + Number(run.refFirst) + " (moved by " +
             Signed(run.displacement) + ")";
    case Cause::kExtra:
      return frames + (single ? " has" : " have") + " no reference frame (extra)";
    case Cause::kMatch:
      break;
  }
  return frames;
}

std::string DiagnosisTally::Short(const Run &run) {
  const std::string frames = Range("frame", "frames", run.first, run.last);
  switch (run.cause) {
    case Cause::kDropped:
      return "dropped " + Range("ref", "refs", run.first, run.last);
    case Cause::kRepeat:
      return frames + " repeat of " + Number(run.origin);
    case Cause::kMismatch:
      return frames + " mismatch " +
             Range("ref", "refs", run.refFirst, run.refFirst + (run.last - run.first));
    case Cause::kMoved:
      return frames + " moved ref " + Number(run.refFirst) + " (" + Signed(run.displacement) + ")";
    case Cause::kExtra:
      return frames + " extra";
    case Cause::kMatch:
      break;
  }
  return frames;
}

std::string DiagnosisTally::Line(const Run &run) {
  const bool single = run.first == run.last;
  const std::string frames = Range("frame", "frames", run.first, run.last);
  switch (run.cause) {
    case Cause::kDropped:
      return Range("reference frame", "reference frames", run.first, run.last) + " dropped";
    case Cause::kMismatch: {
      std::string line = frames + (single ? " differs" : " differ") + " from " +
                         Range("reference frame", "reference frames", run.refFirst,
                               run.refFirst + (run.last - run.first));
      // The signatures belong to the first frame of a range, so the text names it: "frames 4-6
      // differ from reference frames 9-11, frame 4: expected ...".
      const std::string at = single ? ": " : ", frame " + Number(run.first) + ": ";
      if (run.hasSignatures) {
        line += at + "expected " + Hex(run.expected) + ", got " + Hex(run.actual);
      } else if (run.hasMisrSignatures) {
        const std::string words = MisrDifference(run.expectedMisr, run.actualMisr);
        line += words.empty() ? "" : at + words;
      }
      return line;
    }
    case Cause::kMoved:
      return frames + " shows reference frame " + Number(run.refFirst) + " (moved " +
             Signed(run.displacement) + ")";
    case Cause::kExtra:
      return frames + (single ? " has" : " have") + " no reference frame";
    case Cause::kRepeat:
    case Cause::kMatch:
      break;
  }
  return Plain(run);
}

std::vector<std::string> DiagnosisTally::FaultLines() const {
  std::vector<std::string> lines;
  for (const Run &run : runs_) {
    lines.push_back(Line(run));
  }
  return lines;
}

std::string DiagnosisTally::Join(std::string (*tell)(const Run &), const char *more) const {
  std::string text;
  for (const Run &run : runs_) {
    text += (text.empty() ? "" : "; ") + tell(run);
  }
  if (unlisted_ != 0) {
    // The separator needs no check for empty text: unlisted_ grows only once runs_ is full, so a
    // run has been told before it.
    text += "; " + Number(unlisted_) + more;
  }
  return text;
}

std::string DiagnosisTally::Paragraph() const {
  return Join(&DiagnosisTally::Plain, " more faults");
}

std::string DiagnosisTally::Compact() const {
  return Join(&DiagnosisTally::Short, " more");
}

}  // namespace framesig::host
