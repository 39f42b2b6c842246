// A clean sequential check costs no system call per frame beyond reading its
// input: the reference is read through the stream's buffer and a regular
// input file is mapped. Counted by strace over many tiny frames, where a call
// per frame would outnumber everything else the run does.
#include <gtest/gtest.h>

#include <sstream>

#include "cli_fixtures.h"
#include "cli_run.h"
#include "temp_dir.h"

namespace framesig_test {
namespace {

constexpr int kFrames = 20000;
// Start-up, the reports and the reference's refills: far fewer than a frame's.
constexpr long kMostCalls = kFrames / 10;

// The total of the calls in strace -c's summary (its "total" row).
long TotalCalls(const std::string &summary) {
  std::istringstream lines(summary);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.find(" total") != std::string::npos) {
      std::istringstream words(line);
      std::string percent, seconds, perCall;
      long calls = -1;
      words >> percent >> seconds >> perCall >> calls;
      return calls;
    }
  }
  return -1;
}

TEST(CliSyscallsTest, CleanCheckOfAFileMakesNoCallPerFrame) {
  if (!HaveProgram("strace")) {
    GTEST_SKIP() << "strace is not installed: install Debian's strace (.ci/run does) to count "
                    "the check's system calls";
  }
  if (TargetCommand("x") != ShellQuote("x")) {
    GTEST_SKIP() << "the command runs under an emulator, whose own calls strace would count";
  }
  Layout layout;
  layout.width = 16;
  layout.height = 16;
  TempDir dir;
  const std::string frames = RandomFrames(layout, kFrames, 4);
  WriteFile(dir.File("tiny.yuv"), frames);
  WriteFile(dir.File("tiny.yuvs"), CrcLines(OracleCrcs(frames, layout)));
  const std::string counts = dir.File("strace.txt");
  const RunResult run =
      // LeakSanitizer cannot run under ptrace: a sanitizer build checks for
      // leaks in every other test.
      RunShell("ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" strace -f -c -o " +
               ShellQuote(counts) + " " +
               FramesigCommand(Join({"check", "-q", "--ref", dir.File("tiny.yuvs")},
                                    Join(layout.Args(), {dir.File("tiny.yuv")}))));
  ASSERT_EQ(run.status, kExitPassed) << run.out << run.err;
  const long calls = TotalCalls(ReadFile(counts));
  EXPECT_GT(calls, 0) << ReadFile(counts);
  EXPECT_LT(calls, kMostCalls) << ReadFile(counts);
}

}  // namespace
}  // namespace framesig_test
