// Padded buffers as hardware decoders hand them out, pushed from appsrc with
// a GstVideoMeta (strides, plane offsets) and a GstVideoCropMeta: each frame
// gets the verdict and signature that the framesig command gives for the same
// picture in a packed file, and a copy is made only when the chroma plane is
// not a whole number of strides after the luma plane.
#include <string.h>

#include <fstream>

#include <gst/video/video.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "crc_oracle.h"
#include "sink_fixtures.h"

namespace framesig_test {
namespace {

constexpr int kFrames = 4;
// PaddedBuffer XORs this with the frame index, giving 0xA5, 0xA4, 0xA7 and 0xA6. Padding that
// leaked into a signature would make it differ from the command's, whose file has no padding.
constexpr uint8_t kPadding = 0xA5;

struct CropBox {
  uint32_t x, y, width, height;
};

// Width, height and the crop box are in pixels, strides and chromaShift in bytes. A 10-bit case
// therefore needs a stride of at least twice its width: P010Padded has 1280 pixels, 2560 bytes a
// row and a stride of 4096.
struct LayoutCase {
  const char *name;
  GstVideoFormat format;
  uint32_t width;
  uint32_t height;
  uint32_t lumaStride;
  uint32_t chromaStride;  // of each chroma plane
  uint32_t chromaRows;    // the first chroma plane starts this many luma strides in
  uint32_t chromaShift;   // ... plus this many bytes
  bool crop;              // a GstVideoCropMeta with `box`
  CropBox box;
  uint64_t copies;      // frames the element copies
  bool elementRefuses;  // refused before the library: no command verdict to compare
  size_t shortBy;       // the buffer ends this many bytes early
};

void PrintTo(const LayoutCase &c, std::ostream *out) {
  *out << c.name;
}

// One plane of the packed picture and where it lies in the padded buffer.
struct Plane {
  // Picture bytes in a row, without padding. The stride is the distance between row starts, so a
  // 1920-byte row with stride 2048 is followed by 128 bytes of padding.
  size_t rowBytes;
  size_t rows;
  size_t stride;
  size_t offset;
};

// Any other format is laid out as three planes, so a new two-plane format has to be added here.
bool TwoPlanes(GstVideoFormat format) {
  return format == GST_VIDEO_FORMAT_NV12 || format == GST_VIDEO_FORMAT_P010_10LE;
}

// 10-bit samples occupy 16-bit words.
size_t BytesPerSample(GstVideoFormat format) {
  return format == GST_VIDEO_FORMAT_P010_10LE || format == GST_VIDEO_FORMAT_I420_10LE ? 2 : 1;
}

// The plane order is the order in the packed file and in the video meta. Nv12Stride2048Chroma1088
// gives luma {1920, 1080, 2048, 0} and chroma {1920, 540, 2048, 2228224}, the last being 2048 *
// 1088.
std::vector<Plane> Planes(const LayoutCase &c) {
  const size_t bps = BytesPerSample(c.format);
  // Rounded up so that an odd last row keeps its chroma: 241 luma rows have 121 chroma rows.
  const size_t chromaRows = (c.height + 1) / 2;
  const size_t chromaOffset = size_t{c.lumaStride} * c.chromaRows + c.chromaShift;
  std::vector<Plane> planes = {{c.width * bps, c.height, c.lumaStride, 0}};
  if (TwoPlanes(c.format)) {
    // Each pair of pixels has two interleaved chroma samples, so an odd width of 321 makes rows of
    // 322 bytes, one longer than the luma rows.
    planes.push_back({((c.width + 1) / 2) * 2 * bps, chromaRows, c.chromaStride, chromaOffset});
  } else {
    const size_t chromaRow = ((c.width + 1) / 2) * bps;
    planes.push_back({chromaRow, chromaRows, c.chromaStride, chromaOffset});
    // The third plane starts right after the second one's last stride. In I420Padded that is
    // 2228224 + 1024 * 540 = 2781184.
    planes.push_back(
        {chromaRow, chromaRows, c.chromaStride, chromaOffset + c.chromaStride * chromaRows});
  }
  return planes;
}

// Frame `index` packed, as the command reads it.
std::vector<uint8_t> PackedPicture(const std::vector<Plane> &planes, int index) {
  size_t size = 0;
  for (const Plane &plane : planes) {
    size += plane.rowBytes * plane.rows;
  }
  std::vector<uint8_t> bytes(size);
  // The last argument changes with the index, so that frames get different contents and a swapped
  // frame can be noticed.
  FillPattern(bytes.data(), bytes.size(), static_cast<uint32_t>(index) + 1);
  return bytes;
}

// Copies the packed rows to their padded places and describes the layout in metas. The caller owns
// the returned buffer and must unref it.
GstBuffer *PaddedBuffer(const LayoutCase &c, const std::vector<Plane> &planes,
                        const std::vector<uint8_t> &packed, int index) {
  const Plane &last = planes.back();
  // The last row counts with its full stride before shortBy is taken off. For
  // I420BufferEndsInTheLumaPlane, 460800 - 307201 leaves 153599 bytes, one short of 240 luma rows.
  const size_t size = last.offset + last.stride * last.rows - c.shortBy;
  GstBuffer *buffer = gst_buffer_new_allocate(nullptr, size, nullptr);
  GstMapInfo map;
  gst_buffer_map(buffer, &map, GST_MAP_WRITE);
  memset(map.data, kPadding ^ index, size);
  const uint8_t *from = packed.data();
  gsize offsets[GST_VIDEO_MAX_PLANES] = {};
  gint strides[GST_VIDEO_MAX_PLANES] = {};
  for (size_t p = 0; p < planes.size(); ++p) {
    for (size_t row = 0; row < planes[p].rows; ++row) {
      const size_t at = planes[p].offset + row * planes[p].stride;
      // A row that would run past a shortened buffer is left out whole, which keeps the memcpy
      // inside the mapping. The source pointer still advances, so it stays in step with the rows.
      if (at + planes[p].rowBytes <= size) {
        memcpy(map.data + at, from, planes[p].rowBytes);
      }
      from += planes[p].rowBytes;
    }
    offsets[p] = planes[p].offset;
    strides[p] = static_cast<gint>(planes[p].stride);
  }
  gst_buffer_unmap(buffer, &map);
  // The meta gives the full layout even when the buffer was shortened; that contradiction is what
  // the short-buffer cases present to the element.
  gst_buffer_add_video_meta_full(buffer, GST_VIDEO_FRAME_FLAG_NONE, c.format, c.width, c.height,
                                 static_cast<guint>(planes.size()), offsets, strides);
  if (c.crop) {
    GstVideoCropMeta *crop = gst_buffer_add_video_crop_meta(buffer);
    crop->x = c.box.x;
    crop->y = c.box.y;
    crop->width = c.box.width;
    crop->height = c.box.height;
  }
  // appsrc runs with format=time, so buffers carry timestamps. Multiplying before dividing keeps
  // the rounding from adding up: frame 1 is at 33333333 ns and frame 3 at exactly 100000000 ns.
  GST_BUFFER_PTS(buffer) = index * GST_SECOND / 30;
  return buffer;
}

// 10-bit formats get the 8-bit name of the same plane arrangement. The test makes up for it by
// doubling widths, so the command sees the same bytes as an 8-bit picture twice as wide.
std::string CommandFormat(GstVideoFormat format) {
  return TwoPlanes(format) ? "nv12" : "i420";
}

class SinkLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(SinkLayout, SignsPaddedBuffersAsTheCommandSignsThePackedPicture) {
  FRAMESIG_REQUIRE_ELEMENTS("appsrc");
  const LayoutCase &c = GetParam();
  const std::vector<Plane> planes = Planes(c);
  TempDir dir;
  const std::string raw = dir.File("packed.yuv");
  std::vector<std::vector<uint8_t>> pictures;
  {
    // The inner block closes the file, and so flushes it, before the command reads it.
    std::ofstream out(raw, std::ios::binary);
    for (int i = 0; i < kFrames; ++i) {
      pictures.push_back(PackedPicture(planes, i));
      out.write(reinterpret_cast<const char *>(pictures.back().data()),
                static_cast<std::streamsize>(pictures.back().size()));
    }
  }

  const std::string ref = dir.File("gst.yuvs");
  const std::string caps = std::string("video/x-raw,format=") +
                           gst_video_format_to_string(c.format) +
                           ",width=" + std::to_string(c.width) +
                           ",height=" + std::to_string(c.height) + ",framerate=30/1";
  // Filled in by RunInProcess so that the sink's properties can be read after the run.
  // ReadSinkResults then releases the pipeline, which must not be used again.
  GstElement *pipeline = nullptr;
  const PipelineRun run = RunInProcess(
      "appsrc name=src format=time caps=\"" + caps + "\" ! " +
          Sink("mode=record reference=\"" + ref + "\""),
      nullptr,
      [&](GstElement *p) {
        GstElement *src = gst_bin_get_by_name(GST_BIN(p), "src");
        for (int i = 0; i < kFrames; ++i) {
          GstBuffer *buffer = PaddedBuffer(c, planes, pictures[i], i);
          GstFlowReturn flow = GST_FLOW_OK;
          // The push-buffer signal takes its own reference, unlike gst_app_src_push_buffer, so the
          // buffer is still ours to unref.
          g_signal_emit_by_name(src, "push-buffer", buffer, &flow);
          gst_buffer_unref(buffer);
        }
        GstFlowReturn flow = GST_FLOW_OK;
        // RunInProcess waits for EOS or an error; without this signal a run with no error would
        // not end.
        g_signal_emit_by_name(src, "end-of-stream", &flow);
        gst_object_unref(src);
      },
      &pipeline);
  // Read ahead of the assertions, because a failing ASSERT returns from the test and would leave
  // the pipeline unreleased.
  const SinkResults results = ReadSinkResults(pipeline);
  ASSERT_TRUE(run.errors.empty()) << run.errors[0];
  ASSERT_EQ(run.frames.size(), static_cast<size_t>(kFrames));
  EXPECT_EQ(results.copies, c.copies);

  // A refused frame still posts its message, with status -1 and a reason, and does not stop the
  // pipeline: the frame count above holds for these cases too.
  if (c.elementRefuses) {
    for (const Message &frame : run.frames) {
      EXPECT_EQ(frame.String("verdict"), "unsupported");
      EXPECT_EQ(frame.Int("status"), -1);
      EXPECT_FALSE(frame.String("reason").empty());
    }
    return;
  }
  const size_t bps = BytesPerSample(c.format);
  // Widths are passed in bytes and heights in rows: I420p10Padded becomes 2560x720 in i420.
  std::vector<std::string> args = {"record",
                                   "-o",
                                   dir.File("command.yuvs"),
                                   "--json",
                                   dir.File("command.json"),
                                   "--size",
                                   std::to_string(c.width * bps) + "x" + std::to_string(c.height),
                                   "--format",
                                   CommandFormat(c.format)};
  // Horizontal crop values are scaled to bytes like the width, vertical ones are not: P010Padded's
  // box becomes 0,0,2560,720.
  if (c.crop) {
    args.push_back("--crop");
    args.push_back(std::to_string(c.box.x * bps) + "," + std::to_string(c.box.y) + "," +
                   std::to_string(c.box.width * bps) + "," + std::to_string(c.box.height));
  }
  args.push_back(raw);
  const RunResult command = RunFramesig(args);
  // Only a command error stops the test here. Any other status goes on to the comparison of single
  // frames.
  ASSERT_NE(command.status, kExitError) << command.err;
  const nlohmann::json report = nlohmann::json::parse(ReadFile(dir.File("command.json")));
  ASSERT_EQ(report["frames"].size(), static_cast<size_t>(kFrames));
  for (int i = 0; i < kFrames; ++i) {
    const nlohmann::json &expected = report["frames"][i];
    EXPECT_EQ(run.frames[i].String("verdict"), expected["verdict"].get<std::string>()) << i;
    // A frame without a signature is null in the command's report and an empty string in the
    // element's message.
    EXPECT_EQ(run.frames[i].String("signature"),
              expected["crc"].is_null() ? "" : expected["crc"].get<std::string>())
        << i;
  }
  EXPECT_EQ(Lines(ref), Lines(dir.File("command.yuvs")));
  // The element's sidecar gives a check of the packed pictures their layout.
  const RunResult checked = RunFramesig({"check", "--quiet", "--ref", ref, raw});
  EXPECT_EQ(checked.status, kExitPassed) << checked.out << checked.err;
}

// A filler for cases with crop false, where neither the buffer nor the command's arguments use the
// box.
constexpr CropBox kNoCrop = {0, 0, 0, 0};

// Cases come in near pairs that isolate one property. Nv12ChromaNotOnARow differs from the first
// case only by a 64-byte shift, so its chroma offset is no multiple of 2048 and all four frames
// are expected to be copied. Nv12ChromaStrideDiffers gets there with a chroma stride of 2112.
// I420PackedRowsPaddedPlanes keeps the 8 spare rows of I420Padded but has no row padding, and
// expects no copy. Among the refusals, one box starts at 16,8, one is 321 pixels wide, and one has
// 482 rows in a picture of 480.
INSTANTIATE_TEST_SUITE_P(
    , SinkLayout,
    ::testing::Values(
        // A 1080p decoder's NV12: stride 2048, chroma after 1088 rows.
        LayoutCase{"Nv12Stride2048Chroma1088",
                   GST_VIDEO_FORMAT_NV12,
                   1920,
                   1080,
                   2048,
                   2048,
                   1088,
                   0,
                   true,
                   {0, 0, 1920, 1080},
                   0,
                   false,
                   0},
        LayoutCase{"Nv12ChromaNotOnARow",
                   GST_VIDEO_FORMAT_NV12,
                   1920,
                   1080,
                   2048,
                   2048,
                   1088,
                   64,
                   true,
                   {0, 0, 1920, 1080},
                   kFrames,
                   false,
                   0},
        LayoutCase{"Nv12ChromaStrideDiffers", GST_VIDEO_FORMAT_NV12, 1920, 1080, 2048, 2112, 1088,
                   0, false, kNoCrop, kFrames, false, 0},
        LayoutCase{"Nv12CropWindow",
                   GST_VIDEO_FORMAT_NV12,
                   1920,
                   1080,
                   2048,
                   2048,
                   1088,
                   0,
                   true,
                   {0, 0, 1280, 720},
                   0,
                   false,
                   0},
        LayoutCase{"Nv12CropOffTheOrigin",
                   GST_VIDEO_FORMAT_NV12,
                   640,
                   480,
                   768,
                   768,
                   496,
                   0,
                   true,
                   {16, 8, 320, 240},
                   0,
                   true,
                   0},
        LayoutCase{"Nv12OddSize", GST_VIDEO_FORMAT_NV12, 321, 241, 384, 384, 256, 0, false, kNoCrop,
                   0, false, 0},
        // Three planes are signed from the luma plane at half its stride too:
        // padded rows are copied.
        LayoutCase{"I420Padded",
                   GST_VIDEO_FORMAT_I420,
                   1920,
                   1080,
                   2048,
                   1024,
                   1088,
                   0,
                   true,
                   {0, 0, 1920, 1080},
                   kFrames,
                   false,
                   0},
        LayoutCase{"I420PackedRowsPaddedPlanes",
                   GST_VIDEO_FORMAT_I420,
                   1920,
                   1080,
                   1920,
                   960,
                   1088,
                   0,
                   true,
                   {0, 0, 1920, 1080},
                   0,
                   false,
                   0},
        LayoutCase{"I420OddCrop",
                   GST_VIDEO_FORMAT_I420,
                   640,
                   480,
                   640,
                   320,
                   480,
                   0,
                   true,
                   {0, 0, 321, 240},
                   0,
                   true,
                   0},
        LayoutCase{"P010Padded",
                   GST_VIDEO_FORMAT_P010_10LE,
                   1280,
                   720,
                   4096,
                   4096,
                   736,
                   0,
                   true,
                   {0, 0, 1280, 720},
                   0,
                   false,
                   0},
        LayoutCase{"I420p10Padded",
                   GST_VIDEO_FORMAT_I420_10LE,
                   1280,
                   720,
                   3072,
                   1536,
                   720,
                   0,
                   true,
                   {0, 0, 1280, 720},
                   kFrames,
                   false,
                   0},
        // Refused before the library, which would read outside the buffer.
        LayoutCase{"CropOutsideThePicture",
                   GST_VIDEO_FORMAT_NV12,
                   640,
                   480,
                   640,
                   640,
                   480,
                   0,
                   true,
                   {0, 0, 640, 482},
                   0,
                   true,
                   0},
        LayoutCase{"Nv12BufferOneByteShort", GST_VIDEO_FORMAT_NV12, 640, 480, 640, 640, 480, 0,
                   false, kNoCrop, 0, true, 1},
        LayoutCase{"I420BufferEndsInTheLumaPlane", GST_VIDEO_FORMAT_I420, 640, 480, 640, 320, 480,
                   0, false, kNoCrop, 0, true, 640 * 240 + 320 * 240 * 2 + 1}),
    CaseName());

}  // namespace
}  // namespace framesig_test
