// A recording process killed at any moment leaves a reference that holds
// every frame whose recording call had returned, and that checks back clean.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>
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
using framesig_test::ReadFile;
using framesig_test::SplitLines;
using framesig_test::TempDir;

// The child never gets this far before it is killed: the parent kills it
// after at most kMaxReportsBeforeKill reports, and the pipe holds at most a
// page of reports that the child may run ahead.
constexpr uint32_t kFrameLimit = 3000;
constexpr uint32_t kMaxReportsBeforeKill = 400;
constexpr uint32_t kRounds = 6;
constexpr size_t kMisrTitleSize = 168;
// Every MISR frame: two buffers with second-field lines.
constexpr uint32_t kMisrLinesPerFrame = 4;

// Kills and reaps the child however the test leaves the scope.
class ChildGuard {
 public:
  explicit ChildGuard(pid_t pid) : pid_(pid) {}
  ~ChildGuard() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // Waits for the child; returns its wait status.
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }
  void Kill() { kill(pid_, SIGKILL); }

 private:
  pid_t pid_;
};

class CrashTest : public framesig_test::LogTest, public ::testing::WithParamInterface<uint32_t> {
 protected:
  bool IsCrc() const { return GetParam() == VIDEO_CRC_MODE_CRC; }
  std::string FileName() const { return IsCrc() ? "clip.yuvs" : "clip.misr"; }

  int32_t CheckFrame(Checker &checker, uint32_t index, int32_t *match) {
    if (IsCrc()) {
      Nv12Frame frame = MakeFrame(7, index);
      return checker.Check(frame, match);
    }
    VideoMISRPayload payload = MakePayload(7, index, 2, true);
    return checker.Check(payload, match);
  }

  // Records frames 0, 1, 2, ... into dir, writing each frame's index to
  // `report` once its recording call has returned OK. Runs in the child.
  [[noreturn]] void RecordUntilKilled(const std::string &dir, int report) {
    Checker checker(1, GetParam());
    if (checker.ConfigureOutput(dir, FileName()) != VIDEO_CRC_OK) {
      _exit(2);
    }
    for (uint32_t index = 0; index < kFrameLimit; ++index) {
      int32_t match = 0;
      if (CheckFrame(checker, index, &match) != VIDEO_CRC_OK || match != 1) {
        _exit(3);
      }
      if (write(report, &index, sizeof index) != sizeof index) {
        _exit(4);
      }
    }
    _exit(5);  // reached only if the parent never killed it
  }

  // The file an uninterrupted recording of every frame writes.
  std::string FullRecording() {
    TempDir dir;
    {
      Checker checker(1, GetParam());
      EXPECT_EQ(checker.ConfigureOutput(dir.path(), FileName()), VIDEO_CRC_OK);
      for (uint32_t index = 0; index < kFrameLimit; ++index) {
        int32_t match = 0;
        EXPECT_EQ(CheckFrame(checker, index, &match), VIDEO_CRC_OK);
      }
    }
    return ReadFile(dir.File(FileName()));
  }

  // Bytes that frames 0 to count - 1 take at the start of the full file.
  size_t PrefixSize(const std::string &full, uint32_t count) {
    const std::vector<std::string> lines = SplitLines(full);
    size_t size = IsCrc() ? 0 : kMisrTitleSize;
    const size_t first = IsCrc() ? 0 : 1;
    const size_t linesPerFrame = IsCrc() ? 1 : kMisrLinesPerFrame;
    for (size_t line = first; line < first + count * linesPerFrame; ++line) {
      size += lines.at(line).size();
    }
    return size;
  }
};

TEST_P(CrashTest, KilledRecorderLeavesEveryReturnedFrameOnDisc) {
  const std::string full = FullRecording();
  std::mt19937 random(20240611u + GetParam());
  for (uint32_t round = 0; round < kRounds; ++round) {
    const uint32_t killAfter = random() % kMaxReportsBeforeKill;
    SCOPED_TRACE("round " + std::to_string(round) + ", kill after " + std::to_string(killAfter) +
                 " reports");
    TempDir dir;
    int reports[2];
    ASSERT_EQ(pipe(reports), 0);
    fcntl(reports[1], F_SETPIPE_SZ, 4096);  // the smallest: the child cannot run far ahead
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(reports[0]);
      RecordUntilKilled(dir.path(), reports[1]);
    }
    close(reports[1]);
    ChildGuard guard(child);

    // Frames the child reported, in order, before and after the kill.
    uint32_t returned = 0;
    uint32_t index = 0;
    bool killed = killAfter == 0;
    if (killed) {
      guard.Kill();
    }
    while (read(reports[0], &index, sizeof index) == sizeof index) {
      ASSERT_EQ(index, returned) << "reports arrive in order";
      ++returned;
      if (!killed && returned >= killAfter) {
        guard.Kill();
        killed = true;
      }
    }
    close(reports[0]);
    const int status = guard.Wait();
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the child ended on its own with status " << status;

    // Every returned frame is on disc, exactly as an uninterrupted run
    // writes it; what follows is at most more of the same recording.
    const std::string onDisc = ReadFile(dir.File(FileName()));
    ASSERT_GE(onDisc.size(), PrefixSize(full, returned)) << returned << " frames returned";
    ASSERT_EQ(onDisc, full.substr(0, onDisc.size()));

    // And it checks back clean up to that point.
    Checker checker(0, GetParam());
    const int32_t configured = checker.ConfigureReference(dir.path(), FileName());
    ASSERT_TRUE(configured == VIDEO_CRC_OK ||
                (returned == 0 && configured == VIDEO_CRC_ERR_EMPTY_REF))
        << configured;
    for (uint32_t frame = 0; frame < returned; ++frame) {
      int32_t match = 0;
      ASSERT_EQ(CheckFrame(checker, frame, &match), VIDEO_CRC_OK) << "frame " << frame;
      ASSERT_EQ(match, 1) << "frame " << frame;
    }
    framesig_test::ClearLog();
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, CrashTest,
                         ::testing::Values(VIDEO_CRC_MODE_CRC, VIDEO_CRC_MODE_MISR),
                         [](const ::testing::TestParamInfo<uint32_t> &param) {
                           return param.param == VIDEO_CRC_MODE_CRC ? "Crc" : "Misr";
                         });

}  // namespace
