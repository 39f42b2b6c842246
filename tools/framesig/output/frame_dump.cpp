/*
 * Saves the raw bytes of failing frames in a folder, followed by an index that describes them. The
 * bytes come from one of two sources, chosen in Open: a second descriptor on the input, read by
 * offset, or copies that Read holds in memory until the frame's result arrives. Results pass
 * through the sink to Released, which fetches the bytes, drops copies no longer needed and writes
 * one file per dumped frame. From a pipe, a frame must go through Read before its result is
 * released. Finish comes last, because the index is made from the counts and the list that
 * Released builds up.
 */
#include "output/frame_dump.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "frame/frame_format.h"
#include "program/program.h"
#include "program/report_output.h"

namespace framesig::cli {

namespace {

constexpr const char kIndexName[] = "index.json";
constexpr const char kPrivateSuffix[] = ".partial";
constexpr int kFrameDigits = 6;
// The bytes kept of frames read from a pipe until their causes are known:
// after a fault the library fails frames whose causes then say they match,
// so a few more than the limit are kept, within this much memory.
constexpr size_t kKeptBytes = 64u << 20;

// The width is a minimum that keeps names in frame order when sorted: frame 42 gives
// frame-000042.yuv. A number with more digits is written in full, and even the 20 digits of the
// largest uint64_t fit the buffer.
std::string FrameFileName(uint64_t frame) {
  char name[64];
  snprintf(name, sizeof name, "frame-%0*llu.yuv", kFrameDigits,
           static_cast<unsigned long long>(frame));
  return name;
}

// A frame fails by its cause; one without a cause by the library's verdict.
bool Fails(const FrameResult &result) {
  if (result.cause.hasCause) {
    return result.cause.cause != host::Cause::kMatch;
  }
  return host::VerdictFails(result.verdict);
}

// Returns 0 or an errno value. A short write continues from where it stopped, and a write that
// takes nothing without an error counts as a full disc, so the loop cannot spin. The fsync reports
// errors that write alone may not show, before WriteFile renames the file.
int WriteWhole(int fd, const std::string &bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return n < 0 ? errno : ENOSPC;
    }
    written += static_cast<size_t>(n);
  }
  return fsync(fd) == 0 ? 0 : errno;
}

}  // namespace

// Lets the dump take part in the run as one more report. It holds a plain pointer, so the
// FrameDump must outlive every sink that Sink returns.
class FrameDump::Forwarder : public ReportSink {
 public:
  explicit Forwarder(FrameDump *dump) : dump_(dump) {}
  void Begin(const RunInfo &) override {}
  void Frame(const FrameResult &result) override { dump_->Released(result); }
  void End(const Summary &) override {}

 private:
  FrameDump *dump_;
};

FrameDump::~FrameDump() {
  if (input_ >= 0) {
    close(input_);
  }
}

bool FrameDump::Open(const DumpSettings &settings, std::string *error) {
  settings_ = settings;
  struct stat info = {};
  // A folder that is already there is fine, but EEXIST also comes for a plain file of that name,
  // which the stat below turns away.
  if (mkdir(settings.dir.c_str(), 0777) != 0 && errno != EEXIST) {
    *error = "cannot make the folder " + settings.dir + " for --dump-failed: " + strerror(errno);
    return false;
  }
  if (stat(settings.dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    *error = "--dump-failed " + settings.dir + " is not a folder";
    return false;
  }
  // Creating and renaming entries needs both write and search permission on the folder. Testing it
  // here reports the problem at Open, not at the first failing frame.
  if (access(settings.dir.c_str(), W_OK | X_OK) != 0) {
    *error = "cannot write into the folder " + settings.dir + ": " + strerror(errno);
    return false;
  }
  // From here on input_ tells the two sources apart: 0 or more means frames are read again from
  // the file, -1 means they must be kept by Read.
  if (settings.rereadable) {
    input_ = open(settings.input.c_str(), O_RDONLY | O_CLOEXEC);
    if (input_ < 0) {
      *error = "cannot open " + settings.input + " again for --dump-failed: " + strerror(errno);
      return false;
    }
  }
  active_ = true;
  return true;
}

void FrameDump::Read(uint64_t frame, host::Verdict verdict, const unsigned char *data) {
  if (!active_ || input_ >= 0 || !host::VerdictFails(verdict)) {
    return;
  }
  // A frame the library passes can still fail by its cause: its bytes are
  // then gone, and the index says how many were.
  const bool underLimit = dumped_.size() + kept_.size() < settings_.limit;
  // The budget lets in more frames than the limit needs. With frames of 38016 bytes, 64 MiB holds
  // 1765 of them. A frame still needed to reach the limit is kept even beyond the budget, and once
  // limit frames are dumped nothing more is kept.
  const bool underBudget = (kept_.size() + 1) * settings_.frameBytes <= kKeptBytes;
  if (dumped_.size() < settings_.limit && (underLimit || underBudget)) {
    kept_[frame].assign(reinterpret_cast<const char *>(data), settings_.frameBytes);
  }
}

std::unique_ptr<ReportSink> FrameDump::Sink() {
  return std::unique_ptr<ReportSink>(new Forwarder(this));
}

// Returns false when the bytes cannot be had. For a kept frame the bytes are swapped out, not
// copied, which leaves an empty entry in kept_; Released erases it right after.
bool FrameDump::FrameBytes(uint64_t frame, std::string *bytes) {
  if (input_ < 0) {
    const auto kept = kept_.find(frame);
    if (kept == kept_.end()) {
      return false;
    }
    bytes->swap(kept->second);
    return true;
  }
  bytes->resize(settings_.frameBytes);
  size_t done = 0;
  // Frames lie back to back in the input, so frame 3 of 38016 bytes starts at 114048. Reading with
  // pread needs no seek and leaves the descriptor's position alone.
  const off_t offset = static_cast<off_t>(frame * settings_.frameBytes);
  while (done < bytes->size()) {
    const ssize_t n =
        pread(input_, &(*bytes)[done], bytes->size() - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;  // the file shrank under the run, which its check reports
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Writes under a .partial name and renames at the end, so the final name only ever appears with
// whole contents. The first error is the one reported: a failing close counts only if the write
// went well. On failure the partial file is removed and error_ is set, which stops further dumps
// and makes Finish fail.
bool FrameDump::WriteFile(const std::string &name, const std::string &bytes) {
  const std::string path = settings_.dir + "/" + name;
  const std::string beside = path + kPrivateSuffix;
  const int fd = open(beside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  int reason = fd < 0 ? errno : WriteWhole(fd, bytes);
  if (fd >= 0 && close(fd) != 0 && reason == 0) {
    reason = errno;
  }
  if (reason == 0 && rename(beside.c_str(), path.c_str()) != 0) {
    reason = errno;
  }
  if (reason == 0) {
    return true;
  }
  unlink(beside.c_str());
  error_ = "cannot write " + path + " (--dump-failed): " + strerror(reason);
  return false;
}

void FrameDump::Released(const FrameResult &result) {
  std::string bytes;
  const bool kept = FrameBytes(result.frame, &bytes);
  // Results come in input order, so no frame up to this one is needed again. Erasing before the
  // test below also frees the copies of frames that turn out to match.
  kept_.erase(kept_.begin(), kept_.upper_bound(result.frame));
  if (!Fails(result)) {
    return;
  }
  // Counted before the limit is tested, so the index gives all failing frames and not just the
  // dumped ones. In contrast, notKept_ grows only while there is still room under the limit.
  ++failed_;
  if (dumped_.size() >= settings_.limit || !error_.empty()) {
    return;
  }
  if (!kept) {
    ++notKept_;
    return;
  }
  const std::string name = FrameFileName(result.frame);
  if (WriteFile(name, bytes)) {
    dumped_.push_back({result.frame,
                       result.cause.hasCause ? host::CauseName(result.cause.cause) : "",
                       host::VerdictName(result.verdict), name});
  }
}

std::string FrameDump::IndexText() const {
  const host::LayoutRequest &layout = settings_.layout;
  const host::FrameFormat &format = host::FrameFormatOf(layout.format);
  nlohmann::ordered_json index;
  index["tool"] = kProgramName;
  index["version"] = kProgramVersion;
  index["format"] = format.name;
  index["pix_fmt"] =
      *format.pixFmt != '\0' ? nlohmann::ordered_json(format.pixFmt) : nlohmann::ordered_json();
  index["size"] = {{"width", layout.width}, {"height", layout.height}};
  index["stride"] = layout.stride;
  index["plane_height"] = layout.planeHeight;
  index["frame_bytes"] = settings_.frameBytes;
  index["limit"] = settings_.limit;
  index["failed"] = failed_;
  index["not_kept"] = notKept_;
  nlohmann::ordered_json frames = nlohmann::ordered_json::array();
  // Rows and planes without padding are what ffplay expects of rawvideo. A stride of 192 over rows
  // of 176 bytes, for instance, gets an entry without a play command.
  const bool packed =
      layout.stride == host::RowBytes(layout) && layout.planeHeight == layout.height;
  for (const Dumped &dumped : dumped_) {
    nlohmann::ordered_json entry;
    entry["frame"] = dumped.frame;
    entry["cause"] =
        dumped.cause.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(dumped.cause);
    entry["verdict"] = dumped.verdict;
    entry["file"] = dumped.file;
    // A padded buffer is no rawvideo frame ffplay can show as it is.
    if (packed && *format.pixFmt != '\0') {
      entry["play"] = std::string("ffplay -f rawvideo -pixel_format ") + format.pixFmt +
                      " -video_size " + std::to_string(layout.width) + "x" +
                      std::to_string(layout.height) + " " + dumped.file;
    }
    frames.push_back(entry);
  }
  index["frames"] = frames;
  // File names and other strings may hold bytes that are not UTF-8. The replace handler
  // substitutes them, where the default handler would throw.
  return index.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

bool FrameDump::Finish(std::string *error) {
  if (!active_) {
    return true;
  }
  // Frames may still be held here if the run stopped before their results came. No index is
  // written after a failed frame file, since its list would be incomplete.
  kept_.clear();
  if (!error_.empty()) {
    *error = error_;
    return false;
  }
  ReportOutput index;
  std::string reason;
  const std::string path = settings_.dir + "/" + kIndexName;
  const std::string text = IndexText();
  if (!index.Open(path, &reason) ||
      fwrite(text.data(), 1, text.size(), index.file()) != text.size() || !index.Commit(&reason)) {
    *error = "cannot write " + path +
             " (--dump-failed): " + (reason.empty() ? strerror(errno != 0 ? errno : EIO) : reason);
    return false;
  }
  return true;
}

}  // namespace framesig::cli
