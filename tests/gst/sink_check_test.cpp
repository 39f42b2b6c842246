// Checking against a reference: frames dropped or repeated on the way, a
// skip list, search and skip-duplicates give, frame by frame, the verdicts
// and signatures that the framesig command gives for a packed dump of the
// frames that reached the sink. Also: fail-on-error stops gst-launch-1.0
// with a nonzero status, and a recording is on disc frame by frame.
#include <atomic>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sink_fixtures.h"

namespace framesig_test {
namespace {

constexpr int kFrames = 40;
const char kSource[] =
    "videotestsrc num-buffers=40 pattern=ball ! "
    "video/x-raw,format=NV12,width=176,height=144,framerate=30/1 ! identity name=cut";

// Drops and repeats buffers by their number at the src pad of "cut".
class StreamEdit {
 public:
  StreamEdit(std::set<int> drop, std::set<int> repeat)
      : drop_(std::move(drop)), repeat_(std::move(repeat)) {}

  void Attach(GstElement *pipeline) {
    GstElement *cut = gst_bin_get_by_name(GST_BIN(pipeline), "cut");
    GstPad *pad = gst_element_get_static_pad(cut, "src");
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &StreamEdit::Probe, this, nullptr);
    gst_object_unref(pad);
    gst_object_unref(cut);
  }

 private:
  static GstPadProbeReturn Probe(GstPad *pad, GstPadProbeInfo *info, gpointer data) {
    StreamEdit *self = static_cast<StreamEdit *>(data);
    if (self->pushingRepeat_) {
      return GST_PAD_PROBE_OK;
    }
    const int index = self->next_++;
    if (self->drop_.count(index) != 0) {
      return GST_PAD_PROBE_DROP;
    }
    if (self->repeat_.count(index) != 0) {
      self->pushingRepeat_ = true;
      gst_pad_push(pad, gst_buffer_ref(GST_PAD_PROBE_INFO_BUFFER(info)));
      self->pushingRepeat_ = false;
    }
    return GST_PAD_PROBE_OK;
  }

  std::set<int> drop_;
  std::set<int> repeat_;
  std::atomic<int> next_{0};
  bool pushingRepeat_ = false;
};

// A frame message's field equals the command's JSON value; a field the
// message leaves out is null there.
void ExpectField(const Message &frame, const char *field, const nlohmann::json &expected,
                 size_t index) {
  if (expected.is_null()) {
    EXPECT_FALSE(frame.Has(field)) << field << " of frame " << index << ": " << frame.Text();
  } else if (expected.is_string()) {
    EXPECT_EQ(frame.String(field), expected.get<std::string>()) << field << " of frame " << index;
  } else {
    EXPECT_EQ(frame.Number(field), expected.get<int64_t>()) << field << " of frame " << index;
  }
}

struct CheckCase {
  const char *name;
  std::set<int> recordRepeats;  // frames shown twice while recording the reference
  std::set<int> drop;           // frames dropped on the way to the checking sink
  std::set<int> repeat;         // frames shown twice on the way to the checking sink
  std::string properties;       // of the checking sink
  std::vector<std::string> commandOptions;
  bool passes;
};

void PrintTo(const CheckCase &c, std::ostream *out) {
  *out << c.name;
}

class SinkCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(SinkCheck, AgreesWithTheCommandFrameByFrame) {
  FRAMESIG_REQUIRE_ELEMENTS("videotestsrc", "identity", "tee", "queue", "filesink");
  const CheckCase &c = GetParam();
  TempDir dir;
  const std::string ref = dir.File("ref.yuvs");
  StreamEdit recordEdit({}, c.recordRepeats);
  const PipelineRun record =
      RunInProcess(std::string(kSource) + " ! " + Sink("mode=record reference=\"" + ref + "\""),
                   [&](GstElement *p) { recordEdit.Attach(p); });
  ASSERT_TRUE(record.errors.empty()) << record.errors[0];

  const std::string raw = dir.File("shown.yuv");
  StreamEdit checkEdit(c.drop, c.repeat);
  GstElement *pipeline = nullptr;
  const PipelineRun check = RunInProcess(
      std::string(kSource) + " ! tee name=t ! queue ! " +
          Sink("reference=\"" + ref + "\" " + c.properties) + " t. ! queue ! filesink location=\"" +
          raw + "\"",
      [&](GstElement *p) { checkEdit.Attach(p); }, nullptr, &pipeline);
  const SinkResults results = ReadSinkResults(pipeline);
  ASSERT_TRUE(check.errors.empty()) << check.errors[0];
  ASSERT_TRUE(check.eos);
  ASSERT_FALSE(check.frames.empty());
  EXPECT_EQ(results.frames, check.frames.size());
  EXPECT_EQ(results.lastSignature, check.frames.back().String("signature"));

  std::vector<std::string> args = {
      "check", "--ref", ref, "--size", "176x144", "--json", dir.File("command.json")};
  args.insert(args.end(), c.commandOptions.begin(), c.commandOptions.end());
  args.push_back(raw);
  const RunResult command = RunFramesig(args);
  ASSERT_NE(command.status, kExitError) << command.err;
  const nlohmann::json report = nlohmann::json::parse(ReadFile(dir.File("command.json")));
  const nlohmann::json &frames = report["frames"];
  ASSERT_EQ(check.frames.size(), frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    const Message &frame = check.frames[i];
    EXPECT_EQ(frame.Uint64("frame"), i);
    EXPECT_EQ(frame.String("verdict"), frames[i]["verdict"].get<std::string>()) << i;
    ExpectField(frame, "cause", frames[i]["cause"], i);
    ExpectField(frame, "ref-index", frames[i]["refIndex"], i);
    ExpectField(frame, "displacement", frames[i]["displacement"], i);
    EXPECT_EQ(frame.Int("status"), frames[i]["status"].get<int>()) << i;
    EXPECT_EQ(frame.String("signature"),
              frames[i]["crc"].is_null() ? "" : frames[i]["crc"].get<std::string>())
        << i;
  }
  ASSERT_EQ(check.summaries.size(), 1u);
  const Message &summary = check.summaries[0];
  EXPECT_EQ(results.failures, summary.Uint64("failures"));
  // The headline and the counts are the command's, told by the same causes.
  EXPECT_EQ(summary.String("result"), report["result"].get<std::string>());
  EXPECT_EQ(summary.Uint64("failures"), report["summary"]["failed"].get<uint64_t>());
  EXPECT_EQ(summary.Uint64("library-failures"),
            report["summary"]["libraryStatuses"]["failed"].get<uint64_t>());
  EXPECT_EQ(summary.Bool("passed"), c.passes) << summary.Text();
  EXPECT_EQ(summary.Bool("passed"), report["summary"]["passed"].get<bool>()) << summary.Text();
  EXPECT_EQ(summary.Has("diagnosis") ? summary.String("diagnosis") : "",
            report["summary"]["diagnosis"].get<std::string>());
  EXPECT_EQ(Indices(summary, "dropped"), report["dropped"].get<std::vector<uint64_t>>());
  const nlohmann::json &notReached = report["summary"]["notReached"];
  EXPECT_EQ(summary.Uint64("not-reached"), notReached.is_null() ? 0 : notReached.get<uint64_t>());
}

INSTANTIATE_TEST_SUITE_P(
    , SinkCheck,
    ::testing::Values(
        CheckCase{"Clean", {}, {}, {}, "", {}, true},
        CheckCase{"DroppedFrames", {}, {10, 11}, {}, "", {}, false},
        CheckCase{"RepeatedFrame", {}, {}, {20}, "", {}, false},
        CheckCase{"DroppedFramesSearch", {}, {10}, {}, "search=true", {"--search"}, true},
        CheckCase{"SkipList", {}, {}, {}, "skip=0,5,10-12", {"--skip", "0,5,10-12"}, true},
        CheckCase{"SkipListOverADrop", {}, {7}, {}, "skip=7", {"--skip", "7"}, false},
        CheckCase{"ReferenceRepeatsAFrame",
                  {15},
                  {},
                  {},
                  "skip-duplicates=true",
                  {"--skip-duplicates"},
                  true},
        CheckCase{"ReferenceRepeatsAFrameNotSkipped", {15}, {}, {}, "", {}, false}),
    CaseName());

// fail-on-error turns the first failure (or a run that fails at its end)
// into an element error: gst-launch-1.0 exits nonzero. Without it a failed
// run ends in a warning with its headline, which gst-launch-1.0 prints.
struct FailCase {
  const char *name;
  const char *checkedSource;  // checked against 30 frames of pattern=ball
  const char *properties;
  bool exitsNonzero;
  size_t frameMessages;  // frames the sink handled
  const char *error;     // in gst-launch-1.0's output
};

void PrintTo(const FailCase &c, std::ostream *out) {
  *out << c.name;
}

class SinkFailOnError : public ::testing::TestWithParam<FailCase> {};

TEST_P(SinkFailOnError, ExitStatusOfGstLaunch) {
  FRAMESIG_REQUIRE_ELEMENTS("videotestsrc");
  const FailCase &c = GetParam();
  TempDir dir;
  const std::string ref = dir.File("ref.yuvs");
  const std::string caps = " ! video/x-raw,format=I420,width=176,height=144 ! ";
  ASSERT_EQ(Launch("videotestsrc num-buffers=30 pattern=ball" + caps +
                   Sink("mode=record reference=" + ShellQuote(ref)))
                .status,
            0);
  const PipelineRun run = Launch(std::string(c.checkedSource) + caps +
                                 Sink("reference=" + ShellQuote(ref) + " " + c.properties));
  EXPECT_EQ(run.status != 0, c.exitsNonzero) << run.output;
  // gst-launch-1.0 may stop at the error before it prints the messages
  // posted just before it.
  if (c.exitsNonzero) {
    EXPECT_LE(run.frames.size(), c.frameMessages) << run.output;
  } else {
    EXPECT_EQ(run.frames.size(), c.frameMessages) << run.output;
  }
  if (c.error[0] != '\0') {
    EXPECT_NE(run.output.find(c.error), std::string::npos) << run.output;
  }
}

INSTANTIATE_TEST_SUITE_P(
    , SinkFailOnError,
    ::testing::Values(FailCase{"MismatchStops", "videotestsrc num-buffers=30 pattern=snow",
                               "fail-on-error=true", true, 1,
                               "FramesigSink:sink: stopped at frame 0: FAIL: frame 0 differs from "
                               "reference frame 0: expected "},
                      FailCase{"MismatchReported", "videotestsrc num-buffers=30 pattern=snow", "",
                               false, 30,
                               "WARNING: from element /GstPipeline:pipeline0/FramesigSink:sink: "
                               "FAIL: frames 0-29 differ from reference frames 0-29, frame 0: "
                               "expected "},
                      FailCase{"StreamEndsEarly", "videotestsrc num-buffers=20 pattern=ball",
                               "fail-on-error=true", true, 20,
                               "ERROR: from element /GstPipeline:pipeline0/FramesigSink:sink: "
                               "FAIL: reference frames 20-29 dropped (20 of 20 frames match)"},
                      FailCase{"Passing", "videotestsrc num-buffers=30 pattern=ball",
                               "fail-on-error=true", false, 30, ""}),
    CaseName());

// The variant sample (reference frame 9 dropped, frame 16 shown twice)
// through gst-launch-1.0: the run is not silent, and its warning, or with
// fail-on-error its error, is the headline the command gives.
TEST(SinkHeadline, VariantSampleEndsInItsHeadline) {
  FRAMESIG_REQUIRE_ELEMENTS("filesrc", "rawvideoparse");
  TempDir dir;
  const std::string variant = dir.File("variant.yuv");
  ASSERT_EQ(RunShell("bash " + ShellQuote(SamplesDir() + "make_variant.sh") + " " +
                     ShellQuote(SamplesDir() + "clip_nv12.yuv") + " " + ShellQuote(variant))
                .status,
            0);
  const std::string headline =
      "FAIL: reference frame 9 dropped; frame 16 repeats frame 15 (23 of 24 frames match)";
  const std::string source = "filesrc location=" + ShellQuote(variant) +
                             " ! rawvideoparse width=176 height=144 format=nv12 ! ";
  const std::string sink = Sink("reference=" + ShellQuote(SamplesDir() + "clip_nv12.yuvs"));
  const struct {
    const char *properties;
    int exits;  // gst-launch-1.0's status: 0, or nonzero (1)
    const char *says;
  } cases[] = {{"", 0, "WARNING: "}, {" fail-on-error=true", 1, "ERROR: "}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.properties);
    const PipelineRun run = Launch(source + sink + c.properties);
    EXPECT_EQ(run.status != 0, c.exits != 0) << run.output;
    if (c.exits == 0) {
      ASSERT_EQ(run.summaries.size(), 1u) << run.output;
      EXPECT_EQ(run.summaries[0].String("result"), headline);
      EXPECT_EQ(run.summaries[0].Uint64("failures"), 1u);
      EXPECT_EQ(run.summaries[0].Uint64("library-reference-ended"), 14u);
    }
    const std::string said =
        std::string(c.says) + "from element /GstPipeline:pipeline0/FramesigSink:sink: ";
    const size_t at = run.output.find(said);
    ASSERT_NE(at, std::string::npos) << run.output;
    // With fail-on-error the run stops at the library's first failed
    // frame (9), when only the drop is known.
    const std::string told = run.output.substr(at + said.size());
    EXPECT_EQ(told.substr(0, told.find('\n')),
              c.exits == 0 ? headline
                           : "stopped at frame 9: FAIL: reference frame 9 dropped (10 of 10 "
                             "frames match)");
  }
}

// A recording is flushed frame by frame: when a frame reaches the sink, the
// private file the recording goes into (REF.partial) already holds a line
// for every frame before it.
TEST(SinkRecording, EveryRenderedFrameIsOnDiscBeforeTheNext) {
  FRAMESIG_REQUIRE_ELEMENTS("videotestsrc");
  TempDir dir;
  const std::string ref = dir.File("ref.yuvs");
  std::vector<size_t> linesSeen;
  const PipelineRun run = RunInProcess(
      "videotestsrc num-buffers=20 pattern=ball ! video/x-raw,width=64,height=48,format=NV12 ! " +
          Sink("mode=record reference=\"" + ref + "\""),
      [&](GstElement *pipeline) {
        GstElement *sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
        GstPad *pad = gst_element_get_static_pad(sink, "sink");
        gst_pad_add_probe(
            pad, GST_PAD_PROBE_TYPE_BUFFER,
            [](GstPad *, GstPadProbeInfo *, gpointer data) {
              auto *seen = static_cast<std::pair<std::string, std::vector<size_t> *> *>(data);
              seen->second->push_back(Lines(seen->first).size());
              return GST_PAD_PROBE_OK;
            },
            new std::pair<std::string, std::vector<size_t> *>(ref + ".partial", &linesSeen),
            [](gpointer data) {
              delete static_cast<std::pair<std::string, std::vector<size_t> *> *>(data);
            });
        gst_object_unref(pad);
        gst_object_unref(sink);
      });
  ASSERT_TRUE(run.errors.empty()) << run.errors[0];
  ASSERT_EQ(linesSeen.size(), 20u);
  for (size_t i = 0; i < linesSeen.size(); ++i) {
    EXPECT_EQ(linesSeen[i], i);
  }
  EXPECT_EQ(Lines(ref).size(), 20u);
}

// gst-launch-1.0 killed in the middle of a recording leaves the reference as
// it was, and beside it REF.partial of whole lines, the first frames of the
// complete recording.
TEST(SinkRecording, AKilledPipelineLeavesAValidPrefix) {
  FRAMESIG_REQUIRE_ELEMENTS("videotestsrc", "identity");
  TempDir dir;
  const std::string source =
      "videotestsrc num-buffers=200 pattern=ball ! video/x-raw,width=64,height=48,format=NV12";
  const std::string whole = dir.File("whole.yuvs");
  ASSERT_EQ(Launch(source + " ! " + Sink("mode=record reference=" + ShellQuote(whole))).status, 0);
  const std::vector<std::string> complete = Lines(whole);
  ASSERT_EQ(complete.size(), 200u);

  // At 10 ms a frame the whole run takes 2 s; the kill comes 0.1 s after the
  // first recorded frame.
  const std::string killed = dir.File("killed.yuvs");
  const std::string golden = "0A0B0C0D\n";
  WriteFile(killed, golden);
  const std::string partial = killed + ".partial";
  const RunResult run =
      RunShell("gst-launch-1.0 " + source + " ! identity sleep-time=10000 ! " +
               Sink("mode=record reference=" + ShellQuote(killed)) +
               " & pid=$!; for i in $(seq 100); do " + "[ -s " + ShellQuote(partial) +
               " ] && break; sleep 0.05; done; sleep 0.1; kill -9 $pid; " + "wait $pid");
  EXPECT_NE(run.status, 0);
  EXPECT_EQ(ReadFile(killed), golden);
  const std::string text = ReadFile(partial);
  const std::vector<std::string> prefix = Lines(partial);
  ASSERT_FALSE(prefix.empty());
  ASSERT_LT(prefix.size(), complete.size());
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(prefix, std::vector<std::string>(complete.begin(), complete.begin() + prefix.size()));
}

}  // namespace
}  // namespace framesig_test
