/*
 * Runs the Python checker script in a shell and turns the names and numbers it prints into a map.
 */
#include "page_counts.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cli_run.h"

namespace framesig_test {

Counts PythonCounts(const std::string &mode, const std::string &path, const std::string &extra) {
  const RunResult run =
      RunShell(ShellQuote(FRAMESIG_PYTHON) + " " + ShellQuote(FRAMESIG_HTML_CHECK) + " " + mode +
               " " + ShellQuote(path) + extra);
  EXPECT_EQ(run.status, 0) << run.err;
  Counts counts;
  std::istringstream in(run.out);
  std::string key;
  long value = 0;
  // Stops at the first pair that does not parse; a repeated name keeps its last number.
  while (in >> key >> value) {
    counts[key] = value;
  }
  return counts;
}

}  // namespace framesig_test
