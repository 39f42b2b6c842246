// The causes of a checked CRC stream, from the host's cause queue: each
// frame's cause and reference entry, the dropped and repeated entries, and
// the faults in plain words.
#ifndef FRAMESIG_PYTHON_DIAGNOSIS_H
#define FRAMESIG_PYTHON_DIAGNOSIS_H

#include <pybind11/pybind11.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "checker/verdict.h"
#include "diagnosis/signature.h"

namespace framesig::python {

// What the check knew of one frame.
enum class FrameKeyKind : int {
  kSignature = 0,  // compared: its CRC
  kSkipped = 1,    // not compared: stands for whatever entry it meets
  kNone = 2,       // refused by the checker: equals nothing
};

// A frame's alignment key as (FrameKeyKind, value), as diagnose takes it.
pybind11::tuple KeyTuple(const host::FrameKey &key);

struct DiagnosisRequest {
  std::string reference;
  std::vector<int> kinds;  // FrameKeyKind per frame
  std::vector<uint64_t> crcs;
  bool search = false;
  bool skipDuplicates = false;
  bool wholeReference = true;           // every frame of the stream was checked
  std::vector<host::Verdict> verdicts;  // the library's, per frame
  uint64_t notReached = 0;              // entries left after the last frame that fail the run
};

// A dict: "frames" (per frame: cause, refIndex, displacement, repeatOf; each
// None where it does not apply), "dropped", "repeated", "diagnosis" (the
// paragraph), "causes" (counts), "firstFrame" and "firstRefIndex" (where the
// stream first diverged), and what the check came to as every front end
// tells it: "headline", "faults" (a line per run of faults), "moreFaults",
// "passed", "matched" and "failed". Raises OSError when the reference
// cannot be read.
pybind11::dict Diagnose(const DiagnosisRequest &request);

// What a recording came to, from its frames' verdicts: "headline" ("PASS (24
// frames recorded into REF)"), "faults" and "passed", as the command says
// it.
pybind11::dict JudgeRecording(const std::vector<host::Verdict> &verdicts,
                              const std::string &reference);

}  // namespace framesig::python

#endif  // FRAMESIG_PYTHON_DIAGNOSIS_H
