// --frames-from DECODER without --record: before the run, every selected
// stream that is checked by its whole MD5 is decoded by the trusted decoder
// into a per-frame MD5 reference of this run (in a private temporary
// folder, removed afterwards), so that the stream's check aligns its frames
// with the trusted ones and gives each its cause. A stream whose trusted
// decode fails keeps its whole-MD5 check alone.
#ifndef FRAMESIG_TOOLS_SUITE_FRAMES_FROM_H
#define FRAMESIG_TOOLS_SUITE_FRAMES_FROM_H

#include <string>

#include "manifest.h"
#include "runner.h"

namespace framesig::suite {

class FramesFromRun {
 public:
  FramesFromRun() = default;
  ~FramesFromRun();
  FramesFromRun(const FramesFromRun &) = delete;
  FramesFromRun &operator=(const FramesFromRun &) = delete;

  // Records the references with settings.framesFrom and points the
  // manifest's streams at them. False with *error when the run could not
  // start at all.
  bool Record(Manifest *manifest, const RunSettings &settings, std::string *error);

 private:
  std::string dir_;
};

// The folders a fluster suite's per-frame references are recorded into
// (SUITE.refs beside the suite file), made where missing. False with
// *error when one cannot be made.
bool MakeReferenceFolders(const Manifest &manifest, std::string *error);

}  // namespace framesig::suite

#endif  // FRAMESIG_TOOLS_SUITE_FRAMES_FROM_H
