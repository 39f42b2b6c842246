#include "diagnosis.h"

#include <errno.h>

#include "diagnosis/cause.h"
#include "diagnosis/diagnosis_tally.h"
#include "diagnosis/reference_table.h"
#include "diagnosis/search_tally.h"
#include "diagnosis/signature.h"
#include "diagnosis/stream_diagnosis.h"
#include "os_error.h"

namespace py = pybind11;

namespace framesig::python {

namespace {

host::FrameKey KeyOf(int kind, uint32_t crc) {
  switch (static_cast<FrameKeyKind>(kind)) {
    case FrameKeyKind::kSignature:
      return host::FrameKey::Of(crc);
    case FrameKeyKind::kSkipped:
      return host::FrameKey::Wildcard();
    case FrameKeyKind::kNone:
      break;
  }
  return host::FrameKey::None();
}

// Collects the causes; for a CRC stream every frame is aligned, so they come
// in input order.
class Collector : public host::DiagnosisSink {
 public:
  void OnFrame(const host::FrameCause &cause) override {
    tally.AddFrame(cause);
    frames.push_back(cause);
  }
  void OnDropped(const host::DroppedEntry &entry) override { tally.AddDropped(entry); }

  host::DiagnosisTally tally;
  std::vector<host::FrameCause> frames;
};

py::object Optional(bool has, uint64_t value) {
  return has ? py::object(py::int_(value)) : py::object(py::none());
}

py::dict FrameDict(const host::FrameCause &cause) {
  py::dict frame;
  frame["cause"] = cause.hasCause ? py::object(py::str(host::CauseName(cause.cause))) : py::none();
  // A repeat and an extra frame stand at no entry; a skipped frame has no cause.
  const bool placed =
      cause.hasCause && cause.cause != host::Cause::kRepeat && cause.cause != host::Cause::kExtra;
  frame["refIndex"] = Optional(placed && cause.hasRefIndex, cause.refIndex);
  frame["displacement"] =
      cause.hasDisplacement ? py::object(py::int_(cause.displacement)) : py::object(py::none());
  frame["repeatOf"] =
      Optional(cause.hasCause && cause.cause == host::Cause::kRepeat, cause.repeatOf);
  return frame;
}

py::list Indices(const std::vector<uint64_t> &values) {
  py::list list;
  for (uint64_t value : values) {
    list.append(value);
  }
  return list;
}

py::dict Aligned(const DiagnosisRequest &request, const host::SignatureTable &table) {
  Collector collector;
  host::DiagnosisOptions options;
  options.skipDuplicates = request.skipDuplicates;
  {
    host::StreamDiagnosis stream(table, options, &collector);
    for (size_t i = 0; i < request.kinds.size(); ++i) {
      stream.Add(KeyOf(request.kinds[i], request.crcs[i]));
    }
    stream.Finish(request.wholeReference);
  }
  py::dict result;
  py::list frames;
  for (const host::FrameCause &cause : collector.frames) {
    frames.append(FrameDict(cause));
  }
  result["frames"] = frames;
  result["dropped"] = Indices(collector.tally.dropped());
  result["repeated"] = py::list();
  result["diagnosis"] = collector.tally.Paragraph();
  const host::Divergence &first = collector.tally.firstDivergence();
  result["firstFrame"] = Optional(first.found && first.hasFrame, first.frame);
  result["firstRefIndex"] = Optional(first.found && first.hasRefIndex, first.refIndex);
  py::dict causes;
  for (int c = 0; c < host::kCauseCount; ++c) {
    causes[host::CauseName(static_cast<host::Cause>(c))] =
        collector.tally.Count(static_cast<host::Cause>(c));
  }
  result["causes"] = causes;
  return result;
}

// Search mode keeps the library's verdicts: no cause per frame, and the
// reference entries no frame found or more frames found than it holds.
py::dict Searched(const DiagnosisRequest &request, const host::SignatureTable &table) {
  host::SearchTally tally(table);
  for (size_t i = 0; i < request.kinds.size(); ++i) {
    tally.Add(KeyOf(request.kinds[i], request.crcs[i]));
  }
  py::dict result;
  py::list frames;
  for (size_t i = 0; i < request.kinds.size(); ++i) {
    frames.append(FrameDict(host::FrameCause{}));
  }
  const std::vector<uint64_t> dropped = tally.Dropped();
  const std::vector<uint64_t> repeated = tally.Repeated();
  result["frames"] = frames;
  result["dropped"] = Indices(dropped);
  result["repeated"] = Indices(repeated);
  result["diagnosis"] = host::SearchParagraph(dropped, repeated);
  result["firstFrame"] = py::none();
  result["firstRefIndex"] = py::none();
  result["causes"] = py::none();
  return result;
}

}  // namespace

py::dict Diagnose(const DiagnosisRequest &request) {
  if (request.kinds.size() != request.crcs.size()) {
    throw py::value_error("one kind and one CRC per frame");
  }
  host::SignatureTable table;
  std::string error;
  if (!host::ReadCrcReference(request.reference, &table, &error)) {
    ThrowOsError(errno != 0 ? errno : EIO, request.reference, error);
  }
  return request.search ? Searched(request, table) : Aligned(request, table);
}

}  // namespace framesig::python
