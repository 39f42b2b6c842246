#include "checker.h"

#include <errno.h>
#include <string.h>

#include "checked_frame.h"
#include "frame_buffer.h"
#include "os_error.h"

namespace py = pybind11;

namespace framesig::python {

namespace {

// The handle's name fields hold 299 characters; the library composes paths
// of at most 599 and refuses longer ones.
constexpr size_t kMaxNameLength = sizeof(VideoCRCCheckerHandle::fileName) - 1;
constexpr size_t kMaxPathLength = 599;

// Splits path into the directory part, with its trailing '/', and the name:
// the library creates outputDir + name and opens refDir + name.
void SplitPath(const std::string &path, std::string *dir, std::string *name) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    dir->clear();
    *name = path;
  } else {
    *dir = path.substr(0, slash + 1);
    *name = path.substr(slash + 1);
  }
}

void CheckFitsHandle(const std::string &path, const std::string &dir, const std::string &name,
                     bool generate) {
  if (name.empty()) {
    ThrowOsError(EISDIR, path, "names a directory, not a reference file");
  }
  if (name.size() > kMaxNameLength || (generate && dir.size() > kMaxNameLength) ||
      path.size() > kMaxPathLength) {
    ThrowOsError(ENAMETOOLONG, path,
                 "too long: the library takes names of at most " + std::to_string(kMaxNameLength) +
                     " characters and paths of at most " + std::to_string(kMaxPathLength));
  }
}

void CopyName(char (&field)[sizeof(VideoCRCCheckerHandle::fileName)], const std::string &text) {
  memcpy(field, text.c_str(), text.size() + 1);
}

// The MISR check parses the payload in place: it works on an aligned copy,
// so the caller's bytes stay as they were.
VideoMISRPayload CopyPayload(py::handle object) {
  FrameBuffer buffer(object, "payload");
  if (buffer.bytes() < sizeof(VideoMISRPayload)) {
    throw py::value_error("a MISR payload is at least " + std::to_string(sizeof(VideoMISRPayload)) +
                          " bytes, not " + std::to_string(buffer.bytes()));
  }
  VideoMISRPayload payload;
  memcpy(&payload, buffer.data(), sizeof payload);
  return payload;
}

}  // namespace

Checker::Checker(const std::string &path, const CheckerOptions &options)
    : path_(path), options_(options) {
  std::string dir;
  std::string name;
  SplitPath(path, &dir, &name);
  CheckFitsHandle(path, dir, name, options.generate);
  if (options.generate) {
    target_ = std::make_unique<host::RecordingTarget>(path);
    std::string error;
    int reason = 0;
    if (!target_->Lock(&error, &reason)) {
      ThrowOsError(reason, path, error);
    }
    SplitPath(target_->path(), &dir, &name);
  }
  if (VideoCRCCheckerInit(&handle_, options.generate ? 1 : 0, options.kind) != VIDEO_CRC_OK) {
    throw py::value_error("the library refused to set up a checker of kind " +
                          std::to_string(options.kind));
  }
  CopyName(handle_.fileName, name);
  if (options.generate) {
    CopyName(handle_.outputDir, dir);
  }
  handle_.skipDuplicates = options.skipDuplicates ? 1 : 0;
  handle_.ops.setCheckMode(&handle_,
                           options.search ? VIDEO_CRC_CHECK_SEARCH : VIDEO_CRC_CHECK_SEQUENTIAL);
  int32_t status = VIDEO_CRC_OK;
  int openError = 0;
  {
    py::gil_scoped_release nogil;
    errno = 0;
    status = handle_.ops.configure(&handle_, options.generate ? "" : dir.c_str());
    openError = errno;
  }
  if (status == VIDEO_CRC_OK) {
    open_ = true;
    if (options.generate && options.kind == VIDEO_CRC_MODE_CRC) {
      recordedLines_.Open(target_->path());
    }
    return;
  }
  handle_.ops.destroy(&handle_);
  if (status == VIDEO_CRC_ERR_EMPTY_REF) {
    throw py::value_error("reference " + path + " is empty");
  }
  ThrowOsError(openError != 0 ? openError : EIO, path);
}

Checker::~Checker() {
  if (open_) {
    handle_.ops.destroy(&handle_);
  }
  std::string error;
  SettleRecording(false, &error);
}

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

void Checker::ThrowWriteFailure(int error) {
  ThrowOsError(error != 0 ? error : EIO, path_,
               std::string(strerror(error != 0 ? error : EIO)) +
                   "; everything recorded before this frame is kept");
}

FrameResult Checker::CheckFrame(py::handle frame, const LayoutRequest &request) {
  if (options_.kind != VIDEO_CRC_MODE_CRC) {
    throw py::type_error("a MISR checker takes decoder payloads: use check_misr");
  }
  CheckedFrame checked(frame, request);
  FrameResult result;
  int writeError = 0;
  Locked([&] {
    VideoCRCFrameInfo info = checked.layout.info;
    int32_t match = 0;
    errno = 0;
    result.status = handle_.ops.checkFrame(&handle_, checked.buffer.data(), &info,
                                           checked.layout.semiPlanar, &match);
    writeError = errno;
    result.match = match != 0;
    result.previous = handle_.ops.getPrev(&handle_);
    // A refused frame was not taken: it gets no number.
    if (result.status != VIDEO_CRC_ERR_UNSUPPORTED &&
        !(options_.generate && result.status == VIDEO_CRC_ERR_BAD_PARAM)) {
      result.index = frames_++;
    }
    if (options_.generate && result.status == VIDEO_CRC_OK) {
      ++recordedFrames_;
      result.recorded = recordedLines_.Next(&result.recordedCrc);
    }
  });
  if (result.status == VIDEO_CRC_ERR_UNSUPPORTED) {
    checked.ThrowUnsupported();
  }
  // Recording a CRC fails only when its line cannot be written.
  if (options_.generate && result.status == VIDEO_CRC_ERR_BAD_PARAM) {
    ThrowWriteFailure(writeError);
  }
  return result;
}

MisrResult Checker::CheckMisr(py::handle object) {
  if (options_.kind != VIDEO_CRC_MODE_MISR) {
    throw py::type_error("a CRC checker takes frames: use check_frame");
  }
  VideoMISRPayload payload = CopyPayload(object);
  MisrResult result;
  int writeError = 0;
  Locked([&] {
    int32_t match = 0;
    errno = 0;
    result.status = handle_.ops.checkFrame(&handle_, nullptr, &payload, 0, &match);
    writeError = errno;
    result.match = match != 0;
    result.index = frames_++;
    if (options_.generate && result.status == VIDEO_CRC_OK) {
      ++recordedFrames_;
    }
  });
  const VideoMISRField &first = payload.record.fields[0];
  result.signature = {first.dpbLuma[0], first.dpbChroma[0], first.opbLuma[0], first.opbChroma[0]};
  // A payload that names 1 to 8 buffers is refused only when its lines
  // cannot be written.
  if (options_.generate && result.status == VIDEO_CRC_ERR_BAD_PARAM && first.bufferCount >= 1 &&
      first.bufferCount <= VIDEO_MISR_MAX_BUFFERS) {
    ThrowWriteFailure(writeError);
  }
  return result;
}

uint64_t Checker::Skip() {
  uint64_t index = 0;
  Locked([&] {
    handle_.ops.skipFrameCheck(&handle_);
    index = frames_++;
  });
  return index;
}

uint32_t Checker::Pending() {
  uint32_t count = 0;
  Locked([&] { count = handle_.ops.getPendingCount(&handle_); });
  return count;
}

uint32_t Checker::Total() {
  uint32_t count = 0;
  Locked([&] { count = handle_.ops.getTotalCount(&handle_); });
  return count;
}

uint32_t Checker::Previous() {
  uint32_t value = 0;
  Locked([&] { value = handle_.ops.getPrev(&handle_); });
  return value;
}

void Checker::Close(bool complete) {
  std::string error;
  int reason = 0;
  {
    py::gil_scoped_release nogil;
    std::lock_guard<std::mutex> lock(mutex_);
    if (open_) {
      handle_.ops.destroy(&handle_);
      recordedLines_.Close();
      open_ = false;
      if (!SettleRecording(complete, &error)) {
        reason = errno;
      }
    }
  }
  if (!error.empty()) {
    ThrowOsError(reason != 0 ? reason : EIO, path_, error);
  }
}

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
  target_.reset();
  return renamed;
}

bool Checker::closed() {
  py::gil_scoped_release nogil;
  std::lock_guard<std::mutex> lock(mutex_);
  return !open_;
}

}  // namespace framesig::python
