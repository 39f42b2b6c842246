/*
 * Draws a stream's faults as linked marks on one horizontal track, placed in percent of the
 * stream's length. Overview takes the faults from the model, Clusters merges close ones, and Mark
 * turns each cluster into a link. The compact form ends there; the full form adds a frame axis and
 * a zoomable wrapper whose limit comes from MostZoom. Clusters point into the fault list, so that
 * list has to stay alive and unchanged until the marks are written.
 */
#include "overview.h"

#include <stdio.h>

#include <algorithm>
#include <vector>

#include "html_causes.h"
#include "html_text.h"

namespace framesig::html {

namespace {

// Faults closer than a thousandth of the stream share a mark, so that the
// page stays small whatever a night-long stream holds.
constexpr uint64_t kMarkSlots = 1000;
constexpr int kMostTicks = 10;
constexpr uint64_t kFramesAtMostZoom = 200;
// A browser lays out a few million pixels at most.
constexpr uint64_t kZoomLimit = 4096;

// Faults of one row (frames, or dropped entries) drawn as one mark.
struct Cluster {
  // In frames for both kinds; a drop sits at the frame it comes before.
  uint64_t position = 0;
  uint64_t end = 0;  // past its last frame
  uint64_t faults = 0;
  // Borrowed from the list given to Clusters; it supplies the link and the start of the label.
  const Fault *first = nullptr;
  const CauseStyle *worst = nullptr;
};

std::string Percent(double value) {
  char text[32];
  snprintf(text, sizeof text, "%.4f%%", value);
  return text;
}

// Makes one pass and compares each fault with the newest cluster only, so faults must come in
// order of position. Frames and drops are clustered in separate calls, which lets Mark judge a
// whole cluster by its first fault.
std::vector<Cluster> Clusters(const std::vector<Fault> &faults, bool dropped, uint64_t frames) {
  const uint64_t gap = frames / kMarkSlots;
  std::vector<Cluster> clusters;
  for (const Fault &fault : faults) {
    if (fault.dropped() != dropped) {
      continue;
    }
    // A drop takes no room among the frames, so it ends where it starts.
    const uint64_t end = fault.position + (dropped ? 0 : fault.count);
    const CauseStyle &style = StyleOf(fault.cause);
    Cluster *last = clusters.empty() ? nullptr : &clusters.back();
    // With 100000 frames the gap is 100, so a fault at 350 joins a cluster ending at 250 and one
    // at 351 starts a new one. Below kMarkSlots frames the gap is 0 and nothing is merged, not
    // even neighbours.
    if (last != nullptr && gap > 0 && fault.position <= last->end + gap) {
      last->end = std::max(last->end, end);
      ++last->faults;
      // On equal severity the earlier style stays.
      last->worst = style.severity > last->worst->severity ? &style : last->worst;
      continue;
    }
    clusters.push_back(Cluster{fault.position, end, 1, &fault, &style});
  }
  return clusters;
}

// Without a description the range is spelled out, end included: first 5 and count 3 with cause
// "mismatch" give "frames 5 to 7: mismatch".
std::string What(const Fault &fault) {
  if (!fault.description.empty()) {
    return fault.description;
  }
  const uint64_t last = fault.first + fault.count - 1;
  if (fault.dropped()) {
    return "reference entries " + std::to_string(fault.first) + " to " + std::to_string(last) +
           ": dropped (never shown), before frame " + std::to_string(fault.position);
  }
  return "frames " + std::to_string(fault.first) + " to " + std::to_string(last) + ": " +
         fault.cause;
}

// frames must not be 0, as it is the divisor. In a stream of 400 frames, a cluster from 100 to 110
// lies at 25.0000% with a width of 2.5000%.
std::string Mark(const Cluster &cluster, const std::string &id, uint64_t frames) {
  const Fault &first = *cluster.first;
  const double scale = 100.0 / static_cast<double>(frames);
  const double left = static_cast<double>(cluster.position) * scale;
  const double width = static_cast<double>(cluster.end - cluster.position) * scale;
  const std::string anchor =
      first.dropped() ? EntryAnchor(id, first.first) : FrameAnchor(id, first.first);
  const std::string label = cluster.faults == 1
                                ? What(first)
                                : std::to_string(cluster.faults) + " faults from " + What(first) +
                                      " on, the worst " + cluster.worst->name;
  // The minimum width keeps a short fault visible in a long stream, where its share could be far
  // below a pixel. The left edge is clamped by the same width, so a mark at the very end stays
  // inside the track.
  const int least = first.dropped() ? kMinDropWidth : kMinFaultWidth;
  const std::string minimum = std::to_string(least) + "px";
  // A drop lies between two frames: its triangle is centred there.
  const std::string shift = first.dropped() ? " - " + std::to_string(least / 2) + "px" : "";
  return "<a class=\"fault f-" + Slug(cluster.worst->name) + (first.dropped() ? " drop" : "") +
         "\" href=\"#" + Escape(anchor) + "\" style=\"left:max(0px,min(calc(" + Percent(left) +
         shift + "),calc(100% - " + minimum + ")));width:max(" + Percent(width) + "," + minimum +
         ")\" data-fault=\"" + cluster.worst->name + "\" data-first=\"" +
         std::to_string(first.first) + "\" data-faults=\"" + std::to_string(cluster.faults) +
         "\" title=\"" + Escape(label) + "\" aria-label=\"" + Escape(label) + "\"></a>";
}

// A round step (1, 2 or 5 times a power of ten) that gives at most
// kMostTicks ticks.
uint64_t TickStep(uint64_t frames) {
  uint64_t power = 1;
  while (true) {
    // Tries 1, 2, 5, 10, 20, 50 and so on, and takes the first that fits. For 1234 frames, 100
    // gives 12 and is too fine, 200 gives 6, so the ticks are 0, 200, up to 1200.
    for (uint64_t factor : {1, 2, 5}) {
      if (frames / (power * factor) <= kMostTicks) {
        return power * factor;
      }
    }
    power *= 10;
  }
}

std::string Axis(uint64_t frames) {
  const double scale = 100.0 / static_cast<double>(frames);
  const uint64_t step = TickStep(frames);
  std::string axis = "<div class=\"axis\" aria-hidden=\"true\">";
  for (uint64_t tick = 0; tick <= frames; tick += step) {
    axis += "<span class=\"tick\" style=\"left:" + Percent(static_cast<double>(tick) * scale) +
            "\" data-tick=\"" + std::to_string(tick) + "\">" + std::to_string(tick) + "</span>";
  }
  return axis + "</div><div class=\"axis-label\">frame</div>";
}

// The most the overview zooms in: until about kFramesAtMostZoom frames fill
// the view, in powers of two.
uint64_t MostZoom(uint64_t frames) {
  uint64_t zoom = 1;
  // For 1000 frames, zoom 4 still shows 250 at once, so the result is 8, showing 125. Up to 200
  // frames it stays 1, which leaves out the zoom buttons.
  while (zoom < kZoomLimit && frames / zoom > kFramesAtMostZoom) {
    zoom *= 2;
  }
  return zoom;
}

}  // namespace

std::string Overview(const StreamModel &model, const std::string &id, bool compact) {
  // At least 1, so that Mark can divide by it for an empty stream; the label still gives the real
  // count.
  const uint64_t frames = std::max<uint64_t>(1, model.frameCount);
  const std::vector<Fault> faults = Faults(model);
  std::string html = std::string("<div class=\"glance") + (compact ? " compact" : "") +
                     "\" role=\"group\" aria-label=\"" +
                     Escape("the whole stream, " + std::to_string(model.frameCount) +
                            " frames: each fault a link to its frame") +
                     "\"><div class=\"track\"></div>";
  // Drops follow all frame faults in the document, and so in the keyboard's order of links.
  for (bool dropped : {false, true}) {
    for (const Cluster &cluster : Clusters(faults, dropped, frames)) {
      html += Mark(cluster, id, frames);
    }
  }
  html += "</div>";
  if (compact) {
    return html;
  }
  // The limit goes into data-zoom-most and the buttons carry their factor in data-zoom-by, where 0
  // stands for the whole stream. These attributes are how the markup hands the zoom settings to a
  // script.
  const uint64_t most = MostZoom(model.frameCount);
  // A short stream fills the view at once: nothing to zoom.
  const std::string controls =
      most == 1 ? std::string()
                : "<div class=\"zoom-controls\">"
                  "<button type=\"button\" data-zoom-by=\"2\" aria-label=\"zoom in\">+</button>"
                  "<button type=\"button\" data-zoom-by=\"0.5\" aria-label=\"zoom out\">"
                  "\xE2\x88\x92</button>"
                  "<button type=\"button\" data-zoom-by=\"0\" aria-label=\"the whole stream\">"
                  "whole stream</button> <span class=\"zoom-level\">1\xC3\x97</span></div>";
  return "<div class=\"zoom\" data-zoom=\"1\" data-zoom-most=\"" + std::to_string(most) + "\">" +
         controls + "<div class=\"zoom-view\"><div class=\"zoom-body\">" + html +
         Axis(model.frameCount) + "</div></div></div>";
}

}  // namespace framesig::html
