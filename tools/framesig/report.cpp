/*
 * Carries a run's results to its reports and sums them up. Summary counts frames by verdict as
 * they arrive, while Reports passes each event to its sinks in the order they were added, looking
 * for a write error after each one. A report that fails is told of once and gets no more frames,
 * and the others go on. ReportFile owns the stream a report is written to, and OutcomeLine turns
 * the final counts into one line.
 */
#include "report.h"

#include <errno.h>
#include <string.h>

#include "framesig.h"
#include "message.h"

namespace framesig::cli {

void Summary::Add(const FrameResult &result) {
  ++frames;
  // The verdict's number is the index, which Failed relies on when it turns indexes back into
  // verdicts.
  ++counts[static_cast<int>(result.verdict)];
  if (host::VerdictCompared(result.verdict)) {
    ++compared;
  }
  if (result.suspicion != host::Suspicion::kNone) {
    ++suspicious;
  }
}

uint64_t Summary::Failed() const {
  uint64_t failed = 0;
  for (int v = 0; v < host::kVerdictCount; ++v) {
    if (host::VerdictFails(static_cast<host::Verdict>(v))) {
      failed += counts[v];
    }
  }
  return failed;
}

void Reports::Add(std::unique_ptr<ReportSink> sink, FILE *out, const std::string &name) {
  entries_.push_back(Entry{std::move(sink), out, name, false});
}

void Reports::Check(Entry *entry, int reason) {
  // ferror decides whether a write failed, and it stays set, so the failed flag is what keeps the
  // message from being repeated. The reason only words the message; EIO stands in when errno was
  // left at 0.
  if (entry->failed || ferror(entry->out) == 0) {
    return;
  }
  entry->failed = true;
  failed_ = true;
  PrintError("cannot write " + entry->name + ": " + strerror(reason != 0 ? reason : EIO));
}

void Reports::Begin(const RunInfo &info) {
  for (Entry &entry : entries_) {
    // Cleared so that an errno left by earlier work is not given as the reason for this write's
    // failure.
    errno = 0;
    entry.sink->Begin(info);
    Check(&entry, errno);
  }
}

void Reports::Frame(const FrameResult &result) {
  for (Entry &entry : entries_) {
    if (!entry.failed) {
      errno = 0;
      entry.sink->Frame(result);
      Check(&entry, errno);
    }
  }
}

void Reports::Dropped(const DroppedResult &dropped) {
  for (Entry &entry : entries_) {
    if (!entry.failed) {
      errno = 0;
      entry.sink->Dropped(dropped);
      Check(&entry, errno);
    }
  }
}

void Reports::End(const Summary &summary) {
  for (Entry &entry : entries_) {
    if (!entry.failed) {
      errno = 0;
      entry.sink->End(summary);
      Check(&entry, errno);
    }
  }
}

bool Reports::Flush() {
  for (Entry &entry : entries_) {
    if (!entry.failed) {
      errno = 0;
      // Output still in the buffer may fail only here, so the result counts once this has run. It
      // is false if a report failed at any point, not just in this flush.
      fflush(entry.out);
      Check(&entry, errno);
    }
  }
  return !failed_;
}

ReportFile::~ReportFile() {
  if (file_ != nullptr && file_ != stdout) {
    fclose(file_);
  }
}

bool ReportFile::Open(const std::string &path, std::string *error) {
  if (path == kStdoutPath) {
    name_ = "report on standard output";
    file_ = stdout;
    return true;
  }
  name_ = "report " + path;
  file_ = fopen(path.c_str(), "w");
  if (file_ == nullptr) {
    *error = "cannot create report " + path + ": " + strerror(errno);
    return false;
  }
  return true;
}

bool ReportFile::Close(std::string *error) {
  // Standard output is let go without being closed or flushed; its write errors show in
  // Reports::Flush.
  if (file_ == nullptr || file_ == stdout) {
    file_ = nullptr;
    return true;
  }
  const bool closed = fclose(file_) == 0;
  // After fclose the stream is gone even on failure, so the pointer is cleared for the destructor
  // not to close it twice.
  file_ = nullptr;
  if (!closed) {
    *error = "cannot write " + name_ + ": " + strerror(errno);
  }
  return closed;
}

std::string FormatSignature(const host::KindInfo &kind, const FrameResult &result) {
  char text[64];
  if (kind.kind == VIDEO_CRC_MODE_MISR) {
    if (!result.hasSignature) {
      // The dashes fill the same widths as the digits, 8 to a value, so columns line up with or
      // without a signature.
      return "dpb --------/-------- opb --------/--------";
    }
    snprintf(text, sizeof text, "dpb %08x/%08x opb %08x/%08x", result.misr.dpbLuma,
             result.misr.dpbChroma, result.misr.opbLuma, result.misr.opbChroma);
    return text;
  }
  if (!result.hasSignature) {
    return "--------";
  }
  // The form of the CRC reference file.
  snprintf(text, sizeof text, "%08X", result.crc);
  return text;
}

std::string OutcomeLine(const RunInfo &info, const Summary &summary) {
  // The order matters: an error outranks any count, and a run in which nothing was compared is
  // named as such, instead of reading "0 of 120 frames failed".
  if (!summary.error.empty()) {
    return "ERROR (" + summary.error + ")";
  }
  const std::string frames = std::to_string(summary.frames);
  if (summary.Passed()) {
    if (info.command == Command::kRecord) {
      return "PASS (" + frames + " frames recorded into " + info.reference + ")";
    }
    return "PASS (all " + frames + " frames passed)";
  }
  if (summary.Failed() == 0 && summary.NothingCompared()) {
    return "FAIL (no frame was compared)";
  }
  std::string line =
      "FAIL (" + std::to_string(summary.Failed()) + " of " + frames + " frames failed";
  if (summary.UncheckedFail()) {
    line += "; " + std::to_string(summary.unchecked) + " reference entries were not reached";
  }
  return line + ")";
}

}  // namespace framesig::cli
