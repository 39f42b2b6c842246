/*
 * Turns the JSON report of a compare run into a complete HTML page. ComparePage writes the head,
 * the run line and the summary, then gives each frame that has "planes" to FrameSection, which
 * fills a table through PlaneRows and adds Pictures where the frame has them. Report values pass
 * through Text or Escape before they join the markup. The keys read unconditionally must be
 * present, because operator[] on a const json value does not cope with a missing one.
 */
#include "compare_page.h"

#include <stdio.h>

#include "html_text.h"
#include "page_style.h"

namespace framesig::html {

namespace {

// Strings lose their JSON quotes, floats are rounded to two decimals (41.237 becomes 41.24), and
// other values, such as integers, keep their JSON form.
std::string Text(const nlohmann::json &value) {
  if (value.is_string()) {
    return Escape(value.get<std::string>());
  }
  if (value.is_number_float()) {
    char text[32];
    snprintf(text, sizeof text, "%.2f", value.get<double>());
    return text;
  }
  return Escape(value.dump());
}

std::string PlaneRows(const nlohmann::json &planes) {
  std::string rows;
  for (const nlohmann::json &plane : planes) {
    const nlohmann::json &box = plane["box"];
    // A null psnr is shown as "identical", since equal planes have no finite PSNR. A box of [16,
    // 32, 64, 48] reads "16,32 64x48", and the last column is the number of differing blocks, not
    // the blocks themselves.
    rows += "<tr><td>" + Text(plane["plane"]) + "</td><td>" +
            (plane["psnr"].is_null() ? std::string("identical") : Text(plane["psnr"]) + " dB") +
            "</td><td>" + Text(plane["maxDiff"]) + "</td><td>" + Text(plane["differing"]) +
            "</td><td>" + Text(box[0]) + "," + Text(box[1]) + " " + Text(box[2]) + "x" +
            Text(box[3]) + "</td><td>" + Text(plane["blocks"]["differing"].size()) + "</td></tr>\n";
  }
  return rows;
}

// Needs a string under each of the three roles; get throws on another type. The image handlers
// leave their outcome on the element, data-loaded with the natural width or data-broken, so it can
// be read from the page afterwards.
std::string Pictures(const nlohmann::json &pictures) {
  std::string html = "<div class=\"pictures\">";
  for (const char *role : {"a", "b", "heat"}) {
    const std::string label = std::string(role) == "heat" ? "difference" : role;
    html += "<figure><img src=\"" + Escape(pictures[role].get<std::string>()) + "\" alt=\"" +
            Escape(label) + "\" data-role=\"" + role +
            "\" onload=\"this.dataset.loaded=this.naturalWidth\" "
            "onerror=\"this.dataset.broken=1\"><figcaption>" +
            Escape(label) + "</figcaption></figure>";
  }
  return html + "</div>\n";
}

// The frame number forms the section's id, so it has to be unique within the report for links to
// reach the right pair.
std::string FrameSection(const nlohmann::json &frame) {
  std::string html = "<section class=\"pair\" id=\"frame-" + Text(frame["frame"]) +
                     "\"><h2>frame " + Text(frame["frame"]) + " " + Text(frame["result"]) +
                     " (B frame " + Text(frame["b"]) + ")</h2>\n";
  html +=
      "<table><thead><tr><th>plane</th><th>PSNR</th><th>max</th><th>differing</th>"
      "<th>box</th><th>blocks</th></tr></thead><tbody>\n" +
      PlaneRows(frame["planes"]) + "</tbody></table>\n";
  if (frame.contains("pictures")) {
    html += Pictures(frame["pictures"]);
  }
  return html + "</section>\n";
}

}  // namespace

std::string ComparePage(const nlohmann::json &report, const PageFacts &facts) {
  const nlohmann::json &summary = report["summary"];
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>framesig "
      "compare: " +
      Text(report["a"]) + " and " + Text(report["b"]) + "</title>" + StyleElement() +
      "<style>.pictures{display:flex;gap:8px;flex-wrap:wrap}.pictures img{width:320px;"
      "image-rendering:pixelated;border:1px solid #888}figure{margin:0}</style></head><body>\n";
  html += "<h1>framesig compare</h1>\n" + RunLine(facts) + "<p>A: " + Text(report["a"]) +
          "<br>B: " + Text(report["b"]) + "<br>" + Text(report["layout"]) + "</p>\n";
  html += "<p class=\"headline\">" + Text(summary["identical"]) + " identical, " +
          Text(summary["withinTolerance"]) + " within tolerance, " + Text(summary["beyond"]) +
          " beyond; " + Text(summary["result"]) + "</p>\n";
  for (const nlohmann::json &frame : report["frames"]) {
    if (frame.contains("planes")) {
      html += FrameSection(frame);
    }
  }
  return html + "</body></html>\n";
}

}  // namespace framesig::html
