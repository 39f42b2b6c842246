// --dump-failed DIR: the raw bytes of the first failing frames of a check,
// each in a file of its own, with an index (index.json) of what each is,
// for a decoder engineer to open (ffplay -f rawvideo ...). A frame fails by
// its cause; a frame without one by the library's verdict. At most limit
// frames are written, so a stream where everything fails fills no disc; a
// frame or index that cannot be written is an error of the run.
#ifndef FRAMESIG_TOOLS_OUTPUT_FRAME_DUMP_H
#define FRAMESIG_TOOLS_OUTPUT_FRAME_DUMP_H

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frame/frame_layout.h"
#include "output/report.h"

namespace framesig::cli {

struct DumpSettings {
  std::string dir;
  uint64_t limit = kDefaultDumpLimit;
  std::string input;           // the input file, read again for a frame's bytes
  bool rereadable = false;     // a regular file; otherwise frames are kept as they are read
  size_t frameBytes = 0;       // of one frame in the input
  host::LayoutRequest layout;  // sizes in pixels, the stride in bytes
};

class FrameDump {
 public:
  FrameDump() = default;
  ~FrameDump();
  FrameDump(const FrameDump &) = delete;
  FrameDump &operator=(const FrameDump &) = delete;

  // Makes DIR (one level) and opens the input to read frames again. On a
  // problem returns false with a one-line *error.
  bool Open(const DumpSettings &settings, std::string *error);
  bool active() const { return active_; }

  // Every frame as it is read, with the library's verdict. From an input
  // that cannot be read again (a pipe), a frame the library fails is kept
  // until its cause is known: the first limit of them, and more within a
  // memory budget.
  void Read(uint64_t frame, host::Verdict verdict, const unsigned char *data);

  // A sink for the run's reports, which gets every frame with its cause, in
  // input order.
  std::unique_ptr<ReportSink> Sink();

  // Writes the index. Returns false with *error when a frame's file or the
  // index could not be written.
  bool Finish(std::string *error);

 private:
  struct Dumped {
    uint64_t frame;
    std::string cause;
    std::string verdict;
    std::string file;
  };
  class Forwarder;

  void Released(const FrameResult &result);
  bool FrameBytes(uint64_t frame, std::string *bytes);
  bool WriteFile(const std::string &name, const std::string &bytes);
  std::string IndexText() const;

  DumpSettings settings_;
  bool active_ = false;
  int input_ = -1;
  std::map<uint64_t, std::string> kept_;  // frames read and not yet released
  std::vector<Dumped> dumped_;
  uint64_t failed_ = 0;   // frames that failed, dumped or not
  uint64_t notKept_ = 0;  // failing frames whose bytes were gone
  std::string error_;     // the first write that failed
};

}  // namespace framesig::cli

#endif  // FRAMESIG_TOOLS_OUTPUT_FRAME_DUMP_H
