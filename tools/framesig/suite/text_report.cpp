// The text summary on standard output: the totals, the table and, for every
// stream that did not pass, its reason.
#include <algorithm>

#include "report/control_characters.h"
#include "report_formats.h"
#include "table.h"

namespace framesig::suite {

namespace {

constexpr const char kColumnGap[] = "  ";
constexpr size_t kFramesColumn = 1;  // right-aligned

// Under a stream's first line, the other lines of its reason (a decoder's
// last messages): indented, so that none reads as a line of the report.
constexpr const char kReasonIndent[] = "  ";

using host::EscapeControls;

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

// The cells as they are printed, controls escaped.
TableRow Shown(const TableRow &row) {
  TableRow shown;
  for (size_t c = 0; c < kTableColumns; ++c) {
    shown[c] = host::EscapeControls(row[c]);
  }
  return shown;
}

// "RESULT NAME: the reason's first line" ("RESULT NAME" without one), then
// its other lines.
void PrintReason(FILE *out, const StreamOutcome &stream) {
  const std::string &reason = stream.reason;
  size_t end = reason.find('\n');
  fprintf(out, "%s %s%s%s\n", ResultName(stream.result), host::EscapeControls(stream.name).c_str(),
          reason.empty() ? "" : ": ", host::EscapeControls(reason.substr(0, end)).c_str());
  while (end != std::string::npos && end + 1 < reason.size()) {
    const size_t start = end + 1;
    end = reason.find('\n', start);
    const std::string line = reason.substr(start, end == std::string::npos ? end : end - start);
    fprintf(out, "%s%s\n", kReasonIndent, host::EscapeControls(line).c_str());
  }
}

class TextWriter : public ReportWriter {
 public:
  bool Write(const std::vector<SuiteReport> &suites, FILE *out, std::string *) override {
    for (const SuiteReport &suite : suites) {
      fprintf(out, "%s: %s\n", host::EscapeControls(SuiteTitle(suite)).c_str(),
              TotalsLine(suite.Count()).c_str());
      std::vector<TableRow> rows;
      for (const TableRow &row : TableRows(suite)) {
        rows.push_back(Shown(row));
      }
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
          PrintReason(out, stream);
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

}  // namespace framesig::suite
