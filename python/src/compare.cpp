/*
 * Compares two whole streams held in Python buffers and returns the result as JSON text.
 * CompareBuffers checks the request, cuts both buffers into equal frames of one shared layout and
 * runs the host's comparison without the GIL. JsonFrames gathers the per-frame entries during the
 * run, and the tally supplies the summary.
 */
#include "compare.h"

#include <nlohmann/json.hpp>

#include "compare/compare_json.h"
#include "compare/stream_compare.h"
#include "frame_buffer.h"

namespace py = pybind11;

namespace framesig::python {

namespace {

constexpr uint32_t kMaxBlock = 4096;

// The callbacks run while the GIL is released, so they build plain JSON values and no Python
// objects. Compared frames and dropped entries share one array, in the order they are reported.
class JsonFrames : public host::CompareListener {
 public:
  void OnFrame(const host::ComparedFrame &frame) override {
    frames_.push_back(host::ComparedFrameJson(frame));
  }
  void OnDropped(const host::DroppedEntry &entry) override {
    frames_.push_back(host::DroppedJson(entry));
  }
  nlohmann::json &frames() { return frames_; }

 private:
  nlohmann::json frames_ = nlohmann::json::array();
};

// The run points into the buffer, which must outlive it. With 1000-byte frames, 3000 bytes give 3
// frames and 3001 are refused; an empty buffer passes as 0 frames.
host::FrameRun RunOf(const FrameBuffer &buffer, uint64_t frameBytes, const char *what) {
  if (buffer.bytes() % frameBytes != 0) {
    throw py::value_error(
        std::string(what) + " ends inside a frame: " + std::to_string(buffer.bytes()) +
        " bytes are not a whole number of " + std::to_string(frameBytes) + "-byte frames");
  }
  host::FrameRun run;
  run.data = buffer.data();
  run.frameBytes = frameBytes;
  run.frames = buffer.bytes() / frameBytes;
  return run;
}

host::CompareSettings SettingsOf(const CompareRequest &request) {
  if (request.block == 0 || request.block > kMaxBlock) {
    throw py::value_error("block must be from 1 to " + std::to_string(kMaxBlock) + ", not " +
                          std::to_string(request.block));
  }
  if (request.window == 0) {
    throw py::value_error("window must be at least 1");
  }
  host::CompareSettings settings;
  settings.diff.block = request.block;
  settings.window = request.window;
  settings.tolerance.averaged = request.averaged;
  for (const std::string &text : request.tolerance) {
    host::ToleranceLimit limit;
    std::string error;
    if (!host::ParseToleranceLimit(text, &limit, &error)) {
      throw py::value_error(error);
    }
    settings.tolerance.limits.push_back(limit);
  }
  if (request.averaged && !settings.tolerance.Any()) {
    throw py::value_error("averaged needs a tolerance");
  }
  // A limit on SSIM needs the measure computed even if the caller did not ask for it.
  settings.diff.ssim = request.ssim || settings.tolerance.NeedsSsim();
  return settings;
}

}  // namespace

std::string CompareBuffers(py::handle a, py::handle b, const CompareRequest &request) {
  if (request.layout.crop) {
    throw py::value_error("compare takes the whole picture: the layout must have no crop");
  }
  const host::FrameFormat *format = host::FindFrameFormat(request.layout.format);
  host::FrameLayout layout;
  std::string error;
  // No shape is passed: the buffers hold many frames, so their dimensions say nothing about one
  // frame's stride. An unknown format stops before ResolveLayout and leaves error empty, which
  // selects the message below.
  if (format == nullptr || !ResolveLayout(request.layout, nullptr, &layout, &error)) {
    throw py::value_error(error.empty() ? "unknown format '" + request.layout.format + "'" : error);
  }
  const host::CompareSettings settings = SettingsOf(request);
  const FrameBuffer bufferA(a, "a");
  const FrameBuffer bufferB(b, "b");
  const VideoCRCFrameInfo &info = layout.info;
  // info.width is in bytes, so it is divided back into samples: 3840 bytes of 2-byte samples are
  // 1920.
  const std::vector<host::PlaneRegion> planes = host::FramePlanes(
      *format, info.width / format->sampleBytes, info.height, info.stride, info.planeHeight);
  // Counted from stride and plane height, so row and plane padding in the buffers belongs to the
  // frame.
  const uint64_t frameBytes = host::FrameBytes(*format, info.stride, info.planeHeight);
  const host::FrameRun runA = RunOf(bufferA, frameBytes, "a");
  const host::FrameRun runB = RunOf(bufferB, frameBytes, "b");
  JsonFrames frames;
  host::CompareTally tally;
  {
    // bufferA and bufferB keep both Python buffers held while the comparison reads them.
    py::gil_scoped_release release;
    tally = host::CompareStreams(planes, runA, runB, settings, &frames);
  }
  nlohmann::json report = {{"frames", frames.frames()},
                           {"summary", host::CompareSummaryJson(tally)}};
  if (settings.tolerance.Any()) {
    report["tolerance"] = host::ToleranceJson(settings.tolerance, tally);
  }
  return report.dump();
}

}  // namespace framesig::python
