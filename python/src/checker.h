// One recording or checking checker: a library handle bound to a reference
// file, used from Python. Calls are serialised per checker (the library's
// handle is used by one thread at a time) and run without the GIL, so
// checkers on different threads work in parallel.
#ifndef FRAMESIG_PYTHON_CHECKER_H
#define FRAMESIG_PYTHON_CHECKER_H

#include <pybind11/pybind11.h>
#include <stdint.h>

#include <memory>
#include <mutex>
#include <string>

#include "checker/frame_check.h"
#include "checker/md5_check.h"
#include "checker/recording_target.h"
#include "frame_layout.h"
#include "framesig.h"

namespace framesig::python {

struct CheckerOptions {
  uint32_t kind = VIDEO_CRC_MODE_CRC;
  bool generate = false;
  bool search = false;
  bool skipDuplicates = false;
};

// One frame through the host's frame check, and its number.
struct CheckedResult {
  uint64_t index = 0;  // the frame's 0-based number among the checker's frames
  host::FrameCheckResult check;
};

class Checker {
 public:
  // Binds path: a checking checker opens it; a recording checker records
  // into path.partial, under the reference's lock (the host's
  // RecordingTarget), which Close renames over path. Raises OSError with
  // the path and the reason when that fails (BlockingIOError when another
  // recorder holds path), ValueError for an empty CRC reference.
  Checker(const std::string &path, const CheckerOptions &options);
  ~Checker();
  Checker(const Checker &) = delete;
  Checker &operator=(const Checker &) = delete;

  // Raises ValueError for a layout the frame does not hold or the library
  // refuses, OSError when a recorded line cannot be written.
  CheckedResult CheckFrame(pybind11::handle frame, const LayoutRequest &request);
  // Raises ValueError for a payload shorter than VideoMISRPayload, OSError
  // when recorded lines cannot be written.
  CheckedResult CheckMisr(pybind11::handle payload);
  // Passes over one frame.
  CheckedResult Skip();
  uint32_t Pending();
  uint32_t Total();
  uint32_t Previous();
  // Closes the file. A complete recording replaces the reference (OSError
  // when the rename fails); one that is not (an exception left the with
  // block, or the checker was never closed) leaves it as it was, and
  // path.partial only when that holds a recorded frame.
  void Close(bool complete);

  bool closed();
  uint32_t kind() const { return options_.kind; }
  const std::string &path() const { return path_; }

 private:
  // Runs work on the handle without the GIL, the handle locked; raises
  // ValueError when the checker is closed.
  template <typename Work>
  void Locked(Work work);
  void Bind();
  CheckedResult CheckMd5(pybind11::handle frame, const LayoutRequest &request);
  [[noreturn]] void ThrowWriteFailure(int error);
  // Ends a recording after the handle is closed; false, with *error and
  // errno, when a complete one cannot be renamed.
  bool SettleRecording(bool complete, std::string *error);

  const std::string path_;
  const CheckerOptions options_;
  std::mutex mutex_;
  bool open_ = false;
  uint64_t frames_ = 0;  // frames checked, recorded or skipped
  VideoCRCCheckerHandle handle_ = {};
  host::FrameCheck check_;
  // The MD5 kind's checker: the host's, no library handle. It starts at the
  // first frame, whose layout every later frame keeps.
  host::Md5Check md5_;
  bool md5Started_ = false;
  host::LayoutRequest md5Layout_;
  std::unique_ptr<host::RecordingTarget> target_;  // a recording's
  uint64_t recordedFrames_ = 0;
};

// The frame's sampled CRC, computed by the library without any reference.
uint32_t ComputeCrc(pybind11::handle frame, const LayoutRequest &request);

}  // namespace framesig::python

#endif  // FRAMESIG_PYTHON_CHECKER_H
