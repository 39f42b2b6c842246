#include "check_diagnosis.h"

#include <sys/stat.h>

#include <algorithm>

#include "diagnosis/reference_table.h"
#include "framesig.h"

namespace framesig::cli {

CheckDiagnosis::CheckDiagnosis(const Options &options, uint32_t kind, Reports *reports,
                               Summary *summary)
    : options_(options),
      kind_(kind),
      active_(options.command == Command::kCheck),
      reports_(reports),
      summary_(summary) {}

bool CheckDiagnosis::Open(std::string *error) {
  // The library reads the reference once; a pipe or a device cannot be read
  // a second time for the alignment, which then gives no causes.
  struct stat file = {};
  active_ = active_ && stat(options_.reference.c_str(), &file) == 0 && S_ISREG(file.st_mode);
  if (!active_ || kind_ != VIDEO_CRC_MODE_CRC) {
    return true;
  }
  if (!host::ReadCrcReference(options_.reference, &table_, error)) {
    return false;
  }
  tableRead_ = true;
  Start();
  return true;
}

bool CheckDiagnosis::ReadMisrTable(const host::MisrShape &shape) {
  std::string error;
  tableRead_ = true;
  if (!host::ReadMisrReference(options_.reference, shape, &table_, &error)) {
    summary_->error = error;
    return false;
  }
  Start();
  return true;
}

void CheckDiagnosis::Start() {
  if (options_.search) {
    search_.reset(new host::SearchTally(table_));
    return;
  }
  host::DiagnosisOptions diagnosis;
  diagnosis.window = options_.window;
  diagnosis.skipDuplicates = options_.skipDuplicates;
  stream_.reset(new host::StreamDiagnosis(table_, diagnosis, this));
}

void CheckDiagnosis::Frame(const FrameResult &result, const FrameIdentity &identity) {
  if (!active_) {
    Pass(result);
    return;
  }
  if (!tableRead_ && identity.hasShape && host::HasSet(identity.shape)) {
    ReadMisrTable(identity.shape);
  }
  const bool aligned = identity.aligned && (stream_ || search_);
  if (search_ && aligned) {
    search_->Add(identity.key);
  }
  if (!stream_) {
    // Search mode keeps the library's verdicts; before a MISR reference is
    // read (no frame with a set yet) nothing can be aligned.
    ++beforeStart_;
    Pass(result);
    return;
  }
  if (!aligned) {
    unaligned_.push_back(result.frame);
  }
  held_.push_back(Held{result, aligned, false});
  if (aligned) {
    ++aligned_;
    stream_->Add(identity.key);
  }
  Release();
}

// The alignment counts only the frames it sees; the reports name frames by
// their number in the input.
void CheckDiagnosis::OnFrame(const host::FrameCause &cause) {
  for (Held &held : held_) {
    if (held.aligned && !held.told) {
      held.told = true;
      held.result.cause = cause;
      held.result.cause.frame = held.result.frame;
      if (cause.cause == host::Cause::kRepeat) {
        held.result.cause.repeatOf = InputFrame(cause.repeatOf);
      }
      tally_.AddFrame(held.result.cause);
      break;
    }
  }
  Release();
}

void CheckDiagnosis::OnDropped(const host::DroppedEntry &entry) {
  tally_.AddDropped(entry);
  Release();
  DroppedResult dropped;
  dropped.refIndex = entry.refIndex;
  if (kind_ == VIDEO_CRC_MODE_CRC) {
    dropped.hasSignature = true;
    dropped.crc = static_cast<uint32_t>(table_[entry.refIndex]);
  }
  reports_->Dropped(dropped);
}

// Frames leave in input order, each once its cause is known; a frame the
// alignment never sees leaves with the frame before it.
void CheckDiagnosis::Release() {
  while (!held_.empty() && (!held_.front().aligned || held_.front().told)) {
    Pass(held_.front().result);
    held_.pop_front();
  }
}

void CheckDiagnosis::Pass(const FrameResult &result) {
  summary_->Add(result);
  reports_->Frame(result);
}

// The input frame that the alignment counted as its frame `aligned`.
uint64_t CheckDiagnosis::InputFrame(uint64_t aligned) const {
  uint64_t frame = aligned + beforeStart_;
  for (uint64_t skipped : unaligned_) {
    if (skipped > frame) {
      break;
    }
    ++frame;
  }
  return frame;
}

void CheckDiagnosis::Finish(bool wholeInput) {
  if (stream_) {
    stream_->Finish(wholeInput && !options_.framesGiven);
  }
  Release();
  // Frames held for a reference that was never read.
  for (const Held &held : held_) {
    Pass(held.result);
  }
  held_.clear();
  DiagnosisSummary &d = summary_->diagnosis;
  if (stream_) {
    d.aligned = true;
    for (int c = 0; c < host::kCauseCount; ++c) {
      d.causes[c] = tally_.Count(static_cast<host::Cause>(c));
    }
    d.dropped = tally_.dropped();
    d.first = tally_.firstDivergence();
    d.paragraph = tally_.Paragraph();
    d.compact = tally_.Compact();
  } else if (search_) {
    d.searched = true;
    d.dropped = search_->Dropped();
    d.repeated = search_->Repeated();
    d.paragraph = host::SearchParagraph(d.dropped, d.repeated);
    d.compact = host::SearchCompact(d.dropped, d.repeated);
  }
}

}  // namespace framesig::cli
