// The HTML pages in a real browser: headless Chromium loads each page, and
// the marks in the DOM it builds agree with the JSON report of the same run;
// a screenshot of each page is kept under the build directory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chromium.h"
#include "cli_fixtures.h"
#include "cli_run.h"
#include "page_counts.h"
#include "temp_dir.h"

namespace framesig_test {
namespace {

constexpr int kSampleFrames = 24;
constexpr int kScreenshotWidth = 1200;
constexpr int kScreenshotHeight = 900;
constexpr int kLongFrames = 20000;

Layout SampleLayout() {
  Layout layout;
  layout.width = 176;
  layout.height = 144;
  return layout;
}

class HtmlReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    chromium_ = FindChromium();
    if (chromium_.empty()) {
      GTEST_SKIP() << "no chromium on PATH (nor $FRAMESIG_CHROMIUM): install Debian's "
                      "chromium to load the HTML pages";
    }
    if (!HaveProgram(FRAMESIG_PYTHON)) {
      GTEST_SKIP() << FRAMESIG_PYTHON << " not found: the page checks read with Python";
    }
  }

  // Loads the page in the browser and compares its marks with the JSON
  // report's causes; keeps a screenshot as name.png. Returns the DOM counts.
  Counts ExpectPageAgreesWithJson(const std::string &page, const std::string &json,
                                  const std::string &name) {
    const std::string dom = DumpDom(chromium_, page);
    EXPECT_NE(dom.find("</html>"), std::string::npos) << "the browser did not load " << page;
    const std::string domFile = dir_.File(name + ".dom.html");
    WriteFile(domFile, dom);
    const Counts inDom = PythonCounts("dom", domFile);
    const Counts inJson = PythonCounts("json", json);
    EXPECT_EQ(inDom, inJson) << "marks in the page differ from the JSON report";

    const std::string png = std::string(FRAMESIG_SCREENSHOT_DIR) + "/" + name + ".png";
    EXPECT_TRUE(Screenshot(chromium_, page, png, kScreenshotWidth, kScreenshotHeight)) << png;
    Counts image = PythonCounts(
        "png", png,
        " " + std::to_string(kScreenshotWidth) + " " + std::to_string(kScreenshotHeight));
    EXPECT_EQ(image["size-ok"], 1) << "screenshot " << png << " has the wrong size";
    EXPECT_GT(image["colours"], 8) << "screenshot " << png << " is blank";
    return inDom;
  }

  // Checks input against ref with a JSON and an HTML report.
  RunResult Check(const std::string &ref, const std::vector<std::string> &geometry,
                  const std::string &input, const std::string &name) {
    return RunFramesig(Join(Join({"check", "--ref", ref, "--json", dir_.File(name + ".json"),
                                  "--html", dir_.File(name + ".html")},
                                 geometry),
                            {input}));
  }

  std::string chromium_;
  TempDir dir_;
};

TEST_F(HtmlReportTest, PassingStream) {
  const RunResult run = Check(SamplesDir() + "clip_nv12.yuvs", SampleLayout().Args(),
                              SamplesDir() + "clip_nv12.yuv", "passing");
  ASSERT_EQ(run.status, 0) << run.err;
  Counts marks =
      ExpectPageAgreesWithJson(dir_.File("passing.html"), dir_.File("passing.json"), "passing");
  EXPECT_EQ(marks["match"], kSampleFrames);
}

TEST_F(HtmlReportTest, FailingStreamShowsEveryCause) {
  const Layout layout = SampleLayout();
  std::string clip = ReadFile(SamplesDir() + "clip_nv12.yuv");
  ASSERT_EQ(clip.size(), layout.FrameBytes() * kSampleFrames);
  // Frame 7 shown two places early, frame 9 dropped, frame 15 shown twice,
  // frame 20 corrupted in a sampled byte (the first luma byte).
  const std::vector<int> order = {0,  1,  2,  3,  4,  7,  5,  6,  8,  10, 11, 12,
                                  13, 14, 15, 15, 16, 17, 18, 19, 20, 21, 22, 23};
  clip[20 * layout.FrameBytes()] = static_cast<char>(clip[20 * layout.FrameBytes()] ^ 0x5A);
  const std::string input = dir_.File("faulty.yuv");
  WriteFile(input, Reordered(clip, layout, order));

  const RunResult run = Check(SamplesDir() + "clip_nv12.yuvs", layout.Args(), input, "failing");
  ASSERT_EQ(run.status, 1) << run.err;
  Counts marks =
      ExpectPageAgreesWithJson(dir_.File("failing.html"), dir_.File("failing.json"), "failing");
  for (const char *cause : {"match", "mismatch", "repeat", "moved", "dropped"}) {
    EXPECT_GT(marks[cause], 0) << "no " << cause << " mark on the failing stream's page";
  }
  // The page shows the headline the JSON report gives, and the corrupted
  // frame's mark the CRC it has and the one its reference frame holds.
  const std::string dom = ReadFile(dir_.File("failing.dom.html"));
  JsonValue report;
  std::string error;
  ASSERT_TRUE(ParseJson(ReadFile(dir_.File("failing.json")), &report, &error)) << error;
  EXPECT_EQ(report["result"].string.rfind("FAIL: ", 0), 0u) << report["result"].string;
  EXPECT_NE(dom.find(report["result"].string), std::string::npos) << report["result"].string;
  const std::vector<uint32_t> clean =
      OracleCrcs(ReadFile(SamplesDir() + "clip_nv12.yuv"), layout);
  const std::vector<uint32_t> shown = OracleCrcs(ReadFile(input), layout);
  EXPECT_NE(dom.find("frame 20: mismatch, signature " + Hex8(shown[20]) + ", expected " +
                     Hex8(clean[20])),
            std::string::npos);
}

// Frames of 8x8 whose sampled luma bytes (rows and columns 0 and 7) spell
// the frame's number, so that every frame has a CRC of its own.
std::string NumberedFrames(const Layout &layout, int count) {
  std::string frames(layout.FrameBytes() * static_cast<size_t>(count), '\x10');
  for (int i = 0; i < count; ++i) {
    const size_t base = layout.FrameBytes() * static_cast<size_t>(i);
    frames[base + 0] = static_cast<char>(i & 0xFF);
    frames[base + 7] = static_cast<char>((i >> 8) & 0xFF);
    frames[base + 7 * layout.width] = static_cast<char>((i >> 16) & 0xFF);
  }
  return frames;
}

TEST_F(HtmlReportTest, LongStreamIsBinnedAndKeepsEveryMark) {
  Layout layout;
  layout.width = 8;
  layout.height = 8;
  const std::string frames = NumberedFrames(layout, kLongFrames);
  const std::string clean = dir_.File("long-clean.yuv");
  WriteFile(clean, frames);
  const std::string ref = dir_.File("long.yuvs");
  const RunResult record = RunFramesig(Join(Join({"record", "-o", ref}, layout.Args()), {clean}));
  ASSERT_EQ(record.status, 0) << record.err;

  // A drop every 5,000 frames and a repeat every 7,000: a few faults far
  // apart, as a long soak test finds them.
  std::vector<int> order;
  for (int i = 0; i < kLongFrames; ++i) {
    if (i % 5000 != 4999) {
      order.push_back(i);
    }
    if (i % 7000 == 6999) {
      order.push_back(i);
    }
  }
  const std::string input = dir_.File("long.yuv");
  WriteFile(input, Reordered(frames, layout, order));
  const RunResult run = Check(ref, layout.Args(), input, "long");
  ASSERT_EQ(run.status, 1) << run.err;
  Counts marks = ExpectPageAgreesWithJson(dir_.File("long.html"), dir_.File("long.json"), "long");
  EXPECT_EQ(marks["frame-marks"], static_cast<long>(order.size()));
  EXPECT_NE(ReadFile(dir_.File("long.html")).find("data-bin=\"0\""), std::string::npos)
      << "a long stream's strip is not grouped into bins";
}

TEST_F(HtmlReportTest, SuiteOverviewPutsFailuresFirst) {
  const Layout layout = SampleLayout();
  const std::string clip = ReadFile(SamplesDir() + "clip_nv12.yuv");
  std::vector<int> order;
  for (int i = 0; i < kSampleFrames; ++i) {
    if (i != 9) {
      order.push_back(i);
    }
  }
  WriteFile(dir_.File("dropped.yuv"), Reordered(clip, layout, order));
  const std::string ref = SamplesDir() + "clip_nv12.yuvs";
  const std::string manifest = dir_.File("suite.json");
  WriteFile(manifest,
            "{\"suite\": \"samples\", \"defaults\": {\"size\": \"176x144\"},\n"
            " \"streams\": [\n"
            "  {\"name\": \"clean\", \"input\": \"" +
                SamplesDir() + "clip_nv12.yuv\", \"reference\": \"" + ref +
                "\"},\n"
                "  {\"name\": \"dropped\", \"input\": \"dropped.yuv\", \"reference\": \"" +
                ref +
                "\"},\n"
                "  {\"name\": \"missing\", \"input\": \"dropped.yuv\", \"reference\": "
                "\"nowhere.yuvs\"}]}\n");
  const RunResult run = RunFramesig({"suite", "-j", "2", "--json", dir_.File("suite-report.json"),
                                     "--html", dir_.File("suite.html"), manifest});
  ASSERT_EQ(run.status, 1) << run.out << run.err;
  Counts marks =
      ExpectPageAgreesWithJson(dir_.File("suite.html"), dir_.File("suite-report.json"), "suite");
  EXPECT_EQ(marks["rows"], 3);
  EXPECT_EQ(marks["result-pass"], 1);
  EXPECT_EQ(marks["dropped"], 1);
  // The overview lists the failures before the stream that passed.
  const std::string page = ReadFile(dir_.File("suite.html"));
  EXPECT_LT(page.find("data-stream=\"dropped\""), page.find("data-stream=\"clean\""));
}

// A stream whose check passed is no pass when its decoder then failed: its
// section shows the stream's result, as its row does.
TEST_F(HtmlReportTest, SuiteSectionsShowTheStreamsOwnResult) {
  const std::string clip = SamplesDir() + "clip_nv12.yuv";
  const std::string ref = SamplesDir() + "clip_nv12.yuvs";
  // The decoder writes every frame, then exits 3.
  const std::string decoder = "[\"" FRAMESIG_PYTHON "\", \"" FRAMESIG_FAKE_DECODER
                              "\", \"fail\", \"{input}\", \"" +
                              std::to_string(ReadFile(clip).size()) + "\"]";
  const std::string manifest = dir_.File("suite.json");
  WriteFile(manifest,
            "{\"suite\": \"own results\", \"defaults\": {\"size\": \"176x144\"},\n"
            " \"decoders\": {\"fails\": {\"command\": " +
                decoder +
                "}},\n"
                " \"streams\": [\n"
                "  {\"name\": \"clean\", \"input\": \"" +
                clip + "\", \"reference\": \"" + ref +
                "\"},\n"
                "  {\"name\": \"decoder_fails_after_its_frames\", \"bitstream\": \"" +
                clip + "\", \"reference\": \"" + ref + "\", \"decoder\": \"fails\"}]}\n");
  const RunResult run = RunFramesig({"suite", "--json", dir_.File("own-results.json"), "--html",
                                     dir_.File("own-results.html"), manifest});
  ASSERT_EQ(run.status, 1) << run.out << run.err;
  const Counts marks = ExpectPageAgreesWithJson(dir_.File("own-results.html"),
                                                dir_.File("own-results.json"), "own-results");
  EXPECT_EQ(marks.count("section-error-pass"), 0u) << "an error stream's section shows a pass";
  EXPECT_EQ(marks.at("section-error-fail"), 1);
}

}  // namespace
}  // namespace framesig_test
