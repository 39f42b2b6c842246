// Many handles at once, each on its own thread, while another thread keeps
// changing the log mask: every handle ends exactly as it does when the same
// work runs on one thread. (Run under ThreadSanitizer by the tsan preset.)
#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framesig.h"
#include "log_capture.h"
#include "stream_fixtures.h"
#include "temp_dir.h"

namespace {

using framesig_test::Checker;
using framesig_test::MakeFrame;
using framesig_test::MakePayload;
using framesig_test::Nv12Frame;
using framesig_test::TempDir;

constexpr uint32_t kStreams = 16;  // even streams are CRC, odd ones MISR
constexpr uint32_t kFrames = 24;

// Everything a stream's work leaves behind that a client can see.
struct StreamResult {
  std::vector<int64_t> values;    // statuses, match flags, counters, in call order
  std::vector<int32_t> statuses;  // the frame calls' statuses alone
  std::string recorded;           // the file the generating checker wrote

  bool operator==(const StreamResult &other) const {
    return values == other.values && statuses == other.statuses && recorded == other.recorded;
  }
};

// Frame indices the checking passes present: in order, then with a repeated
// frame, a swapped pair, a frame from another stream and a skip (-1).
const std::vector<int> kSequentialOrder = {0,  1,  2,  3,  3,  5,  4,  6,  -1, 8,  9,  100,
                                           11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22};
const std::vector<int> kSearchOrder = {23, 0, 7, 7, 100, 12, 1, 22, 5};

class StreamWork {
 public:
  StreamWork(uint32_t stream, const std::string &dir)
      : stream_(stream),
        kind_(stream % 2 == 0 ? VIDEO_CRC_MODE_CRC : VIDEO_CRC_MODE_MISR),
        dir_(dir),
        fileName_("stream" + std::to_string(stream) + (IsCrc() ? ".yuvs" : ".misr")) {}

  StreamResult Run() {
    Record();
    result_.recorded = framesig_test::ReadFile(dir_ + fileName_);
    CheckPass(VIDEO_CRC_CHECK_SEQUENTIAL, kSequentialOrder);
    CheckPass(VIDEO_CRC_CHECK_SEARCH, kSearchOrder);
    return result_;
  }

 private:
  bool IsCrc() const { return kind_ == VIDEO_CRC_MODE_CRC; }

  // Frame `index` of this stream; 100 stands for a frame of another stream.
  int32_t CheckFrame(Checker &checker, int index, int32_t *match) {
    const uint32_t stream = index == 100 ? stream_ + kStreams : stream_;
    const uint32_t frame = index == 100 ? 0 : static_cast<uint32_t>(index);
    if (IsCrc()) {
      Nv12Frame yuv = MakeFrame(stream, frame);
      return checker.Check(yuv, match);
    }
    // Every third frame carries second-field signatures.
    VideoMISRPayload payload = MakePayload(stream, frame, 1 + frame % 3, frame % 3 == 0);
    return checker.Check(payload, match);
  }

  void Note(VideoCRCCheckerHandle &handle, int32_t status, int32_t match) {
    result_.statuses.push_back(status);
    result_.values.insert(result_.values.end(),
                          {status, match, handle.frameCount, handle.ops.getPrev(&handle)});
  }

  void Record() {
    Checker checker(1, kind_);
    result_.values.push_back(checker.ConfigureOutput(dir_, fileName_));
    for (uint32_t index = 0; index < kFrames; ++index) {
      int32_t match = 0;
      // Frame 3 is shown twice, so the reference repeats it.
      const int shown = index == 4 ? 3 : static_cast<int>(index);
      const int32_t status = CheckFrame(checker, shown, &match);
      Note(checker.handle(), status, match);
    }
  }

  void CheckPass(int32_t mode, const std::vector<int> &order) {
    Checker checker(0, kind_);
    VideoCRCCheckerHandle &handle = checker.handle();
    result_.values.push_back(checker.ConfigureReference(dir_, fileName_));
    handle.ops.setCheckMode(&handle, mode);
    result_.values.push_back(handle.ops.getTotalCount(&handle));
    for (size_t step = 0; step < order.size(); ++step) {
      if (order[step] < 0) {
        handle.ops.skipFrameCheck(&handle);
        Note(handle, 0, 0);
        continue;
      }
      int32_t match = 0;
      const int32_t status = CheckFrame(checker, order[step], &match);
      Note(handle, status, match);
      if (step == order.size() / 2) {
        result_.values.push_back(handle.ops.getTotalCount(&handle));
      }
    }
    result_.values.push_back(handle.ops.getPendingCount(&handle));
  }

  const uint32_t stream_;
  const uint32_t kind_;
  const std::string dir_;
  const std::string fileName_;
  StreamResult result_;
};

std::vector<StreamResult> RunOnOneThread(const std::string &dir) {
  std::vector<StreamResult> results;
  for (uint32_t stream = 0; stream < kStreams; ++stream) {
    results.push_back(StreamWork(stream, dir).Run());
  }
  return results;
}

std::vector<StreamResult> RunOnThreads(const std::string &dir) {
  std::vector<StreamResult> results(kStreams);
  std::atomic<bool> done{false};
  // Cycles through masks that turn every kind of message on and off.
  std::thread maskChanger([&done] {
    const int32_t masks[] = {0, 15, 1, 5, 9, 13};
    for (size_t turn = 0; !done.load(); ++turn) {
      VideoCRCCheckerSetLogMask(masks[turn % 6]);
      std::this_thread::yield();
    }
  });
  std::vector<std::thread> workers;
  for (uint32_t stream = 0; stream < kStreams; ++stream) {
    workers.emplace_back(
        [stream, &dir, &results] { results[stream] = StreamWork(stream, dir).Run(); });
  }
  for (std::thread &worker : workers) {
    worker.join();
  }
  done.store(true);
  maskChanger.join();
  return results;
}

class ThreadsTest : public framesig_test::LogTest {};

TEST_F(ThreadsTest, HandlesOnTheirOwnThreadsEndAsOnOneThread) {
  TempDir serialDir;
  TempDir threadDir;
  VideoCRCCheckerSetLogMask(15);
  const std::vector<StreamResult> serial = RunOnOneThread(serialDir.path());
  framesig_test::ClearLog();
  const std::vector<StreamResult> threaded = RunOnThreads(threadDir.path());
  framesig_test::ClearLog();

  for (uint32_t stream = 0; stream < kStreams; ++stream) {
    SCOPED_TRACE("stream " + std::to_string(stream));
    // The work is not trivial: a reference was recorded, and the checks saw
    // passing frames and failing ones.
    const std::vector<int32_t> &statuses = serial[stream].statuses;
    EXPECT_FALSE(serial[stream].recorded.empty());
    EXPECT_NE(std::count(statuses.begin(), statuses.end(), VIDEO_CRC_OK), 0);
    EXPECT_NE(std::count_if(statuses.begin(), statuses.end(),
                            [](int32_t status) { return status != VIDEO_CRC_OK; }),
              0);
    EXPECT_EQ(threaded[stream].statuses, serial[stream].statuses);
    EXPECT_EQ(threaded[stream].values, serial[stream].values);
    EXPECT_EQ(threaded[stream].recorded, serial[stream].recorded);
  }
}

}  // namespace
