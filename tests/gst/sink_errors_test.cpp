// What gst-launch-1.0 shows of the element: gst-inspect-1.0 lists it with its
// properties, and a reference that cannot be opened, created or written, or a
// bad setting, is an element error that stops the pipeline.
#include <gtest/gtest.h>

#include "report_reader.h"
#include "sink_fixtures.h"

namespace framesig_test {
namespace {

// Searches the plain text gst-inspect-1.0 prints, so it leans on that tool's layout: a newline and
// two spaces tie a name to the start of an entry, and the space after it keeps "skip" from being
// satisfied by "skip-duplicates".
TEST(SinkInspect, ListsTheElementAndItsProperties) {
  if (!HaveProgram("gst-inspect-1.0")) {
    GTEST_SKIP() << "gst-inspect-1.0 is not installed (gstreamer1.0-tools)";
  }
  const RunResult inspect = RunShell("gst-inspect-1.0 framesigsink");
  ASSERT_EQ(inspect.status, 0) << inspect.err;
  EXPECT_NE(inspect.out.find("libgstframesig.so"), std::string::npos) << inspect.out;
  EXPECT_NE(inspect.out.find("GstVideoSink"), std::string::npos);
  // The plugin's license field, as LICENSE says.
  const size_t license = inspect.out.find("\n  License ");
  ASSERT_NE(license, std::string::npos) << inspect.out;
  // The + 1 steps over the newline that opened the match; without it the second find would stop at
  // that same newline instead of the end of the License line.
  const std::string line =
      inspect.out.substr(license + 1, inspect.out.find('\n', license + 1) - license - 1);
  // Taking what follows the last space makes the padding between label and value irrelevant: "
  // License      MIT" yields "MIT".
  EXPECT_EQ(line.substr(line.find_last_of(' ') + 1), "MIT") << line;
  for (const char *property :
       {"mode", "kind", "reference", "search", "skip-duplicates", "skip", "fail-on-error",
        "log-mask", "frames", "failures", "last-signature", "copies"}) {
    EXPECT_NE(inspect.out.find("\n  " + std::string(property) + " "), std::string::npos)
        << property;
  }
  for (const char *format : {"NV12", "NV21", "I420", "YV12", "P010_10LE", "I420_10LE"}) {
    EXPECT_NE(inspect.out.find(std::string("(string)") + format), std::string::npos) << format;
  }
  // The search for the default starts at the sync entry, so a boolean listed earlier cannot
  // satisfy it.
  const size_t sync = inspect.out.find("\n  sync ");
  ASSERT_NE(sync, std::string::npos);
  EXPECT_NE(inspect.out.find("Boolean. Default: false", sync), std::string::npos);
}

struct ErrorCase {
  const char *name;
  const char *properties;  // "@" stands for the test's directory
  const char *message;     // in the error gst-launch-1.0 prints
};

void PrintTo(const ErrorCase &c, std::ostream *out) {
  *out << c.name;
}

// Nothing is put between the path and the text after "@", so "@ref.yuvs" matches
// dir.File("ref.yuvs") only while the path ends in a slash. Each search restarts at the front, so
// the path must not hold an "@" itself.
std::string InDirectory(std::string text, const TempDir &dir) {
  for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@')) {
    text.replace(at, 1, dir.path());
  }
  return text;
}

class SinkErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(SinkErrors, StopTheLaunchWithTheReason) {
  FRAMESIG_REQUIRE_ELEMENTS("videotestsrc");
  const ErrorCase &c = GetParam();
  TempDir dir;
  // Written for each case, so those that name @ref.yuvs cannot fail merely because the file is
  // absent.
  WriteFile(dir.File("ref.yuvs"), "AC338620\n");
  const std::string properties = InDirectory(c.properties, dir);
  const PipelineRun run =
      Launch("videotestsrc num-buffers=5 ! video/x-raw,width=64,height=48 ! " + Sink(properties));
  EXPECT_NE(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("ERROR: from element /GstPipeline:pipeline0/FramesigSink:sink"),
            std::string::npos)
      << run.output;
  // The message gets the same substitution as the properties, so the full path is compared.
  EXPECT_NE(run.output.find(InDirectory(c.message, dir)), std::string::npos) << run.output;
  // Reported once, by the element: the base sink adds no error of its own.
  const std::string own = "ERROR: from element /GstPipeline:pipeline0/FramesigSink:sink";
  // The first and last match share a position only if the text occurs once. Both would also be
  // npos if it were absent, which the expectation further up rules out.
  EXPECT_EQ(run.output.find(own), run.output.rfind(own)) << run.output;
  // This is GStreamer's generic text for a state change that failed without the element giving a
  // reason.
  EXPECT_EQ(run.output.find("failed to post a proper error message"), std::string::npos)
      << run.output;
}

// /dev/full can be opened but refuses each write, so that case reaches the write error and not the
// create error. No case creates ref.framemd5, yet a kind mismatch is expected rather than a
// missing file, so the name alone has to settle it before the file is opened. In "3-1" the range
// runs backwards.
INSTANTIATE_TEST_SUITE_P(
    , SinkErrors,
    ::testing::Values(ErrorCase{"RecordIntoAMissingDirectory",
                                "mode=record reference=@missing/out.yuvs",
                                "cannot create @missing/out.yuvs: No such file or directory"},
                      ErrorCase{"RecordOntoAFullDisc", "mode=record reference=/dev/full",
                                "cannot write /dev/full (No space left on device)"},
                      ErrorCase{"CheckAMissingReference", "reference=@absent.yuvs",
                                "cannot open reference @absent.yuvs: No such file or directory"},
                      ErrorCase{"KindAgainstTheExtension", "kind=misr reference=@ref.yuvs",
                                "kind misr does not agree with the reference"},
                      ErrorCase{"KindAgainstAnMd5Reference", "reference=@ref.framemd5",
                                "kind crc does not agree with the reference @ref.framemd5"},
                      ErrorCase{"BadSkipList", "reference=@ref.yuvs skip=3-1",
                                "the skip property takes 0-based frame numbers and ranges such as "
                                "0,5,10-12; '3-1' is not one"},
                      ErrorCase{"CheckSettingWhileRecording",
                                "mode=record reference=@new.yuvs skip=1",
                                "search, skip-duplicates and skip apply to mode=check"},
                      ErrorCase{"NoReference", "", "no reference: set the reference property"}),
    CaseName());

// Reference paths that a terminal would act on (gst-launch-1.0 takes
// property values in UTF-8 only): the element's error shows them escaped, on
// the error's one line.
TEST(SinkHostileInput, ReferencePathsStayOnTheErrorLine) {
  FRAMESIG_REQUIRE_ELEMENTS("videotestsrc");
  FRAMESIG_REQUIRE_REPORT_PARSERS();
  struct Case {
    const char *mode;
    // Holds the raw bytes of the path, while message holds the escaped text the element has to
    // print for them.
    std::string name;
    std::string message;  // after the directory
  };
  TempDir dir;
  const std::string prefix = "ERROR: from element /GstPipeline:pipeline0/FramesigSink:sink: ";
  for (const Case &c : {
           Case{"check", "x\x1b[2J\rPASS\n\x7f\xc2\x9b\xe2\x80\xae.yuvs",
                "x\\x1b[2J\\rPASS\\n\\x7f\\u009b\\u202e.yuvs: No such file or directory"},
           Case{"record", "gone\x1b]0;owned\x07/out\r.yuvs",
                "gone\\x1b]0;owned\\x07/out\\r.yuvs: No such file or directory"},
       }) {
    SCOPED_TRACE(c.mode);
    // Two layers of quoting: the double quotes are for the pipeline parser of gst-launch-1.0, and
    // ShellQuote carries them and the control bytes through the shell.
    const PipelineRun run =
        Launch("videotestsrc num-buffers=5 ! video/x-raw,width=64,height=48 ! " +
               Sink(std::string("mode=") + c.mode + " " +
                    ShellQuote("reference=\"" + dir.File(c.name) + "\"")));
    EXPECT_NE(run.status, 0) << run.output;
    EXPECT_EQ(RawControls(run.output), "") << run.output;
    const std::string opening =
        std::string(c.mode) == "check" ? "cannot open reference " : "cannot create ";
    // Comparing the whole list demands exactly one such line with nothing after the reason. A raw
    // newline from the name would cut the line short and fail here.
    EXPECT_EQ(LinesStartingWith(run.output, prefix + "cannot "),
              std::vector<std::string>{prefix + opening + dir.path() + c.message})
        << run.output;
  }
}

}  // namespace
}  // namespace framesig_test
