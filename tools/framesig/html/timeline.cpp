/*
 * Draws a stream's frames as SVG strips. Timeline chooses the form by frame count: none gives only
 * the dropped entries, up to kDirectLimit gives one strip of marks, and more gives a strip of bins
 * followed by a hidden detail strip for each bin. Both forms with frames draw their marks through
 * Marks. Positions count frames in the strip, while FrameAt turns a position into a frame number;
 * dropped entries and moved frames are placed by frame number, so the two must not be mixed.
 */
#include "timeline.h"

#include <stdio.h>

#include <algorithm>
#include <vector>

#include "html_causes.h"
#include "html_text.h"

namespace framesig::html {

namespace {

// Strip geometry in CSS pixels: moved frames' arcs above the marks, dropped
// entries' triangles below them.
constexpr double kStripWidth = 960;
constexpr double kMinMarkWidth = 2;
constexpr double kMaxMarkWidth = 16;
constexpr double kArcSpace = 14;
constexpr double kMarkHeight = 24;
constexpr double kDropSpace = 12;
constexpr double kDropHalfWidth = 4;
// 14 + 24 + 12 = 50 pixels.
constexpr double kStripHeight = kArcSpace + kMarkHeight + kDropSpace;
constexpr size_t kBinCount = 480;
// 960 / 480 = 2 pixels per bin.
constexpr double kBinWidth = kStripWidth / kBinCount;
constexpr double kDetailMarkWidth = 8;

std::string Number(double value) {
  // snprintf cuts off what does not fit, so a huge value cannot overrun the buffer.
  char text[32];
  snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// Leaves the svg element open; the caller appends the marks and then the closing tag. The label is
// escaped here, so pass it raw.
std::string SvgOpen(double width, double height, const std::string &label) {
  return "<svg class=\"strip\" width=\"" + Number(width) + "\" height=\"" + Number(height) +
         "\" viewBox=\"0 0 " + Number(width) + " " + Number(height) +
         "\" role=\"group\" aria-label=\"" + Escape(label) + "\">";
}

// A fault's mark carries the id the fault list and the overview link to.
std::string FrameRect(const FrameMark &mark, double x, double width, const std::string &id) {
  const std::string anchor =
      IsFault(mark.cause) ? " id=\"" + Escape(FrameAnchor(id, mark.frame)) + "\"" : std::string();
  return "<rect" + anchor + " class=\"mark c-" + Slug(mark.cause) + "\" x=\"" + Number(x) +
         "\" y=\"" + Number(kArcSpace) + "\" width=\"" + Number(width) + "\" height=\"" +
         Number(kMarkHeight) + "\" data-frame=\"" + std::to_string(mark.frame) +
         "\" data-cause=\"" + Escape(mark.cause) + "\" tabindex=\"0\" aria-label=\"" +
         Escape(mark.description) + "\"/>";
}

std::string DropTriangle(const DroppedMark &mark, double x, const std::string &id) {
  // One pixel below the marks. The tip is at y 39 and the base 10 lower at y 49, which stays
  // inside the strip's 50.
  const double top = kArcSpace + kMarkHeight + 1;
  return "<path id=\"" + Escape(EntryAnchor(id, mark.ref)) + "\" class=\"mark drop\" d=\"M" +
         Number(x) + "," + Number(top) + " l" + Number(-kDropHalfWidth) + "," +
         Number(kDropSpace - 2) + " h" + Number(2 * kDropHalfWidth) + " z\" data-ref=\"" +
         std::to_string(mark.ref) + "\" data-cause=\"dropped\" tabindex=\"0\" aria-label=\"" +
         Escape(mark.description) + "\"/>";
}

std::string MovedArc(double from, double to) {
  // The curve's control point is at y 0, so the arc rises from y 14 to y 7 at its middle and stays
  // inside kArcSpace.
  const double middle = (from + to) / 2;
  return "<path class=\"moved-line\" d=\"M" + Number(from) + "," + Number(kArcSpace) + " Q" +
         Number(middle) + ",0 " + Number(to) + "," + Number(kArcSpace) + "\"/>";
}

// The marks of the frames at positions [first, last) and of the entries
// dropped before them, laid out from x 0 with the given width per frame.
std::string Marks(const StreamModel &model, uint64_t first, uint64_t last, double width,
                  bool matchesToo, const std::string &id) {
  std::string svg;
  // base is the frame number at x 0. It differs from first when the stream's frame numbers do not
  // equal its positions.
  const uint64_t base = first < model.frameCount ? model.FrameAt(first) : 0;
  const size_t from = first < model.frameCount ? model.MarkAt(first) : model.frames.size();
  for (size_t i = from; i < model.frames.size() && model.frames[i].position < last; ++i) {
    const FrameMark &mark = model.frames[i];
    // Runs of matches are made only where matches are not drawn.
    if (!matchesToo && mark.cause == "match") {
      continue;
    }
    const double x = static_cast<double>(mark.position - first) * width;
    svg += FrameRect(mark, x, width, id);
    if (mark.belongsAt != kNoPosition) {
      // Subtracted as doubles because the target may lie left of this strip, where unsigned values
      // would wrap. With base 10, belongsAt 7 and width 8 this is -24, and the arc's end at -20 is
      // clamped to 0.
      const double to = (static_cast<double>(mark.belongsAt) - static_cast<double>(base)) * width;
      svg += MovedArc(x + width / 2, std::max(0.0, to + width / 2));
    }
  }
  // The last range has no next frame to bound it, so it also takes the entries dropped after the
  // final frame.
  const uint64_t end = last < model.frameCount ? model.FrameAt(last) : UINT64_MAX;
  for (const DroppedMark &drop : model.dropped) {
    const bool atEnd = last == model.frameCount && drop.position >= base;
    if ((drop.position >= base && drop.position < end) || atEnd) {
      svg += DropTriangle(drop, static_cast<double>(drop.position - base) * width, id);
    }
  }
  return svg;
}

// The most severe cause among the frames at positions [first, last) and the
// entries dropped before them.
std::string WorstCause(const StreamModel &model, uint64_t first, uint64_t last) {
  const CauseStyle *worst = nullptr;
  for (size_t i = model.MarkAt(first); i < model.frames.size() && model.frames[i].position < last;
       ++i) {
    const CauseStyle &style = StyleOf(model.frames[i].cause);
    // Strictly greater, so among equal severities the first one met stays.
    if (worst == nullptr || style.severity > worst->severity) {
      worst = &style;
    }
  }
  const uint64_t from = model.FrameAt(first);
  const uint64_t to = last < model.frameCount ? model.FrameAt(last) : UINT64_MAX;
  for (const DroppedMark &drop : model.dropped) {
    const CauseStyle &style = StyleOf("dropped");
    // worst is read without a null test, so the loop above must have met at least one mark;
    // callers must pass a range that is not empty.
    if (drop.position >= from && drop.position < to && style.severity > worst->severity) {
      worst = &style;
    }
  }
  return worst->name;
}

std::string DirectStrip(const StreamModel &model, const std::string &id) {
  const double count = static_cast<double>(std::max<uint64_t>(1, model.frameCount));
  // Shares the strip's width among the frames within 2 to 16 pixels: 30 frames would get 32 and
  // are held to 16, 240 get 4, and 3000 are raised to 2, which makes the strip wider than 960 and
  // leaves it to scroll.
  const double width = std::min(kMaxMarkWidth, std::max(kMinMarkWidth, kStripWidth / count));
  // The extra half width keeps the right half of a triangle that is centred on the strip's end.
  const double total = width * count + kDropHalfWidth;
  return "<div class=\"scroll\">" +
         SvgOpen(total, kStripHeight, "frames 0 to " + std::to_string(model.frameCount)) +
         Marks(model, 0, model.frameCount, width, true, id) + "</svg></div>";
}

std::string BinnedStrip(const StreamModel &model, const std::string &id) {
  const uint64_t frames = model.frameCount;
  // Rounded up so that there are never more than kBinCount bins. 3001 frames give 3480 / 480 = 7
  // per bin, hence 429 bins, the last with 5 frames.
  const uint64_t binSize = (frames + kBinCount - 1) / kBinCount;
  const bool matchesToo = frames <= kFullDetailLimit;
  // No space is kept for triangles: a dropped entry shows here only through its bin's worst cause,
  // and as a triangle in the detail strip.
  std::string strip = SvgOpen(kStripWidth, kArcSpace + kMarkHeight,
                              "bins of " + std::to_string(binSize) +
                                  " frames; activate a "
                                  "bin to see its frames");
  std::string details;
  size_t bin = 0;
  for (uint64_t first = 0; first < frames; first += binSize, ++bin) {
    const uint64_t last = std::min(frames, first + binSize);
    const std::string worst = WorstCause(model, first, last);
    // Joins the bin's aria-controls to the id of its detail block; the two must stay equal.
    const std::string detailId = id + "-bin-" + std::to_string(bin);
    const std::string range = "frames " + std::to_string(model.FrameAt(first)) + " to " +
                              std::to_string(model.FrameAt(last - 1));
    strip += "<rect class=\"bin c-" + Slug(worst) + "\" x=\"" +
             Number(static_cast<double>(bin) * kBinWidth) + "\" y=\"" + Number(kArcSpace) +
             "\" width=\"" + Number(kBinWidth) + "\" height=\"" + Number(kMarkHeight) +
             "\" data-bin=\"" + std::to_string(bin) + "\" data-worst=\"" + worst +
             "\" tabindex=\"0\" role=\"button\" aria-expanded=\"false\" aria-controls=\"" +
             detailId + "\" aria-label=\"" + Escape(range + ": worst cause " + worst) + "\"/>";
    const double width = kDetailMarkWidth;
    details +=
        "<div class=\"bin-detail scroll\" id=\"" + detailId + "\" hidden><p>" + Escape(range) +
        (matchesToo ? "" : " (matches not drawn)") + "</p>" +
        SvgOpen(width * static_cast<double>(last - first) + kDropHalfWidth, kStripHeight, range) +
        Marks(model, first, last, width, matchesToo, id) + "</svg></div>";
  }
  return "<div class=\"scroll\">" + strip + "</svg></div>" + details;
}

}  // namespace

std::string Timeline(const StreamModel &model, const std::string &id) {
  if (model.frameCount == 0) {
    std::string svg = SvgOpen(kStripWidth, kStripHeight, "no frames");
    // Without frames there is no position to place an entry by, so its reference index is used:
    // entry 0 sits at x 4 and entry 3 at x 28, each triangle touching the next.
    for (const DroppedMark &drop : model.dropped) {
      svg +=
          DropTriangle(drop, kDropHalfWidth + static_cast<double>(drop.ref) * kDetailMarkWidth, id);
    }
    return "<div class=\"scroll\">" + svg + "</svg></div>";
  }
  return model.frameCount <= kDirectLimit ? DirectStrip(model, id) : BinnedStrip(model, id);
}

}  // namespace framesig::html
