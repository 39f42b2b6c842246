// The monotonic clock the run time and the progress bar are measured with.
#ifndef FRAMESIG_TOOLS_PROGRAM_CLOCK_H
#define FRAMESIG_TOOLS_PROGRAM_CLOCK_H

namespace framesig::cli {

// Seconds since an arbitrary fixed point; never goes back.
double MonotonicSeconds();

}  // namespace framesig::cli

#endif  // FRAMESIG_TOOLS_PROGRAM_CLOCK_H
