#include "framesig_sink.h"

#include <string>

#include "bus_messages.h"
#include "checker/kind.h"
#include "frame_layout.h"
#include "report/control_characters.h"
#include "sink_enums.h"
#include "sink_properties.h"
#include "sink_run.h"

GST_DEBUG_CATEGORY_STATIC(framesig_sink_debug);
#define GST_CAT_DEFAULT framesig_sink_debug

// The GObject glue below is C-style; what it calls lives in framesig_gst.
using namespace framesig::gst;

struct _FramesigSink {
  GstVideoSink parent;

  // Settings, read when the element starts; under the object lock.
  FramesigSinkMode mode;
  FramesigSinkKind kind;
  gchar *reference;
  gboolean search;
  gboolean skipDuplicates;
  gchar *skip;
  gboolean failOnError;
  guint logMask;

  // What the run has seen so far, for the read-only properties; under the
  // object lock.
  guint64 frames;
  guint64 failures;
  guint64 copies;
  gchar *lastSignature;

  // The stream from start to stop; streaming thread only.
  GstVideoInfo info;
  SinkRun *run;
  gboolean failed;  // an error was posted for a failed frame or a failed write
};

G_DEFINE_TYPE(FramesigSink, framesig_sink, GST_TYPE_VIDEO_SINK)
GST_ELEMENT_REGISTER_DEFINE(framesigsink, "framesigsink", GST_RANK_NONE, FRAMESIG_TYPE_SINK)

namespace {

CheckSettings TakeSettings(FramesigSink *self) {
  CheckSettings settings;
  GST_OBJECT_LOCK(self);
  settings.kind = self->kind == FRAMESIG_SINK_KIND_MISR  ? VIDEO_CRC_MODE_MISR
                  : self->kind == FRAMESIG_SINK_KIND_MD5 ? framesig::host::kMd5Kind
                                                         : VIDEO_CRC_MODE_CRC;
  settings.record = self->mode == FRAMESIG_SINK_MODE_RECORD;
  settings.reference = self->reference != nullptr ? self->reference : "";
  settings.search = self->search != FALSE;
  settings.skipDuplicates = self->skipDuplicates != FALSE;
  settings.skip = self->skip != nullptr ? self->skip : "";
  settings.logMask = self->logMask;
  GST_OBJECT_UNLOCK(self);
  return settings;
}

void PostOpenError(FramesigSink *self, OpenProblem problem, const std::string &error) {
  const std::string shown = framesig::host::EscapeControls(error);
  switch (problem) {
    case OpenProblem::kSettings:
      GST_ELEMENT_ERROR(self, RESOURCE, SETTINGS, ("%s", shown.c_str()), (nullptr));
      break;
    case OpenProblem::kRead:
      GST_ELEMENT_ERROR(self, RESOURCE, OPEN_READ, ("%s", shown.c_str()), (nullptr));
      break;
    case OpenProblem::kBusy:
      GST_ELEMENT_ERROR(self, RESOURCE, BUSY, ("%s", shown.c_str()), (nullptr));
      break;
    case OpenProblem::kWrite:
    case OpenProblem::kNone:
      GST_ELEMENT_ERROR(self, RESOURCE, OPEN_WRITE, ("%s", shown.c_str()), (nullptr));
      break;
  }
}

// The run opens before the base sink starts, so that a bad setting is
// reported once, by the element, and not again by the base sink for a
// start that failed.
bool OpenRun(FramesigSink *self) {
  const CheckSettings settings = TakeSettings(self);
  SinkRun *run = new SinkRun;
  std::string error;
  const OpenProblem problem = run->Open(settings, &error);
  if (problem != OpenProblem::kNone) {
    delete run;
    PostOpenError(self, problem, error);
    return false;
  }
  delete self->run;
  self->run = run;
  self->failed = FALSE;
  GST_OBJECT_LOCK(self);
  self->frames = 0;
  self->failures = 0;
  self->copies = 0;
  g_clear_pointer(&self->lastSignature, g_free);
  GST_OBJECT_UNLOCK(self);
  return true;
}

GstStateChangeReturn framesig_sink_change_state(GstElement *element, GstStateChange transition) {
  FramesigSink *self = FRAMESIG_SINK(element);
  if (transition == GST_STATE_CHANGE_NULL_TO_READY && !OpenRun(self)) {
    return GST_STATE_CHANGE_FAILURE;
  }
  const GstStateChangeReturn result =
      GST_ELEMENT_CLASS(framesig_sink_parent_class)->change_state(element, transition);
  if (transition == GST_STATE_CHANGE_NULL_TO_READY && result == GST_STATE_CHANGE_FAILURE) {
    delete self->run;
    self->run = nullptr;
  }
  return result;
}

gboolean framesig_sink_start(GstBaseSink *sink) {
  return FRAMESIG_SINK(sink)->run != nullptr ? TRUE : FALSE;
}

gboolean framesig_sink_stop(GstBaseSink *sink) {
  FramesigSink *self = FRAMESIG_SINK(sink);
  // Stopped before the end of its stream, a recording leaves the reference as
  // it was; unless an error said so already, a warning does.
  const std::string outcome = self->run != nullptr && !self->run->ended() && !self->failed
                                  ? framesig::host::EscapeControls(self->run->RecordingOutcome())
                                  : std::string();
  if (!outcome.empty()) {
    GST_ELEMENT_WARNING(self, RESOURCE, WRITE,
                        ("the stream stopped before its end%s", outcome.c_str()), (nullptr));
  }
  delete self->run;
  self->run = nullptr;
  return TRUE;
}

gboolean framesig_sink_set_info(GstVideoSink *sink, GstCaps *, const GstVideoInfo *info) {
  FRAMESIG_SINK(sink)->info = *info;
  return TRUE;
}

gboolean framesig_sink_propose_allocation(GstBaseSink *, GstQuery *query) {
  // Upstream may hand over padded and cropped buffers as they are.
  gst_query_add_allocation_meta(query, GST_VIDEO_META_API_TYPE, nullptr);
  gst_query_add_allocation_meta(query, GST_VIDEO_CROP_META_API_TYPE, nullptr);
  return TRUE;
}

void PublishFrame(FramesigSink *self, const FrameOutcome &outcome) {
  const framesig::gst::RunCounts &counts = self->run->counts();
  GST_OBJECT_LOCK(self);
  self->frames = counts.frames;
  self->failures = self->run->faulty();
  self->copies = counts.copies;
  g_free(self->lastSignature);
  self->lastSignature = g_strdup(outcome.signature.c_str());
  GST_OBJECT_UNLOCK(self);
}

gboolean FailOnError(FramesigSink *self) {
  GST_OBJECT_LOCK(self);
  const gboolean fail = self->failOnError;
  GST_OBJECT_UNLOCK(self);
  return fail;
}

void PostFrames(FramesigSink *self, const std::vector<framesig::gst::HeldFrame> &frames) {
  for (const framesig::gst::HeldFrame &frame : frames) {
    gst_element_post_message(
        GST_ELEMENT(self),
        gst_message_new_element(GST_OBJECT(self), framesig::gst::FrameStructure(frame)));
  }
}

GstFlowReturn framesig_sink_show_frame(GstVideoSink *sink, GstBuffer *buffer) {
  FramesigSink *self = FRAMESIG_SINK(sink);
  if (self->run->ended()) {
    // After the end of the stream (a seek back, say) the reference is closed:
    // these frames would be counted against nothing.
    GST_ELEMENT_ERROR(self, STREAM, FAILED,
                      ("frames after the end of the stream: set the element to READY to "
                       "check again"),
                      (nullptr));
    return GST_FLOW_ERROR;
  }
  const uint64_t frame = self->run->counts().frames;
  FrameOutcome outcome;
  std::vector<framesig::gst::HeldFrame> ready;
  std::string error;
  if (!self->run->Process(buffer, self->info, &outcome, &ready, &error)) {
    self->run->Abandon(&ready);
    PostFrames(self, ready);
    self->failed = TRUE;
    GST_ELEMENT_ERROR(self, RESOURCE, WRITE, ("%s", framesig::host::EscapeControls(error).c_str()),
                      ("frame %" G_GUINT64_FORMAT, static_cast<guint64>(frame)));
    return GST_FLOW_ERROR;
  }
  PublishFrame(self, outcome);
  if (outcome.Failed() && FailOnError(self)) {
    // The frames held for their causes go out before the error stops the
    // pipeline, and the error tells what their causes say so far.
    self->run->Abandon(&ready);
    PostFrames(self, ready);
    PublishFrame(self, outcome);
    self->failed = TRUE;
    const std::string headline = self->run->Judge(0).headline;
    GST_ELEMENT_ERROR(
        self, STREAM, FAILED,
        ("stopped at frame %" G_GUINT64_FORMAT ": %s%s", static_cast<guint64>(frame),
         framesig::host::EscapeControls(headline).c_str(),
         framesig::host::EscapeControls(self->run->RecordingOutcome()).c_str()),
        ("library status of frame %" G_GUINT64_FORMAT ": %s%s%s", static_cast<guint64>(frame),
         framesig::host::VerdictName(outcome.verdict), outcome.reason.empty() ? "" : "; ",
         framesig::host::EscapeControls(outcome.reason).c_str()));
    return GST_FLOW_ERROR;
  }
  PostFrames(self, ready);
  return GST_FLOW_OK;
}

void PostSummary(FramesigSink *self) {
  std::vector<framesig::gst::HeldFrame> ready;
  const StreamEnd end = self->run->End(&ready);
  PostFrames(self, ready);
  GST_OBJECT_LOCK(self);
  self->failures = end.outcome.failed;
  GST_OBJECT_UNLOCK(self);
  gst_element_post_message(
      GST_ELEMENT(self),
      gst_message_new_element(GST_OBJECT(self), framesig::gst::SummaryStructure(end)));
  if (!end.renameError.empty()) {
    self->failed = TRUE;
    GST_ELEMENT_ERROR(self, RESOURCE, WRITE,
                      ("%s", framesig::host::EscapeControls(end.renameError).c_str()), (nullptr));
    return;
  }
  if (end.Passed() || self->failed) {
    return;
  }
  // The headline goes where gst-launch-1.0 shows it: a failed run is never
  // silent, and with fail-on-error it is the pipeline's error.
  const std::string result = framesig::host::EscapeControls(end.Result()) +
                             framesig::host::EscapeControls(end.recordingOutcome);
  if (FailOnError(self)) {
    self->failed = TRUE;
    GST_ELEMENT_ERROR(self, STREAM, FAILED, ("%s", result.c_str()), (nullptr));
  } else {
    GST_ELEMENT_WARNING(self, STREAM, FAILED, ("%s", result.c_str()), (nullptr));
  }
}

gboolean framesig_sink_event(GstBaseSink *sink, GstEvent *event) {
  FramesigSink *self = FRAMESIG_SINK(sink);
  // The summary goes out before the end-of-stream message that the parent
  // posts, so an application that stops at EOS has it.
  if (GST_EVENT_TYPE(event) == GST_EVENT_EOS && self->run != nullptr && !self->run->ended()) {
    PostSummary(self);
  }
  return GST_BASE_SINK_CLASS(framesig_sink_parent_class)->event(sink, event);
}

void ReplaceString(gchar **field, const GValue *value) {
  g_free(*field);
  *field = g_value_dup_string(value);
}

void framesig_sink_set_property(GObject *object, guint id, const GValue *value, GParamSpec *pspec) {
  FramesigSink *self = FRAMESIG_SINK(object);
  if (id == kPropertySync) {
    gst_base_sink_set_sync(GST_BASE_SINK(self), g_value_get_boolean(value));
    return;
  }
  GST_OBJECT_LOCK(self);
  switch (id) {
    case kPropertyMode:
      self->mode = static_cast<FramesigSinkMode>(g_value_get_enum(value));
      break;
    case kPropertyKind:
      self->kind = static_cast<FramesigSinkKind>(g_value_get_enum(value));
      break;
    case kPropertyReference:
      ReplaceString(&self->reference, value);
      break;
    case kPropertySearch:
      self->search = g_value_get_boolean(value);
      break;
    case kPropertySkipDuplicates:
      self->skipDuplicates = g_value_get_boolean(value);
      break;
    case kPropertySkip:
      ReplaceString(&self->skip, value);
      break;
    case kPropertyFailOnError:
      self->failOnError = g_value_get_boolean(value);
      break;
    case kPropertyLogMask:
      self->logMask = g_value_get_uint(value);
      break;
    default:
      G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
      break;
  }
  GST_OBJECT_UNLOCK(self);
}

void framesig_sink_get_property(GObject *object, guint id, GValue *value, GParamSpec *pspec) {
  FramesigSink *self = FRAMESIG_SINK(object);
  if (id == kPropertySync) {
    g_value_set_boolean(value, gst_base_sink_get_sync(GST_BASE_SINK(self)));
    return;
  }
  GST_OBJECT_LOCK(self);
  switch (id) {
    case kPropertyMode:
      g_value_set_enum(value, self->mode);
      break;
    case kPropertyKind:
      g_value_set_enum(value, self->kind);
      break;
    case kPropertyReference:
      g_value_set_string(value, self->reference);
      break;
    case kPropertySearch:
      g_value_set_boolean(value, self->search);
      break;
    case kPropertySkipDuplicates:
      g_value_set_boolean(value, self->skipDuplicates);
      break;
    case kPropertySkip:
      g_value_set_string(value, self->skip);
      break;
    case kPropertyFailOnError:
      g_value_set_boolean(value, self->failOnError);
      break;
    case kPropertyLogMask:
      g_value_set_uint(value, self->logMask);
      break;
    case kPropertyFrames:
      g_value_set_uint64(value, self->frames);
      break;
    case kPropertyFailures:
      g_value_set_uint64(value, self->failures);
      break;
    case kPropertyCopies:
      g_value_set_uint64(value, self->copies);
      break;
    case kPropertyLastSignature:
      g_value_set_string(value, self->lastSignature);
      break;
    default:
      G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
      break;
  }
  GST_OBJECT_UNLOCK(self);
}

void framesig_sink_finalize(GObject *object) {
  FramesigSink *self = FRAMESIG_SINK(object);
  delete self->run;
  g_free(self->reference);
  g_free(self->skip);
  g_free(self->lastSignature);
  G_OBJECT_CLASS(framesig_sink_parent_class)->finalize(object);
}

}  // namespace

static void framesig_sink_class_init(FramesigSinkClass *klass) {
  GObjectClass *object_class = G_OBJECT_CLASS(klass);
  GstElementClass *element_class = GST_ELEMENT_CLASS(klass);
  GstBaseSinkClass *base_sink_class = GST_BASE_SINK_CLASS(klass);
  GstVideoSinkClass *video_sink_class = GST_VIDEO_SINK_CLASS(klass);

  object_class->set_property = framesig_sink_set_property;
  object_class->get_property = framesig_sink_get_property;
  object_class->finalize = framesig_sink_finalize;
  framesig::gst::InstallSinkProperties(object_class);

  GstCaps *caps = gst_caps_from_string(framesig::gst::SupportedCaps().c_str());
  gst_element_class_add_pad_template(
      element_class, gst_pad_template_new("sink", GST_PAD_SINK, GST_PAD_ALWAYS, caps));
  gst_caps_unref(caps);
  gst_element_class_set_static_metadata(
      element_class, "framesig frame checker", "Sink/Video",
      "Records or checks a signature of every decoded frame with libframesig", "framesig");

  element_class->change_state = framesig_sink_change_state;
  base_sink_class->start = framesig_sink_start;
  base_sink_class->stop = framesig_sink_stop;
  base_sink_class->propose_allocation = framesig_sink_propose_allocation;
  base_sink_class->event = framesig_sink_event;
  // Every frame is signed once, when it is rendered: the video sink would
  // show the preroll frame and then render it again.
  base_sink_class->preroll = nullptr;
  video_sink_class->set_info = framesig_sink_set_info;
  video_sink_class->show_frame = framesig_sink_show_frame;

  gst_type_mark_as_plugin_api(framesig_sink_mode_get_type(), static_cast<GstPluginAPIFlags>(0));
  gst_type_mark_as_plugin_api(framesig_sink_kind_get_type(), static_cast<GstPluginAPIFlags>(0));
  GST_DEBUG_CATEGORY_INIT(framesig_sink_debug, "framesigsink", 0, "framesig frame checker");
}

static void framesig_sink_init(FramesigSink *self) {
  self->mode = kDefaultMode;
  self->kind = kDefaultKind;
  self->logMask = kDefaultLogMask;
  gst_video_info_init(&self->info);
  GstBaseSink *base = GST_BASE_SINK(self);
  gst_base_sink_set_sync(base, kDefaultSync);
  // A frame that is late is still checked, and lateness is never reported
  // upstream, where a decoder would answer it by skipping frames.
  gst_base_sink_set_max_lateness(base, -1);
  gst_base_sink_set_qos_enabled(base, FALSE);
  // A decoder's pool may hold few buffers: none is kept back as the last
  // sample.
  gst_base_sink_set_last_sample_enabled(base, FALSE);
}
