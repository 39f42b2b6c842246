// The compare report's text: a line per frame, and the summary.
#ifndef FRAMESIG_TOOLS_COMPARE_COMPARE_TEXT_H
#define FRAMESIG_TOOLS_COMPARE_COMPARE_TEXT_H

#include <string>

#include "compare/stream_compare.h"

namespace framesig::cli {

// "frame 17  differs  Y psnr 31.2 dB  max 87  box 320,96 64x32", newline ended.
std::string FrameLine(const host::ComparedFrame &frame);
// "dropped  B frame 9 (before frame 9)".
std::string DroppedLine(const host::DroppedEntry &entry);
// "summary: 30 frames of A, 30 of B: 28 identical, 1 within tolerance,
// 1 beyond" and "result: ..." lines.
std::string SummaryText(const host::CompareTally &tally, const host::Tolerance &tolerance);

}  // namespace framesig::cli

#endif  // FRAMESIG_TOOLS_COMPARE_COMPARE_TEXT_H
