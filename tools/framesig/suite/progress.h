// Live progress of a suite on a terminal: streams done of the total, the
// failures so far and the time left, on one line of standard error that is
// redrawn in place. Nothing is drawn when standard error is not a terminal.
#ifndef FRAMESIG_TOOLS_SUITE_PROGRESS_H
#define FRAMESIG_TOOLS_SUITE_PROGRESS_H

#include <stddef.h>

namespace framesig::suite {

class SuiteProgress {
 public:
  void Start(size_t total, double now);
  void Update(size_t done, size_t failed, size_t running, double now);
  // Erases the line, e.g. before a line goes to standard output.
  void Hide();

 private:
  bool enabled_ = false;
  bool visible_ = false;
  size_t total_ = 0;
  double started_ = 0;
  double drawn_ = 0;
};

}  // namespace framesig::suite

#endif  // FRAMESIG_TOOLS_SUITE_PROGRESS_H
