// A sink that keeps every cause the diagnosis reports, in order, with how
// many frames had been added when it came.
#ifndef FRAMESIG_TESTS_DIAGNOSIS_RECORDER_H
#define FRAMESIG_TESTS_DIAGNOSIS_RECORDER_H

#include <stdint.h>

#include <vector>

#include "diagnosis/stream_diagnosis.h"

namespace framesig::host {

class DiagnosisRecorder : public DiagnosisSink {
 public:
  struct Event {
    bool isFrame;
    FrameCause frame;
    DroppedEntry dropped;
    uint64_t framesAdded;  // frames the diagnosis had been given by then
  };
  void OnFrame(const FrameCause &cause) override {
    events.push_back(Event{true, cause, DroppedEntry{}, framesAdded});
  }
  void OnDropped(const DroppedEntry &entry) override {
    events.push_back(Event{false, FrameCause{}, entry, framesAdded});
  }

  std::vector<Event> events;
  uint64_t framesAdded = 0;  // kept up to date by the test
};

}  // namespace framesig::host

#endif  // FRAMESIG_TESTS_DIAGNOSIS_RECORDER_H
