// The summary in Markdown, e.g. for a merge request comment or a CI job
// summary: a section per suite with its table and the reasons of the
// streams that did not pass.
#include "report/control_characters.h"
#include "report_formats.h"
#include "table.h"

namespace framesig::suite {

namespace {

using host::ReplaceControls;

// Cell text that cannot end the cell or the row.
std::string Cell(const std::string &text) {
  std::string out;
  for (char c : host::ReplaceControls(text)) {
    if (c == '|') {
      out += "\\|";
    } else if (c == '\n') {
      out += "<br>";
    } else {
      out += c;
    }
  }
  return out;
}

class MarkdownWriter : public ReportWriter {
 public:
  bool Write(const std::vector<SuiteReport> &suites, FILE *out, std::string *) override {
    bool first = true;
    for (const SuiteReport &suite : suites) {
      fprintf(out, "%s## %s\n\n%s\n\n", first ? "" : "\n", Cell(SuiteTitle(suite)).c_str(),
              TotalsLine(suite.Count()).c_str());
      first = false;
      const TableRow header = TableHeader();
      fprintf(out, "| %s | %s | %s | %s | %s |\n| --- | ---: | --- | --- | --- |\n",
              header[0].c_str(), header[1].c_str(), header[2].c_str(), header[3].c_str(),
              header[4].c_str());
      for (const TableRow &row : TableRows(suite)) {
        fprintf(out, "| %s | %s | %s | %s | %s |\n", Cell(row[0]).c_str(), Cell(row[1]).c_str(),
                Cell(row[2]).c_str(), Cell(row[3]).c_str(), Cell(row[4]).c_str());
      }
      bool heading = false;
      for (const StreamOutcome &stream : suite.streams) {
        if (stream.result == Result::kPass && stream.reason.empty()) {
          continue;
        }
        if (!heading) {
          fputs("\n", out);
          heading = true;
        }
        fprintf(out, "- **%s** (%s): %s\n", Cell(stream.name).c_str(), ResultName(stream.result),
                Cell(stream.reason).c_str());
      }
    }
    return true;
  }
};

}  // namespace

std::unique_ptr<ReportWriter> MakeMarkdownWriter() {
  return std::unique_ptr<ReportWriter>(new MarkdownWriter);
}

}  // namespace framesig::suite
