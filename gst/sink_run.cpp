/*
 * Takes each buffer of a stream to a checked frame: it maps the picture, works out planes and
 * crop, copies them tight if needed, and hands the bytes, or the MISR payload, to StreamCheck. The
 * outcome is then counted and passed to the diagnosis, which holds frames back until their cause
 * is known. Open comes first, then Process per buffer, then End or Abandon. The frame count
 * doubles as the number of the next frame.
 */
#include "sink_run.h"
#include "checker/kind.h"

#include "frame_layout.h"
#include "misr_meta.h"

namespace framesig::gst {

namespace {

// The bytes of the mapping that holds a plane, from the plane's first byte
// on. With a GstVideoMeta each plane has a mapping of its own; without one
// every plane lies in the buffer's single mapping.
size_t AvailableBytes(const GstVideoFrame &frame, guint plane) {
  const GstMapInfo &map = frame.meta != nullptr ? frame.map[plane] : frame.map[0];
  const uint8_t *start = static_cast<const uint8_t *>(map.data);
  const uint8_t *data = static_cast<const uint8_t *>(frame.data[plane]);
  // A plane outside the mapping has no readable bytes. In a 3110400-byte mapping with chroma at
  // offset 2073600, luma gets 3110400 bytes and chroma 1036800.
  if (start == nullptr || data < start || data > start + map.size) {
    return 0;
  }
  return static_cast<size_t>(start + map.size - data);
}

PlaneView View(const GstVideoFrame &frame, guint plane) {
  PlaneView view;
  // A format with one plane still gets a chroma view, left at its defaults.
  if (plane >= GST_VIDEO_FRAME_N_PLANES(&frame)) {
    return view;
  }
  const gint stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, plane);
  if (stride <= 0) {
    return view;  // bottom-up rows are not a layout the library reads
  }
  view.data = static_cast<const uint8_t *>(GST_VIDEO_FRAME_PLANE_DATA(&frame, plane));
  view.stride = static_cast<size_t>(stride);
  view.available = AvailableBytes(frame, plane);
  return view;
}

// The whole picture is the crop unless the buffer carries a crop meta. The values are taken as
// they are, so PlanLayout receives them unchecked.
Crop FrameCrop(GstBuffer *buffer, uint32_t width, uint32_t height) {
  Crop crop = {0, 0, width, height};
  const GstVideoCropMeta *meta = gst_buffer_get_video_crop_meta(buffer);
  if (meta != nullptr) {
    crop = {meta->x, meta->y, meta->width, meta->height};
  }
  return crop;
}

}  // namespace

OpenProblem SinkRun::Open(const CheckSettings &settings, std::string *error) {
  settings_ = settings;
  const OpenProblem problem = check_.Open(settings, error);
  if (problem != OpenProblem::kNone) {
    return problem;
  }
  // The diagnosis opens after the checker, and its failure is reported as a read problem.
  return diagnosis_.Open(settings, error) ? OpenProblem::kNone : OpenProblem::kRead;
}

bool SinkRun::Process(GstBuffer *buffer, const GstVideoInfo &info, FrameOutcome *outcome,
                      std::vector<HeldFrame> *ready, std::string *error) {
  // Read before Add raises the count, so the first buffer is frame 0, as the skip property numbers
  // them. Skipped and refused frames are counted too and keep later numbers in step.
  const uint64_t frame = counts_.frames;
  bool ok = true;
  if (check_.Skips(frame)) {
    *outcome = check_.Skip();
  } else {
    *outcome = Sign(buffer, info, error, &ok);
  }
  // A refused frame leaves ok true and goes on to the diagnosis; false ends the call before the
  // frame is counted or held.
  if (!ok) {
    return false;
  }
  counts_.Add(*outcome);
  diagnosis_.Frame(HeldFrame{frame, GST_BUFFER_PTS(buffer), *outcome}, ready);
  return true;
}

void SinkRun::Abandon(std::vector<HeldFrame> *ready) {
  diagnosis_.Finish(false, ready);
}

FrameOutcome SinkRun::Sign(GstBuffer *buffer, const GstVideoInfo &info, std::string *error,
                           bool *ok) {
  if (settings_.kind == VIDEO_CRC_MODE_MISR) {
    return SignMisr(buffer, error, ok);
  }
  GstVideoFrame frame;
  if (!gst_video_frame_map(&frame, const_cast<GstVideoInfo *>(&info), buffer, GST_MAP_READ)) {
    return StreamCheck::Refused("the buffer cannot be mapped as a video frame");
  }
  // The plane pointers are valid only while the frame is mapped, so all signing happens before the
  // unmap. The const_cast above serves a GStreamer signature that takes a non-const info.
  FrameOutcome outcome = SignFrame(frame, buffer, error, ok);
  gst_video_frame_unmap(&frame);
  return outcome;
}

FrameOutcome SinkRun::SignMisr(GstBuffer *buffer, std::string *error, bool *ok) {
  // The payload belongs to the buffer's meta and is not unreferenced here; its bytes are used only
  // within this call.
  GBytes *payload = FindMisrPayload(buffer);
  if (payload == nullptr) {
    return StreamCheck::Refused(std::string("the buffer carries no ") + kMisrMetaName);
  }
  gsize size = 0;
  const void *block = g_bytes_get_data(payload, &size);
  FrameOutcome outcome;
  *ok = check_.CheckMisr(static_cast<const uint8_t *>(block), size, &outcome, error);
  return outcome;
}

FrameOutcome SinkRun::SignFrame(const GstVideoFrame &frame, GstBuffer *buffer, std::string *error,
                                bool *ok) {
  const host::FrameFormat *format = FindFormat(GST_VIDEO_FRAME_FORMAT(&frame));
  if (format == nullptr) {
    return StreamCheck::Refused("the element does not sign this format");
  }
  const uint32_t width = GST_VIDEO_FRAME_WIDTH(&frame);
  const uint32_t height = GST_VIDEO_FRAME_HEIGHT(&frame);
  const PlaneView luma = View(frame, 0);
  const PlaneView chroma = View(frame, 1);
  const Crop crop = FrameCrop(buffer, width, height);
  const FrameLayout layout = PlanLayout(*format, width, height, crop, luma, chroma);
  if (!layout.valid) {
    return StreamCheck::Refused(layout.problem);
  }
  // The sidecar describes the packed picture, so the decoder's strides and padding do not enter it
  // and may vary between frames without counting as a layout change.
  host::LayoutRequest picture = host::PackedLayout(*format, width, height);
  picture.cropX = crop.x;
  picture.cropY = crop.y;
  picture.cropWidth = crop.width;
  picture.cropHeight = crop.height;
  NoteLayout(picture);
  const uint8_t *bytes = layout.frame;
  if (layout.needsCopy) {
    bytes = tight_.Copy(luma, chroma, format->twoPlanes, layout.info.width, height);
    ++counts_.copies;
  }
  FrameOutcome outcome;
  if (settings_.kind == host::kMd5Kind) {
    *ok = check_.CheckMd5(bytes, layout.info, *format, &outcome, error);
    return outcome;
  }
  *ok = check_.CheckCrc(bytes, layout.info, layout.semiPlanar, &outcome, error);
  return outcome;
}

// The flag stays set once raised: 1920x1080, then 1280x720, then 1920x1080 again still counts as
// differing, because one sidecar cannot describe all three.
void SinkRun::NoteLayout(const host::LayoutRequest &picture) {
  if (!picture_) {
    picture_ = picture;
    return;
  }
  const host::LayoutRequest &first = *picture_;
  picturesDiffer_ = picturesDiffer_ || first.format != picture.format ||
                    first.width != picture.width || first.height != picture.height ||
                    first.cropX != picture.cropX || first.cropY != picture.cropY ||
                    first.cropWidth != picture.cropWidth || first.cropHeight != picture.cropHeight;
}

// A recording of pictures of one layout gets the sidecar the command
// writes, so that a check of the same pictures needs no layout options; the
// frames are signed as packed pictures, whose layout it gives. A MISR
// recording, or one whose pictures changed, gets none.
std::optional<host::ReferenceSidecar> SinkRun::Sidecar() const {
  if (settings_.kind == VIDEO_CRC_MODE_MISR || !picture_ || picturesDiffer_) {
    return std::nullopt;
  }
  host::ReferenceSidecar sidecar;
  sidecar.kind = settings_.kind;
  sidecar.layout = *picture_;
  sidecar.frames = check_.recordedFrames();
  sidecar.version = FRAMESIG_VERSION;
  sidecar.recorded = host::UtcTimestamp();
  return sidecar;
}

// A check needs at least a comparison to pass, which a recording cannot offer, so needsComparison
// is the opposite of record.
host::Outcome SinkRun::Judge(uint64_t notReached) const {
  host::RunFacts facts;
  facts.recording = settings_.record;
  facts.reference = settings_.reference;
  facts.needsComparison = !settings_.record;
  facts.notReached = notReached;
  return diagnosis_.outcome().Judge(facts, diagnosis_.End());
}

StreamEnd SinkRun::End(std::vector<HeldFrame> *ready) {
  // Held frames must be released first, because Judge reads the outcome that the diagnosis builds
  // from them.
  diagnosis_.Finish(true, ready);
  StreamEnd end;
  end.misr = settings_.kind == VIDEO_CRC_MODE_MISR;
  // The count comes from the open checker, so it is taken before Commit or Close destroys it. When
  // it is unknown, as in a search, Judge gets 0.
  end.unreachedKnown = check_.Unreached(&end.unreached);
  end.counts = counts_;
  end.diagnosis = diagnosis_.End();
  end.outcome = Judge(end.unreachedKnown ? end.unreached : 0);
  if (end.Passed()) {
    const std::optional<host::ReferenceSidecar> sidecar = Sidecar();
    check_.Commit(&end.renameError, sidecar ? &*sidecar : nullptr);
  } else {
    // Close releases the target that the text comes from, so the text is fetched first.
    end.recordingOutcome = check_.RecordingOutcome();
    check_.Close();
  }
  ended_ = true;
  return end;
}

}  // namespace framesig::gst
