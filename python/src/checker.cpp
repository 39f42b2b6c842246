/*
 * Checks or records a stream's frames one call at a time for Python. A call reads its Python
 * argument with the GIL held, works inside Locked, which gives up the GIL and takes the checker's
 * mutex, and raises failures once the GIL is back. CRC and MISR checks go through check_ and the
 * library handle set up by Bind; the MD5 kind uses md5_ and leaves the handle alone. frames_
 * numbers checked and skipped frames alike. Close or the destructor shuts the checker down first
 * and settles the recording last.
 */
#include "checker.h"

#include <errno.h>
#include <string.h>

#include "checked_frame.h"
#include "checker/kind.h"
#include "checker/reference.h"
#include "frame_buffer.h"
#include "os_error.h"

namespace py = pybind11;

namespace framesig::python {

namespace {

// Compares completed requests, so the numbers that were filled in from a buffer count as much as
// those the caller gave.
bool SameLayout(const host::LayoutRequest &a, const host::LayoutRequest &b) {
  return a.format == b.format && a.width == b.width && a.height == b.height &&
         a.stride == b.stride && a.planeHeight == b.planeHeight && a.cropX == b.cropX &&
         a.cropY == b.cropY && a.cropWidth == b.cropWidth && a.cropHeight == b.cropHeight;
}

// The payload is copied while the GIL is held: the check runs without it,
// when another thread could change the caller's bytes.
VideoMISRPayload CopyPayload(py::handle object) {
  FrameBuffer buffer(object, "payload");
  // A longer buffer is accepted and its tail ignored. The memcpy below also means the caller's
  // bytes need no particular alignment.
  if (buffer.bytes() < sizeof(VideoMISRPayload)) {
    throw py::value_error("a MISR payload is at least " + std::to_string(sizeof(VideoMISRPayload)) +
                          " bytes, not " + std::to_string(buffer.bytes()));
  }
  VideoMISRPayload payload;
  memcpy(&payload, buffer.data(), sizeof payload);
  return payload;
}

}  // namespace

// The order is fixed: test the path, lock the recording, bind. A throw from here destroys the
// members but does not run ~Checker, so Bind sets open_ only after its checks have passed.
Checker::Checker(const std::string &path, const CheckerOptions &options)
    : path_(path), options_(options) {
  std::string error;
  int reason = 0;
  // A path the library cannot bind is refused before a lock file is made
  // for it.
  if (!host::FitsChecker(path, options.generate, &error, &reason)) {
    ThrowOsError(reason, path, error);
  }
  if (options.generate) {
    target_ = std::make_unique<host::RecordingTarget>(path);
    if (!target_->Lock(&error, &reason)) {
      ThrowOsError(reason, path, error);
    }
  }
  Bind();
}

void Checker::Bind() {
  if (options_.kind == host::kMd5Kind) {
    std::string error;
    if (!host::Md5Available(&error)) {
      throw py::value_error(error);
    }
    if (options_.search || options_.skipDuplicates) {
      throw py::value_error(
          "search and skip_duplicates are for CRC and MISR references; an MD5 "
          "reference is checked in order");
    }
    // No file has been touched yet; open_ is set so that Locked lets the first frame through to
    // start md5_.
    open_ = true;
    return;
  }
  host::CheckerSettings settings;
  settings.kind = options_.kind;
  settings.generate = options_.generate;
  settings.search = options_.search;
  settings.skipDuplicates = options_.skipDuplicates;
  settings.logMask = std::nullopt;  // the package's log mask is its user's
  const std::string &file = options_.generate ? target_->path() : path_;
  std::string error;
  int reason = 0;
  bool bound = false;
  {
    // Failure comes out through the locals, because the Python exceptions below are raised with
    // the GIL held again.
    py::gil_scoped_release nogil;
    bound = host::BindChecker(&handle_, file, path_, settings, &error, &reason);
  }
  if (!bound) {
    // No errno: an empty reference, or a checker the library refused.
    if (reason == 0) {
      throw py::value_error(error);
    }
    ThrowOsError(reason, path_);
  }
  open_ = true;
  host::FrameCheckSettings check;
  check.kind = options_.kind;
  check.generate = options_.generate;
  // A borrowed pointer, null for a checking checker. target_ has to outlive its use by check_,
  // which is why Close and the destructor close check_ before SettleRecording resets target_.
  check.target = target_.get();
  // The checker keeps no CRC for a duplicate; its alignment key is looked up.
  check.probeReference = options_.generate ? std::string() : path_;
  check_.Start(&handle_, check);
}

// After Close, open_ is false and target_ is null, so little is left to do here. A checker still
// open counts as incomplete: its recording is not renamed over the reference, and errors are
// dropped because a destructor must not throw.
Checker::~Checker() {
  check_.Close();
  if (open_ && options_.kind != host::kMd5Kind) {
    handle_.ops.destroy(&handle_);
  }
  if (open_ && options_.kind == host::kMd5Kind) {
    std::string ignored;
    md5_.Finish(&ignored);
  }
  std::string error;
  SettleRecording(false, &error);
}

// The GIL goes before the mutex is awaited, so a thread queueing for a busy checker does not stall
// the rest of Python. Leaving the scope frees the mutex first and then retakes the GIL. Work
// therefore must not touch Python objects; it hands results and errors back through captured
// variables.
template <typename Work>
void Checker::Locked(Work work) {
  bool wasOpen = false;
  {
    py::gil_scoped_release nogil;
    std::lock_guard<std::mutex> lock(mutex_);
    wasOpen = open_;
    if (wasOpen) {
      work();
    }
  }
  if (!wasOpen) {
    throw py::value_error("the checker of " + path_ + " is closed");
  }
}

// An error of 0 means no errno was captured and is reported as EIO, so that the OSError still
// carries a reason.
void Checker::ThrowWriteFailure(int error) {
  ThrowOsError(error != 0 ? error : EIO, path_,
               std::string(strerror(error != 0 ? error : EIO)) +
                   "; everything recorded before this frame is kept");
}

// The MD5 kind reads the reference (or creates the recording) at the first
// frame, once its layout is known: a framemd5 file's sizes and header are
// the layout's.
CheckedResult Checker::CheckMd5(py::handle frame, const LayoutRequest &request) {
  LayoutRequest taken = request;
  // This kind passes pixels to md5_ and not to the library, so the layout is resolved with
  // forLibrary off, on a copy because request is const.
  taken.forLibrary = false;
  CheckedFrame checked(frame, taken);
  std::string error;
  CheckedResult result;
  Locked([&] {
    if (!md5Started_) {
      host::Md5CheckSettings settings;
      settings.generate = options_.generate;
      settings.path = options_.generate ? target_->path() : path_;
      settings.name = path_;
      settings.layout = checked.numbers;
      settings.layoutText = request.format + " " + std::to_string(request.width) + "x" +
                            std::to_string(request.height);
      // When the start fails md5Started_ stays false, so the next frame tries again with its own
      // layout.
      md5Started_ = md5_.Start(settings, &error);
      md5Layout_ = checked.numbers;
      if (!md5Started_) {
        return;
      }
    }
    // The frame that started the checker passes trivially, its layout having just been stored;
    // later frames are held to it.
    if (!SameLayout(md5Layout_, checked.numbers)) {
      error = "every frame of an MD5 checker has the first frame's layout";
      return;
    }
    result.check = md5_.Frame(checked.buffer.data());
    // A frame whose line could not be written takes no number. With frames_ at 5, a good frame
    // gets index 5 and leaves 6; a failed write leaves 5.
    if (!result.check.writeFailed) {
      result.index = frames_++;
    }
    if (result.check.verdict == host::Verdict::kRecorded) {
      ++recordedFrames_;
    }
  });
  if (!error.empty()) {
    throw py::value_error(error);
  }
  if (result.check.writeFailed) {
    ThrowWriteFailure(result.check.writeError);
  }
  return result;
}

// Both kind tests come before the frame is opened, and options_ is const, so they need no lock.
// checked is declared outside Locked so that the Python buffer stays held while the library reads
// it and is released with the GIL held.
CheckedResult Checker::CheckFrame(py::handle frame, const LayoutRequest &request) {
  if (options_.kind == host::kMd5Kind) {
    return CheckMd5(frame, request);
  }
  if (options_.kind != VIDEO_CRC_MODE_CRC) {
    throw py::type_error("a MISR checker takes decoder payloads: use check_misr");
  }
  CheckedFrame checked(frame, request);
  CheckedResult result;
  Locked([&] {
    result.check =
        check_.Crc(checked.buffer.data(), checked.layout.info, checked.layout.semiPlanar);
    // A refused frame was not taken: it gets no number.
    if (result.check.status != VIDEO_CRC_ERR_UNSUPPORTED && !result.check.writeFailed) {
      result.index = frames_++;
    }
    if (result.check.verdict == host::Verdict::kRecorded) {
      ++recordedFrames_;
    }
  });
  if (result.check.status == VIDEO_CRC_ERR_UNSUPPORTED) {
    checked.ThrowUnsupported();
  }
  if (result.check.writeFailed) {
    ThrowWriteFailure(result.check.writeError);
  }
  return result;
}

CheckedResult Checker::CheckMisr(py::handle object) {
  if (options_.kind != VIDEO_CRC_MODE_MISR) {
    throw py::type_error("a CRC checker takes frames: use check_frame");
  }
  const VideoMISRPayload payload = CopyPayload(object);
  CheckedResult result;
  Locked([&] {
    result.check = check_.Misr(&payload);
    result.index = frames_++;
    if (result.check.verdict == host::Verdict::kRecorded) {
      ++recordedFrames_;
    }
  });
  if (result.check.writeFailed) {
    ThrowWriteFailure(result.check.writeError);
  }
  return result;
}

// A skipped frame still uses up a number, which keeps later indices in step with the stream: after
// frames 0 and 1, a skip is 2 and the next frame is 3.
CheckedResult Checker::Skip() {
  CheckedResult result;
  Locked([&] {
    result.check = options_.kind == host::kMd5Kind ? md5_.Skip() : check_.Skip();
    result.index = frames_++;
  });
  return result;
}

// The count is read under the lock, since another thread may be changing the same handle or md5_.
// On a closed checker this raises, like the other calls that go through Locked.
uint32_t Checker::Pending() {
  uint32_t count = 0;
  Locked([&] {
    count = options_.kind == host::kMd5Kind ? static_cast<uint32_t>(md5_.Pending())
                                            : handle_.ops.getPendingCount(&handle_);
  });
  return count;
}

uint32_t Checker::Total() {
  uint32_t count = 0;
  Locked([&] {
    count = options_.kind == host::kMd5Kind ? static_cast<uint32_t>(md5_.Entries())
                                            : handle_.ops.getTotalCount(&handle_);
  });
  return count;
}

uint32_t Checker::Previous() {
  uint32_t value = 0;
  if (options_.kind == host::kMd5Kind) {
    throw py::type_error("an MD5 checker keeps no previous CRC");
  }
  Locked([&] { value = handle_.ops.getPrev(&handle_); });
  return value;
}

// A second call finds open_ false and does nothing. The checker is shut down before the recording
// is settled, so the rename applies to a finished file. If the MD5 finish fails, complete is
// cleared and the old reference stays; SettleRecording then returns true, and the finish error is
// the one raised, as EIO.
void Checker::Close(bool complete) {
  std::string error;
  int reason = 0;
  {
    py::gil_scoped_release nogil;
    std::lock_guard<std::mutex> lock(mutex_);
    if (open_) {
      if (options_.kind != host::kMd5Kind) {
        handle_.ops.destroy(&handle_);
        check_.Close();
      } else if (!md5_.Finish(&error)) {
        complete = false;  // the recording's last bytes are not on disc
      }
      open_ = false;
      std::string settling;
      if (!SettleRecording(complete, &settling)) {
        reason = errno;
        error = settling;
      }
    }
  }
  if (!error.empty()) {
    ThrowOsError(reason != 0 ? reason : EIO, path_, error);
  }
}

// A complete recording is renamed, one without a recorded frame is discarded, and any other is
// left on disc under its partial name.
bool Checker::SettleRecording(bool complete, std::string *error) {
  if (!target_) {
    return true;
  }
  bool renamed = true;
  if (complete) {
    renamed = target_->Commit(error);
  } else if (recordedFrames_ == 0) {
    target_->Discard();
  }
  // With target_ gone, the destructor's later call returns at the top.
  target_.reset();
  return renamed;
}

// Waits for a running call to finish, without the GIL so that other Python threads go on
// meanwhile.
bool Checker::closed() {
  py::gil_scoped_release nogil;
  std::lock_guard<std::mutex> lock(mutex_);
  return !open_;
}

}  // namespace framesig::python
