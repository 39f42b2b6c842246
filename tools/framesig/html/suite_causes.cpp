/*
 * Turns the faults of checked streams into two HTML fragments, a list for one stream's row and a
 * table for a whole suite. Both start from FirstOfEachCause, which walks kCauseStyles and picks
 * the first matching fault for each style, so their output follows the order of that array and not
 * the order of the faults. The records it returns point into kCauseStyles and into the caller's
 * fault list, and Link turns them into anchors.
 */
#include "suite_causes.h"

#include <stdint.h>

#include "html_causes.h"
#include "html_text.h"

namespace framesig::html {

namespace {

// The first fault of each cause, in the legend's order of causes.
struct FirstOfCause {
  const CauseStyle *style;
  // Points into the vector given to FirstOfEachCause, so that vector must outlive this record.
  // Both callers keep it in a local.
  const Fault *fault;
  uint64_t count;  // frames (entries for dropped) of this cause in the stream
};

std::vector<FirstOfCause> FirstOfEachCause(const StreamModel &model,
                                           const std::vector<Fault> &faults) {
  std::vector<FirstOfCause> found;
  for (int i = 0; i < kCauseStyleCount; ++i) {
    const CauseStyle &style = kCauseStyles[i];
    for (const Fault &fault : faults) {
      if (fault.cause == style.name) {
        const auto count = model.counts.find(style.name);
        // A cause that has a fault but no entry in the model's counts is still listed, with 0.
        found.push_back({&style, &fault, count == model.counts.end() ? 0 : count->second});
        break;
      }
    }
  }
  return found;
}

std::string Where(const Fault &fault) {
  return fault.dropped() ? "reference entry " + std::to_string(fault.first)
                         : "frame " + std::to_string(fault.first);
}

std::string Link(const Fault &fault, const std::string &id, const std::string &text) {
  // The anchor must be built by the same functions the timeline uses for its marks, or the link
  // has no target.
  const std::string anchor =
      fault.dropped() ? EntryAnchor(id, fault.first) : FrameAnchor(id, fault.first);
  return "<a href=\"#" + Escape(anchor) + "\">" + Escape(text) + "</a>";
}

}  // namespace

std::string StreamCausesCell(const StreamModel &model, const std::string &id) {
  const std::vector<Fault> faults = Faults(model);
  const std::vector<FirstOfCause> causes = FirstOfEachCause(model, faults);
  if (causes.empty()) {
    return "-";
  }
  std::string cell = "<ul class=\"causes\">";
  for (const FirstOfCause &cause : causes) {
    cell += "<li data-cause-count=\"" + std::string(cause.style->name) + "\">" +
            cause.style->symbol + " " + cause.style->label + " " + std::to_string(cause.count) +
            ", first " + Link(*cause.fault, id, Where(*cause.fault)) + "</li>";
  }
  return cell + "</ul>";
}

std::string SuiteCausesTable(const std::vector<CausedStream> &streams) {
  struct Row {
    uint64_t streams = 0;
    uint64_t count = 0;
    std::string first;  // the first divergence of this cause: a link
  };
  std::vector<Row> rows(static_cast<size_t>(kCauseStyleCount));
  bool any = false;
  for (const CausedStream &stream : streams) {
    const std::vector<Fault> faults = Faults(*stream.model);
    for (const FirstOfCause &cause : FirstOfEachCause(*stream.model, faults)) {
      // style points at an element of kCauseStyles, so the subtraction gives its index. A style
      // copied elsewhere would break this.
      Row &row = rows[static_cast<size_t>(cause.style - kCauseStyles)];
      // Only the first stream with the cause sets the link; later ones just add to the numbers.
      // Two streams with 3 and 5 frames of it give 2 streams, 8 frames and the first one's link.
      if (row.first.empty()) {
        row.first = Escape(stream.name) + ": " + Link(*cause.fault, stream.id, Where(*cause.fault));
      }
      // A style comes up at most once per stream, so this counts streams and not faults.
      ++row.streams;
      row.count += cause.count;
      any = true;
    }
  }
  if (!any) {
    return "";
  }
  std::string table =
      "<table class=\"overview causes-table\"><thead><tr><th>Cause</th><th>Streams</th>"
      "<th>Frames</th><th>First divergence</th></tr></thead><tbody>";
  for (int i = 0; i < kCauseStyleCount; ++i) {
    const Row &row = rows[static_cast<size_t>(i)];
    if (row.streams == 0) {
      continue;
    }
    const CauseStyle &style = kCauseStyles[i];
    table +=
        "<tr data-suite-cause=\"" + std::string(style.name) + "\"><td><span class=\"swatch f-" +
        Slug(style.name) + "\" aria-hidden=\"true\"></span>" + style.symbol + " " + style.label +
        "</td><td class=\"number\">" + std::to_string(row.streams) + "</td><td class=\"number\">" +
        std::to_string(row.count) + "</td><td>" + row.first + "</td></tr>";
  }
  return table + "</tbody></table>";
}

}  // namespace framesig::html
