// The history's findings as text, JSON and a self-contained HTML page with
// a plot of the passed streams per run.
#ifndef FRAMESIG_TOOLS_HISTORY_HISTORY_REPORT_H
#define FRAMESIG_TOOLS_HISTORY_HISTORY_REPORT_H

#include <string>
#include <vector>

#include "history_analysis.h"

namespace framesig::history {

struct HistoryView {
  std::string database;  // as Database::Describe() has it
  const std::vector<RunRecord> *runs = nullptr;
  Findings findings;
  std::string stream;         // --stream NAME; empty when not asked
  std::vector<Point> record;  // its results
};

std::string HistoryText(const HistoryView &view);
std::string HistoryJson(const HistoryView &view);
std::string HistoryHtml(const HistoryView &view);

}  // namespace framesig::history

#endif  // FRAMESIG_TOOLS_HISTORY_HISTORY_REPORT_H
