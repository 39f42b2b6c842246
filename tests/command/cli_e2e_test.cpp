// End to end with a real decoder: ffmpeg encodes its testsrc pattern,
// decodes it to raw frames, and framesig records and checks the decodes,
// from files and from ffmpeg's pipe. Skipped where ffmpeg is not installed.
#include <gtest/gtest.h>

#include <set>

#include "cli_fixtures.h"
#include "cli_run.h"
#include "temp_dir.h"

namespace framesig_test {
namespace {

constexpr int kFrames = kEncodedClipFrames;

struct Format {
  const char *format;  // framesig's --format
  const char *pixFmt;  // ffmpeg's -pix_fmt
};
constexpr Format kNv12 = {"nv12", "nv12"};
constexpr Format kI420 = {"i420", "yuv420p"};

Layout QcifLayout(const Format &format) {
  Layout layout;
  layout.format = format.format;
  layout.width = 176;
  layout.height = 144;
  return layout;
}

class CliEndToEndTest : public EncodedClipTest {
 protected:
  // The ffmpeg command that decodes the clip, through filter, to out ("-"
  // for its standard output).
  static std::string DecodeCommand(const Format &format, const std::string &filter,
                                   const std::string &out) {
    std::string command = Ffmpeg() + " -i " + ShellQuote(Clip());
    if (!filter.empty()) {
      command += " -vf " + ShellQuote(filter);
    }
    return command + " -fps_mode passthrough -f rawvideo -pix_fmt " + format.pixFmt + " " +
           (out == "-" ? out : ShellQuote(out));
  }

  std::string Decode(const std::string &name, const Format &format,
                     const std::string &filter = std::string()) {
    const std::string out = Dir().File(name);
    const RunResult run = RunShell(DecodeCommand(format, filter, out));
    EXPECT_EQ(run.status, 0) << run.err;
    return out;
  }

  // Which frame of the clean decode each frame of a decode is (-1: none).
  static std::vector<int> Composition(const std::string &decoded, const std::string &clean,
                                      const Layout &layout) {
    const std::string a = ReadFile(decoded);
    const std::string b = ReadFile(clean);
    std::vector<int> order;
    for (size_t at = 0; at + layout.FrameBytes() <= a.size(); at += layout.FrameBytes()) {
      int found = -1;
      for (int i = 0; i < kFrames && found < 0; ++i) {
        if (a.compare(at, layout.FrameBytes(), FrameAt(b, layout, i)) == 0) {
          found = i;
        }
      }
      order.push_back(found);
    }
    return order;
  }

  std::string Record(const std::string &input, const Layout &layout, const std::string &name) {
    const std::string ref = Dir().File(name);
    // The tests of one process share the scratch folder, so a later test
    // records the shared clean reference again.
    const RunResult run =
        RunFramesig(Join(Join({"record", "--force", "-o", ref}, layout.Args()), {input}));
    EXPECT_EQ(run.status, kExitPassed) << run.err;
    return ref;
  }

  JsonRun Check(const std::string &ref, const std::string &input, const Layout &layout,
                const std::vector<std::string> &options = {}) {
    return RunWithJson(Dir(),
                       Join(Join(Join({"check", "--ref", ref}, options), layout.Args()), {input}));
  }

  // A clean NV12 decode and its reference, shared by the variant tests.
  void CleanNv12(std::string *clean, std::string *ref) {
    *clean = Decode("clean.yuv", kNv12);
    *ref = Record(*clean, QcifLayout(kNv12), "clean.yuvs");
    // The verdicts below rely on every frame having a CRC of its own.
    const std::vector<uint32_t> crcs = OracleCrcs(ReadFile(*clean), QcifLayout(kNv12));
    ASSERT_EQ(std::set<uint32_t>(crcs.begin(), crcs.end()).size(), static_cast<size_t>(kFrames));
  }
};

std::vector<int> Range(int first, int last) {
  std::vector<int> values;
  for (int i = first; i <= last; ++i) {
    values.push_back(i);
  }
  return values;
}

std::vector<int> Concat(std::vector<int> a, const std::vector<int> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(CliEndToEndTest, DecodesPassFromFilesAndPipes) {
  for (const Format &format : {kNv12, kI420}) {
    SCOPED_TRACE(format.format);
    const Layout layout = QcifLayout(format);
    const std::string decoded = Decode(std::string("clip_") + format.format + ".yuv", format);
    const std::string ref = Record(decoded, layout, std::string("clip_") + format.format + ".yuvs");
    EXPECT_EQ(ReadFile(ref), CrcLines(OracleCrcs(ReadFile(decoded), layout)));

    const JsonRun file = Check(ref, decoded, layout);
    EXPECT_EQ(file.run.status, kExitPassed) << file.run.err;
    EXPECT_EQ(file.verdicts, Repeat("match", kFrames));

    // Decoding again, straight into framesig.
    std::string check = Framesig() + " check --ref " + ShellQuote(ref);
    for (const std::string &arg : layout.Args()) {
      check += " " + ShellQuote(arg);
    }
    const RunResult piped = RunShell(DecodeCommand(format, "", "-") + " | " + check + " -");
    EXPECT_EQ(piped.status, kExitPassed) << piped.out << piped.err;
    EXPECT_EQ(LinesStartingWith(piped.out, "result: "),
              std::vector<std::string>{"result: PASS (all 24 frames passed)"});

    const std::string pipedRef = Dir().File(std::string("piped_") + format.format + ".yuvs");
    std::string record = Framesig() + " record --quiet -o " + ShellQuote(pipedRef);
    for (const std::string &arg : layout.Args()) {
      record += " " + ShellQuote(arg);
    }
    EXPECT_EQ(RunShell(DecodeCommand(format, "", "-") + " | " + record + " -").status, kExitPassed);
    EXPECT_EQ(ReadFile(pipedRef), ReadFile(ref));
  }
}

TEST_F(CliEndToEndTest, DroppedFrame) {
  std::string clean, ref;
  CleanNv12(&clean, &ref);
  const Layout layout = QcifLayout(kNv12);
  const std::string dropped =
      Decode("dropped.yuv", kNv12, "select='not(eq(n\\,9))',setpts=N/FRAME_RATE/TB");
  ASSERT_EQ(Composition(dropped, clean, layout), Concat(Range(0, 8), Range(10, 23)));
  // Frame 9 shows the clip's frame 10, found one entry ahead; that look-ahead
  // read the rest of the reference.
  const JsonRun sequential = Check(ref, dropped, layout);
  EXPECT_EQ(sequential.run.status, kExitFailed);
  EXPECT_EQ(sequential.verdicts,
            Join(Join(Repeat("match", 9), {"reorder"}), Repeat("reference ended", 13)));
  const JsonRun search = Check(ref, dropped, layout, {"--search"});
  EXPECT_EQ(search.run.status, kExitPassed);
  EXPECT_EQ(search.verdicts, Repeat("match", kFrames - 1));
}

TEST_F(CliEndToEndTest, SwappedFrames) {
  std::string clean, ref;
  CleanNv12(&clean, &ref);
  const Layout layout = QcifLayout(kNv12);
  std::string mapping = "shuffleframes=";
  const std::vector<int> order = Concat(Concat(Range(0, 4), {6, 5}), Range(7, 23));
  for (int i : order) {
    mapping += std::to_string(i) + " ";
  }
  mapping.pop_back();
  const std::string swapped = Decode("swapped.yuv", kNv12, mapping);
  ASSERT_EQ(Composition(swapped, clean, layout), order);
  const JsonRun sequential = Check(ref, swapped, layout);
  EXPECT_EQ(sequential.run.status, kExitFailed);
  EXPECT_EQ(sequential.verdicts,
            Join(Join(Repeat("match", 5), {"reorder"}), Repeat("reference ended", 18)));
  const JsonRun search = Check(ref, swapped, layout, {"--search"});
  EXPECT_EQ(search.run.status, kExitPassed);
  EXPECT_EQ(search.verdicts, Repeat("match", kFrames));
}

TEST_F(CliEndToEndTest, RepeatedFrame) {
  std::string clean, ref;
  CleanNv12(&clean, &ref);
  const Layout layout = QcifLayout(kNv12);
  const std::string repeated = Decode("repeated.yuv", kNv12, "loop=loop=1:size=1:start=17");
  // One frame of the clip shown twice, wherever the loop filter put it.
  const std::vector<int> composition = Composition(repeated, clean, layout);
  int r = -1;
  for (size_t i = 1; i < composition.size(); ++i) {
    if (composition[i] == composition[i - 1]) {
      r = composition[i];
    }
  }
  ASSERT_GT(r, 0);
  ASSERT_LT(r, kFrames - 1);
  ASSERT_EQ(composition, Concat(Range(0, r), Range(r, kFrames - 1)));
  const size_t shown = static_cast<size_t>(r) + 1;

  // The repeat is not ahead in the reference: a mismatch, whose look-ahead
  // read the rest of the reference.
  const JsonRun sequential = Check(ref, repeated, layout);
  EXPECT_EQ(sequential.run.status, kExitFailed);
  EXPECT_EQ(sequential.verdicts, Join(Join(Repeat("match", shown), {"mismatch"}),
                                      Repeat("reference ended", kFrames - shown)));

  // Recorded from the repeating decode, the reference holds a signature
  // twice: the clean decode is out of step by a duplicate...
  const std::string repeatRef = Record(repeated, layout, "repeated.yuvs");
  const JsonRun duplicate = Check(repeatRef, clean, layout);
  EXPECT_EQ(duplicate.run.status, kExitFailed);
  EXPECT_EQ(duplicate.verdicts, Join(Join(Repeat("match", shown), {"duplicate"}),
                                     Repeat("reference ended", kFrames - shown - 1)));
  // ... unless the check passes over repeated reference entries.
  const JsonRun skipping = Check(repeatRef, clean, layout, {"--skip-duplicates"});
  EXPECT_EQ(skipping.run.status, kExitPassed);
  EXPECT_EQ(skipping.verdicts, Repeat("match", kFrames));
}

}  // namespace
}  // namespace framesig_test
