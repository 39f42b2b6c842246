#include "html_causes.h"

#include <string.h>

namespace framesig::html {

namespace {

// The overlay that tells a cause apart when its colour cannot be seen, drawn
// in white over the cause's colour in a small repeating tile.
struct Overlay {
  const char *cause;
  const char *path;
};
constexpr Overlay kOverlays[] = {
    {"mismatch", "M0,6 L6,0"},         // diagonal hatching
    {"repeat", "M2,2 h1 v1 h-1 z"},    // dots
    {"moved", "M0,3 H6"},              // horizontal stripes
    {"extra", "M0,0 L6,6 M6,0 L0,6"},  // cross-hatching
    {"other", "M3,0 V6"},              // vertical stripes
};
constexpr int kPatternTile = 6;

}  // namespace

const CauseStyle kCauseStyles[] = {
    {"match", "match", "#1a7f37", "\xE2\x9C\x93", 1, ""},   // check mark
    {"mismatch", "mismatch", "#cf222e", "\xE2\x9C\x97", 5,  // ballot X
     "repeating-linear-gradient(135deg,transparent 0 4px,#fff 4px 5px)"},
    {"repeat", "repeat", "#9a6700", "=", 3,
     "radial-gradient(#fff 1px,transparent 1.5px) 0 0/4px 4px"},
    {"moved", "moved", "#8250df", "\xE2\x86\x94", 4,  // left-right arrow
     "repeating-linear-gradient(0deg,transparent 0 3px,#fff 3px 4px)"},
    {"extra", "extra", "#57606a", "+", 2,
     "repeating-linear-gradient(45deg,transparent 0 4px,#fff 4px 5px),"
     "repeating-linear-gradient(135deg,transparent 0 4px,#fff 4px 5px)"},
    {"dropped", "dropped", "#24292f", "\xE2\x96\xB2", 4, ""},  // triangle under the gap
    {"skipped", "skipped", "#ffffff", "\xE2\x88\x92", 0, ""},  // minus; drawn as an outline
    {"other", "other", "#bc4c00", "!", 5,
     "repeating-linear-gradient(90deg,transparent 0 3px,#fff 3px 4px)"},
};
const int kCauseStyleCount = sizeof kCauseStyles / sizeof kCauseStyles[0];

const CauseStyle &StyleOf(const std::string &cause) {
  for (const CauseStyle &style : kCauseStyles) {
    if (cause == style.name) {
      return style;
    }
  }
  return kCauseStyles[kCauseStyleCount - 1];
}

std::string PatternDefs() {
  const std::string tile = std::to_string(kPatternTile);
  std::string defs = "<svg class=\"defs\" aria-hidden=\"true\" focusable=\"false\"><defs>";
  for (const CauseStyle &style : kCauseStyles) {
    defs += "<pattern id=\"fs-p-" + std::string(style.name) + "\" width=\"" + tile +
            "\" height=\"" + tile + "\" patternUnits=\"userSpaceOnUse\"><rect width=\"" + tile +
            "\" height=\"" + tile + "\" fill=\"" + style.colour + "\"/>";
    for (const Overlay &overlay : kOverlays) {
      if (strcmp(overlay.cause, style.name) == 0) {
        defs += "<path d=\"" + std::string(overlay.path) +
                "\" stroke=\"#ffffff\" stroke-width=\"1.2\" fill=\"#ffffff\"/>";
      }
    }
    defs += "</pattern>";
  }
  return defs + "</defs></svg>";
}

}  // namespace framesig::html
