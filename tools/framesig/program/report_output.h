// Where every report file of check, suite and report merge is written: into
// a file beside it, synced and renamed over it once complete, so that a
// report is there whole or not at all and one that fails (memory, disc, a
// reader gone) leaves the file it would have replaced as it was. "-" is
// standard output, and a device or FIFO is written in place, as a stream.
#ifndef FRAMESIG_TOOLS_PROGRAM_REPORT_OUTPUT_H
#define FRAMESIG_TOOLS_PROGRAM_REPORT_OUTPUT_H

#include <stdio.h>

#include <string>

namespace framesig::cli {

// The path of a report that goes to standard output.
constexpr const char kStdoutPath[] = "-";

class ReportOutput {
 public:
  ReportOutput() = default;
  ~ReportOutput() { Discard(); }
  ReportOutput(const ReportOutput &) = delete;
  ReportOutput &operator=(const ReportOutput &) = delete;

  // Opens path for writing; on failure returns false with the system's
  // *reason.
  bool Open(const std::string &path, std::string *reason);
  FILE *file() const { return file_; }

  // Flushes what was written and puts it in place: the file beside the
  // report is synced, closed and renamed over it. On failure the report
  // keeps what it held, and returns false with *reason.
  bool Commit(std::string *reason);
  // Drops what was written: the file beside the report is removed and the
  // report keeps what it held (a device or FIFO keeps what reached it).
  void Discard();

 private:
  // Opens the file beside destination that replaces it; leaves file_ null
  // with errno on failure.
  void OpenBeside(const std::string &destination);
  bool Close(std::string *reason);

  FILE *file_ = nullptr;
  std::string destination_;  // the report file the rename replaces
  std::string temporary_;    // the file beside it; empty when written in place
};

}  // namespace framesig::cli

#endif  // FRAMESIG_TOOLS_PROGRAM_REPORT_OUTPUT_H
