// MISR checks through a pipeline: a pad probe attaches each frame's decoder
// payload as FramesigMisrMeta; the element's .misr reference equals the one
// the framesig command records from a dump of the same payloads, and checks
// give the command's verdicts.
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "misr_fixtures.h"
#include "sink_fixtures.h"

namespace framesig_test {
namespace {

constexpr int kFrames = 12;
// This frame and the one below must differ and stay under kFrames, so that the mismatch and the
// suspicious register are seen on separate frames.
constexpr int kAlteredFrame = 5;
constexpr int kDeadRegisterFrame = 8;

// Frame i's payload; `altered` changes the DPB luma signature of one frame,
// and one frame's OPB chroma register reads all zeros.
VideoMISRPayload Payload(int i, bool altered) {
  // Frames get bases 0x1000 apart, so no two frames share a register value. Frame 5 has 0x6001 to
  // 0x6004, and altering it turns dpbLuma into 0x6081.
  const uint32_t base = 0x1000u * static_cast<uint32_t>(i + 1);
  MisrBuffer buffer = {base + 1, base + 2, base + 3, base + 4};
  if (altered && i == kAlteredFrame) {
    buffer.dpbLuma ^= 0x80u;
  }
  // Done whether or not `altered` is set, so frame 8 has the same registers when recorded and when
  // checked.
  if (i == kDeadRegisterFrame) {
    buffer.opbChroma = 0;
  }
  MisrFrame frame;
  frame.first = {buffer};
  return MisrPayload(frame);
}

// Attaches the payloads at the sink's pad; frames from `bare` on carry none.
struct MetaProbe {
  bool altered = false;
  int bare = kFrames;
  // Counts the buffers seen and is not reset, so every run needs a fresh MetaProbe for its
  // payloads to start at frame 0.
  int next = 0;

  void Attach(GstElement *pipeline) {
    GstElement *sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    GstPad *pad = gst_element_get_static_pad(sink, "sink");
    // The probe keeps a bare pointer to this object, with no destroy notify: the object must
    // outlive the pipeline's run.
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &MetaProbe::Probe, this, nullptr);
    gst_object_unref(pad);
    gst_object_unref(sink);
  }

  static GstPadProbeReturn Probe(GstPad *, GstPadProbeInfo *info, gpointer data) {
    MetaProbe *self = static_cast<MetaProbe *>(data);
    // Runs for each buffer before the sink gets it. The index advances for bare frames too.
    const int index = self->next++;
    if (index >= self->bare) {
      return GST_PAD_PROBE_OK;
    }
    // A meta can only be added to a writable buffer. Making it writable may consume this buffer
    // and return a copy, so the result has to go back into the probe info, or the sink would get a
    // stale pointer.
    GstBuffer *buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    const VideoMISRPayload payload = Payload(index, self->altered);
    // g_bytes_new copies the payload, which is a local. The structure takes its own reference
    // below, so ours is dropped at the end.
    GBytes *bytes = g_bytes_new(&payload, sizeof payload);
    GstCustomMeta *meta = gst_buffer_add_custom_meta(buffer, "FramesigMisrMeta");
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value; the null check then skips the payload.
    EXPECT_NE(meta, nullptr) << "FramesigMisrMeta is not registered";
    if (meta != nullptr) {
      gst_structure_set(gst_custom_meta_get_structure(meta), "payload", G_TYPE_BYTES, bytes,
                        nullptr);
    }
    g_bytes_unref(bytes);
    return GST_PAD_PROBE_OK;
  }
};

// Writes the structs back to back with no header, from the same Payload calls the probe makes. The
// stream closes on return, before the command opens the path.
std::string WritePayloads(const TempDir &dir, const std::string &name, bool altered) {
  const std::string path = dir.File(name);
  std::ofstream out(path, std::ios::binary);
  for (int i = 0; i < kFrames; ++i) {
    const VideoMISRPayload payload = Payload(i, altered);
    out.write(reinterpret_cast<const char *>(&payload), sizeof payload);
  }
  return path;
}

PipelineRun RunMisr(const std::string &properties, MetaProbe *probe) {
  // The probe is attached in the prepare step, before the pipeline plays, so that the first buffer
  // already gets its payload.
  return RunInProcess("videotestsrc num-buffers=" + std::to_string(kFrames) +
                          " ! video/x-raw,width=64,height=48 ! " + Sink("kind=misr " + properties),
                      [probe](GstElement *p) { probe->Attach(p); });
}

// The command writes null for a value it lacks, where the element's message may lack the field.
// Both are mapped to one placeholder before comparing: an empty string, "null" or -1.
void ExpectCommandVerdicts(const PipelineRun &run, const std::string &jsonPath) {
  const nlohmann::json report = nlohmann::json::parse(ReadFile(jsonPath));
  const nlohmann::json &frames = report["frames"];
  ASSERT_EQ(run.frames.size(), frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    const Message &frame = run.frames[i];
    EXPECT_EQ(frame.String("verdict"), frames[i]["verdict"].get<std::string>()) << i;
    EXPECT_EQ(frame.Int("status"), frames[i]["status"].get<int>()) << i;
    const nlohmann::json &misr = frames[i]["misr"];
    EXPECT_EQ(frame.String("signature"), misr["dpbLuma"].get<std::string>() + " " +
                                             misr["dpbChroma"].get<std::string>() + " " +
                                             misr["opbLuma"].get<std::string>() + " " +
                                             misr["opbChroma"].get<std::string>())
        << i;
    const std::string suspicious =
        frames[i]["suspicious"].is_null() ? "" : frames[i]["suspicious"].get<std::string>();
    EXPECT_EQ(frame.Has("suspicious") ? frame.String("suspicious") : "", suspicious) << i;
    const nlohmann::json &cause = frames[i]["cause"];
    EXPECT_EQ(frame.Has("cause") ? frame.String("cause") : "null",
              cause.is_null() ? "null" : cause.get<std::string>())
        << i;
    const nlohmann::json &refIndex = frames[i]["refIndex"];
    // Cast to a signed type so that -1 can stand for no index.
    EXPECT_EQ(frame.Has("ref-index") ? static_cast<int64_t>(frame.Uint64("ref-index")) : -1,
              refIndex.is_null() ? -1 : refIndex.get<int64_t>())
        << i;
  }
}

TEST(SinkMisr, RecordsAndChecksPayloadsFromTheMeta) {
  FRAMESIG_REQUIRE_ELEMENTS("videotestsrc");
  TempDir dir;
  const std::string ref = dir.File("gst.misr");
  MetaProbe recordProbe;
  const PipelineRun record = RunMisr("mode=record reference=\"" + ref + "\"", &recordProbe);
  ASSERT_TRUE(record.errors.empty()) << record.errors[0];
  ASSERT_EQ(record.frames.size(), static_cast<size_t>(kFrames));

  const std::string commandRef = dir.File("command.misr");
  const RunResult commandRecord =
      RunFramesig({"record", "-o", commandRef, "--json", dir.File("record.json"),
                   WritePayloads(dir, "payloads.bin", false)});
  ASSERT_EQ(commandRecord.status, kExitPassed) << commandRecord.err;
  // Byte for byte, so anything in the file besides the signatures must agree too.
  EXPECT_EQ(ReadFile(ref), ReadFile(commandRef));
  ExpectCommandVerdicts(record, dir.File("record.json"));

  MetaProbe checkProbe;
  checkProbe.altered = true;
  const PipelineRun check = RunMisr("reference=\"" + ref + "\"", &checkProbe);
  ASSERT_TRUE(check.errors.empty()) << check.errors[0];
  // Checks against the element's own recording, so the command must also be able to read that
  // file.
  const RunResult commandCheck =
      RunFramesig({"check", "--ref", ref, "--json", dir.File("check.json"),
                   WritePayloads(dir, "altered.bin", true)});
  ASSERT_EQ(commandCheck.status, kExitFailed) << commandCheck.err;
  ExpectCommandVerdicts(check, dir.File("check.json"));
  // Stated outright as well, so that the element and the command agreeing on a wrong verdict would
  // not pass.
  EXPECT_EQ(check.frames[kAlteredFrame].String("verdict"), "mismatch");
  EXPECT_EQ(check.frames[kAlteredFrame].String("cause"), "mismatch");
  ASSERT_EQ(check.summaries.size(), 1u);
  // The one suspicious frame is the one with the zero register; the altered frame is a mismatch
  // and does not count here.
  EXPECT_EQ(check.summaries[0].Uint64("suspicious"), 1u);
  EXPECT_FALSE(check.summaries[0].Bool("passed"));
}

TEST(SinkMisr, FrameWithoutTheMetaFails) {
  FRAMESIG_REQUIRE_ELEMENTS("videotestsrc");
  TempDir dir;
  const std::string ref = dir.File("gst.misr");
  MetaProbe recordProbe;
  ASSERT_TRUE(RunMisr("mode=record reference=\"" + ref + "\"", &recordProbe).errors.empty());

  MetaProbe checkProbe;
  // Frames 0 to 9 carry a payload, 10 and 11 do not.
  checkProbe.bare = kFrames - 2;
  const PipelineRun check = RunMisr("reference=\"" + ref + "\"", &checkProbe);
  ASSERT_EQ(check.frames.size(), static_cast<size_t>(kFrames));
  for (int i = 0; i < kFrames; ++i) {
    const Message &frame = check.frames[i];
    if (i < checkProbe.bare) {
      EXPECT_EQ(frame.String("verdict"), "match") << i;
    } else {
      EXPECT_EQ(frame.String("verdict"), "unsupported") << i;
      EXPECT_EQ(frame.Int("status"), -1) << i;
      // The reason has to name the meta, which tells a user what the upstream element failed to
      // attach.
      EXPECT_NE(frame.String("reason").find("FramesigMisrMeta"), std::string::npos);
    }
  }
  ASSERT_EQ(check.summaries.size(), 1u);
  EXPECT_EQ(check.summaries[0].Uint64("failures"), 2u);
  // The two sets no frame compared are left in the reference.
  EXPECT_EQ(check.summaries[0].Uint64("not-reached"), 2u);
}

}  // namespace
}  // namespace framesig_test
