// The text summary on standard output: the totals, the table and, for every
// stream that did not pass, its reason.
#include <algorithm>

#include "report_formats.h"
#include "table.h"

namespace framesig_suite {

namespace {

constexpr const char kColumnGap[] = "  ";
constexpr size_t kFramesColumn = 1;  // right-aligned

void PrintRow(FILE *out, const TableRow &row, const std::array<size_t, kTableColumns> &widths) {
  std::string line;
  for (size_t c = 0; c < kTableColumns; ++c) {
    const std::string pad(widths[c] - row[c].size(), ' ');
    line += c == kFramesColumn ? pad + row[c] : row[c] + (c + 1 < kTableColumns ? pad : "");
    if (c + 1 < kTableColumns) {
      line += kColumnGap;
    }
  }
  fprintf(out, "%s\n", line.c_str());
}

std::string Indented(const std::string &text, const char *indent) {
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    out += indent + text.substr(start, end == std::string::npos ? end : end - start) + "\n";
    if (end == std::string::npos) {
      break;
    }
    start = end + 1;
  }
  return out;
}

class TextWriter : public ReportWriter {
 public:
  bool Write(const std::vector<SuiteReport> &suites, FILE *out, std::string *) override {
    for (const SuiteReport &suite : suites) {
      fprintf(out, "%s: %s\n", SuiteTitle(suite).c_str(), TotalsLine(suite.Count()).c_str());
      const std::vector<TableRow> rows = TableRows(suite);
      std::array<size_t, kTableColumns> widths = {};
      for (const TableRow &row : rows) {
        for (size_t c = 0; c < kTableColumns; ++c) {
          widths[c] = std::max(widths[c], row[c].size());
        }
      }
      const TableRow header = TableHeader();
      for (size_t c = 0; c < kTableColumns; ++c) {
        widths[c] = std::max(widths[c], header[c].size());
      }
      PrintRow(out, header, widths);
      for (const TableRow &row : rows) {
        PrintRow(out, row, widths);
      }
      for (const StreamOutcome &stream : suite.streams) {
        if (stream.result != Result::kPass || !stream.reason.empty()) {
          fprintf(out, "%s %s: %s", ResultName(stream.result), stream.name.c_str(),
                  Indented(stream.reason, "").c_str());
        }
      }
    }
    return true;
  }
};

}  // namespace

std::unique_ptr<ReportWriter> MakeTextWriter() {
  return std::unique_ptr<ReportWriter>(new TextWriter);
}

}  // namespace framesig_suite
