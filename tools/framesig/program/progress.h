// A progress bar on standard error, drawn only when standard error is a
// terminal, and only once a run has taken long enough to be worth one.
#ifndef FRAMESIG_TOOLS_PROGRAM_PROGRESS_H
#define FRAMESIG_TOOLS_PROGRAM_PROGRESS_H

#include <stdint.h>

namespace framesig::cli {

class Progress {
 public:
  Progress() = default;
  ~Progress();
  Progress(const Progress &) = delete;
  Progress &operator=(const Progress &) = delete;

  // total is the number of frames expected, 0 when not known (a pipe).
  void Start(uint64_t total);
  // Called after every frame; redraws a few times a second at most.
  void Update(uint64_t done);
  // Erases the bar before a line goes to standard output on the same
  // terminal; a later Update draws it again.
  void Hide();
  // Erases the bar before anything else writes to standard error (the
  // library's log, a message); a later Update draws it again.
  void Clear();
  // Erases the bar for good.
  void Finish();

 private:
  void Draw(uint64_t done);
  void Erase();

  bool enabled_ = false;
  bool sharesTerminal_ = false;  // standard output goes to the terminal too
  bool visible_ = false;
  uint64_t total_ = 0;
  double started_ = 0;
  double lastDrawn_ = 0;
};

// Clears the bar of the run in progress, if there is one (see Clear).
void ClearProgressBar();

}  // namespace framesig::cli

#endif  // FRAMESIG_TOOLS_PROGRAM_PROGRESS_H
