// One recording or checking checker: a library handle bound to a reference
// file, used from Python. Calls are serialised per checker (the library's
// handle is used by one thread at a time) and run without the GIL, so
// checkers on different threads work in parallel.
#ifndef FRAMESIG_PYTHON_CHECKER_H
#define FRAMESIG_PYTHON_CHECKER_H

#include <pybind11/pybind11.h>
#include <stdint.h>

#include <array>
#include <mutex>
#include <string>

#include "frame_layout.h"
#include "framesig.h"
#include "recorded_crc.h"

namespace framesig_python {

struct CheckerOptions {
  uint32_t kind = VIDEO_CRC_MODE_CRC;
  bool generate = false;
  bool search = false;
  bool skipDuplicates = false;
};

// What the library returned for one frame.
struct FrameResult {
  uint64_t index = 0;  // the frame's 0-based number among the checker's frames
  int32_t status = VIDEO_CRC_OK;
  bool match = false;
  uint32_t previous = 0;  // getPrev after the call
  bool recorded = false;  // a recorded line was read back into recordedCrc
  uint32_t recordedCrc = 0;
};

struct MisrResult {
  uint64_t index = 0;
  int32_t status = VIDEO_CRC_OK;
  bool match = false;
  // Buffer 0's DPB luma, DPB chroma, OPB luma and OPB chroma signatures, from
  // the record as the check left it.
  std::array<uint32_t, 4> signature = {};
};

class Checker {
 public:
  // Binds path: a recording checker creates it (replacing a file of that
  // name), a checking checker opens it. Raises OSError with the path and
  // the reason when that fails, ValueError for an empty CRC reference.
  Checker(const std::string &path, const CheckerOptions &options);
  ~Checker();
  Checker(const Checker &) = delete;
  Checker &operator=(const Checker &) = delete;

  // Raises ValueError for a layout the frame does not hold or the library
  // refuses, OSError when a recorded line cannot be written.
  FrameResult CheckFrame(pybind11::handle frame, const LayoutRequest &request);
  // Raises ValueError for a payload shorter than VideoMISRPayload, OSError
  // when recorded lines cannot be written.
  MisrResult CheckMisr(pybind11::handle payload);
  // Passes over one frame; returns its number.
  uint64_t Skip();
  uint32_t Pending();
  uint32_t Total();
  uint32_t Previous();
  void Close();

  bool closed();
  uint32_t kind() const { return options_.kind; }
  const std::string &path() const { return path_; }

 private:
  // Runs work on the handle without the GIL, the handle locked; raises
  // ValueError when the checker is closed.
  template <typename Work>
  void Locked(Work work);
  [[noreturn]] void ThrowWriteFailure(int error);

  const std::string path_;
  const CheckerOptions options_;
  std::mutex mutex_;
  bool open_ = false;
  uint64_t frames_ = 0;  // frames checked, recorded or skipped
  VideoCRCCheckerHandle handle_ = {};
  framesig_cli::RecordedCrc recordedLines_;
};

// The frame's sampled CRC, computed by the library without any reference.
uint32_t ComputeCrc(pybind11::handle frame, const LayoutRequest &request);

}  // namespace framesig_python

#endif  // FRAMESIG_PYTHON_CHECKER_H
