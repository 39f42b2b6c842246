/*
 * Passes the events of a run to several reports and keeps a failure in one from stopping the
 * others. Reports holds an entry per report; Begin, Frame, Dropped and End go through Send, which
 * turns exceptions and stream errors into a failed entry. Finish then flushes the streams and
 * commits or discards the report files. Summary gathers the totals alongside and judges the run
 * from them.
 */
#include "output/report.h"

#include <errno.h>
#include <string.h>

#include <exception>
#include <new>

#include "framesig.h"
#include "program/message.h"

namespace framesig::cli {

void Summary::Add(const FrameResult &result) {
  outcome.Frame(result.verdict, result.cause);
  if (result.suspicion != host::Suspicion::kNone) {
    ++suspicious;
  }
}

// A whole-stream MD5 comparison stands in for frame comparisons, so it clears needsComparison.
// Left-over reference entries are passed on only where they fail the run; otherwise 0 is given.
host::Outcome Summary::Judge(const std::string &reference) const {
  host::RunFacts facts;
  facts.recording = !needsComparison;
  facts.reference = reference;
  facts.needsComparison = needsComparison && !streamChecked;
  facts.streamChecked = streamChecked;
  facts.streamMd5 = streamMd5;
  facts.expectedStreamMd5 = expectedStreamMd5;
  facts.notReached = UncheckedFail() ? unchecked : 0;
  facts.error = error;
  return outcome.Judge(facts, diagnosis);
}

void Reports::AddStream(std::unique_ptr<ReportSink> sink, FILE *out, const std::string &name) {
  entries_.push_back(Entry{nullptr, std::move(sink), out, name, false});
}

bool Reports::AddFile(const std::string &path, std::unique_ptr<ReportSink> (*make)(FILE *),
                      std::string *error) {
  std::unique_ptr<ReportOutput> output(new ReportOutput);
  std::string reason;
  if (!output->Open(path, &reason)) {
    *error = "cannot create report " + path + ": " + reason;
    return false;
  }
  // Fetched before output is moved into the entry, which then owns the file behind this pointer.
  FILE *out = output->file();
  const std::string name = path == kStdoutPath ? "report on standard output" : "report " + path;
  entries_.push_back(Entry{std::move(output), make(out), out, name, false});
  return true;
}

// Marks the entry first, so that Send skips it from now on and never calls the sink that is reset
// below.
void Reports::Fail(Entry *entry, const std::string &reason) {
  entry->failed = true;
  failed_ = true;
  PrintError("cannot write " + entry->name + ": " + reason);
  // What it held goes, so that the other reports have the memory.
  entry->sink.reset();
}

// The stream's error flag stays set once a write fails, so one look after each event is enough.
// Entries without a stream are passed over, and EIO stands in when errno says nothing.
void Reports::Check(Entry *entry, int reason) {
  if (!entry->failed && entry->out != nullptr && ferror(entry->out) != 0) {
    Fail(entry, strerror(reason != 0 ? reason : EIO));
  }
}

template <typename Event>
void Reports::Send(const Event &event) {
  for (Entry &entry : entries_) {
    if (entry.failed) {
      continue;
    }
    // Cleared so that an error left from earlier work is not blamed on this report.
    errno = 0;
    try {
      event(entry.sink.get());
    } catch (const std::bad_alloc &) {
      Fail(&entry, strerror(ENOMEM));
      continue;
    } catch (const std::exception &failure) {
      Fail(&entry, failure.what());
      continue;
    }
    Check(&entry, errno);
  }
}

void Reports::Begin(const RunInfo &info) {
  Send([&info](ReportSink *sink) { sink->Begin(info); });
}

void Reports::Frame(const FrameResult &result) {
  Send([&result](ReportSink *sink) { sink->Frame(result); });
}

void Reports::Dropped(const DroppedResult &dropped) {
  Send([&dropped](ReportSink *sink) { sink->Dropped(dropped); });
}

void Reports::End(const Summary &summary) {
  Send([&summary](ReportSink *sink) { sink->End(summary); });
}

bool Reports::Finish() {
  for (Entry &entry : entries_) {
    if (!entry.failed && entry.out != nullptr) {
      errno = 0;
      // Buffered text may fail only when it is flushed. This must come before the commit, so that
      // a late write error leads to Discard instead.
      fflush(entry.out);
      Check(&entry, errno);
    }
    if (entry.output == nullptr) {
      continue;
    }
    std::string reason;
    if (entry.failed) {
      entry.output->Discard();
    } else if (!entry.output->Commit(&reason)) {
      Fail(&entry, reason);
    }
  }
  return !failed_;
}

// Unknown signatures give dashes in the width of a known one, so columns stay aligned. Leading
// zeros are kept: a CRC of 0x1A2B is written 00001A2B.
std::string FormatSignature(const host::KindInfo &kind, const FrameResult &result) {
  char text[64];
  if (kind.kind == VIDEO_CRC_MODE_MISR) {
    if (!result.hasSignature) {
      return "dpb --------/-------- opb --------/--------";
    }
    snprintf(text, sizeof text, "dpb %08x/%08x opb %08x/%08x", result.misr.dpbLuma,
             result.misr.dpbChroma, result.misr.opbLuma, result.misr.opbChroma);
    return text;
  }
  if (kind.kind == host::kMd5Kind) {
    return result.hasSignature ? host::Md5Hex(result.md5) : std::string(host::kMd5HexDigits, '-');
  }
  if (!result.hasSignature) {
    return "--------";
  }
  // The form of the CRC reference file.
  snprintf(text, sizeof text, "%08X", result.crc);
  return text;
}

std::string OutcomeLine(const RunInfo &info, const Summary &summary) {
  return summary.Judge(info.reference).headline;
}

}  // namespace framesig::cli
