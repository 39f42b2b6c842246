// The summary table's rows, shared by the text and Markdown reports.
#ifndef FRAMESIG_TOOLS_SUITE_TABLE_H
#define FRAMESIG_TOOLS_SUITE_TABLE_H

#include <array>
#include <string>
#include <vector>

#include "suite_report.h"

namespace framesig::suite {

constexpr size_t kTableColumns = 5;
using TableRow = std::array<std::string, kTableColumns>;

// "stream", "frames", "result", "first divergence", "causes".
TableRow TableHeader();
// One row per stream: those that did not pass first, then those that
// did, each in the report's order.
std::vector<TableRow> TableRows(const SuiteReport &suite);

// "suite NAME (PATH), shard K/N, filter GLOB..., interrupted".
std::string SuiteTitle(const SuiteReport &suite);

}  // namespace framesig::suite

#endif  // FRAMESIG_TOOLS_SUITE_TABLE_H
