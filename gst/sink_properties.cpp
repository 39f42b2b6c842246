/*
 * Builds the GObject specs of the sink's properties and installs them on its class in two groups:
 * settings an application writes before a run, and results it reads back. The specs carry only
 * names, types, ranges and defaults; values pass through the class's property accessors, which
 * must be in place before InstallSinkProperties runs. No spec is a construct property, so GObject
 * applies no default by itself and a new instance has to start with the same values.
 */
#include "sink_properties.h"

#include <gst/gst.h>

namespace framesig::gst {

namespace {

// The strings are literals that live as long as the program, so GObject need not copy them.
// GST_PARAM_MUTABLE_READY tells applications to change a setting in READY or below; GObject itself
// does not enforce it.
constexpr GParamFlags kSetting =
    static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_READY);
// Without the writable flag GObject refuses g_object_set on a result.
constexpr GParamFlags kResult = static_cast<GParamFlags>(G_PARAM_READABLE | G_PARAM_STATIC_STRINGS);

void InstallSettings(GObjectClass *object_class) {
  g_object_class_install_property(
      object_class, kPropertyMode,
      g_param_spec_enum("mode", "Mode", "Record a new reference, or check against one",
                        framesig_sink_mode_get_type(), kDefaultMode, kSetting));
  g_object_class_install_property(
      object_class, kPropertyKind,
      g_param_spec_enum("kind", "Kind",
                        "Signature kind: the frame's sampled CRC, the decoder's MISR "
                        "signatures from FramesigMisrMeta, or the frame's MD5",
                        framesig_sink_kind_get_type(), kDefaultKind, kSetting));
  // A null default means no path was set; StreamCheck::Open refuses an empty one in either mode.
  g_object_class_install_property(
      object_class, kPropertyReference,
      g_param_spec_string("reference", "Reference",
                          "Path of the reference file (.yuvs for crc, .misr for misr); "
                          "recording replaces it",
                          nullptr, kSetting));
  g_object_class_install_property(
      object_class, kPropertySearch,
      g_param_spec_boolean("search", "Search",
                           "Look every frame up anywhere in the reference instead of taking "
                           "its entries in order",
                           FALSE, kSetting));
  g_object_class_install_property(
      object_class, kPropertySkipDuplicates,
      g_param_spec_boolean("skip-duplicates", "Skip duplicates",
                           "Pass over reference entries that repeat the previous frame's "
                           "signature",
                           FALSE, kSetting));
  // Kept as text here and parsed when the stream opens, so a malformed list shows up then and not
  // when the property is set.
  g_object_class_install_property(
      object_class, kPropertySkip,
      g_param_spec_string("skip", "Skip",
                          "Frames not to compare: 0-based frame numbers and inclusive ranges, "
                          "e.g. 0,5,10-12",
                          nullptr, kSetting));
  g_object_class_install_property(
      object_class, kPropertyFailOnError,
      g_param_spec_boolean("fail-on-error", "Fail on error",
                           "Post an error on the first failed frame (or, at the end of the "
                           "stream, on a failed run), stopping the pipeline; without it a "
                           "failed run ends in a warning with its headline",
                           FALSE, kSetting));
  // The bits add up: 5 asks for info and debug together.
  g_object_class_install_property(
      object_class, kPropertyLogMask,
      g_param_spec_uint("log-mask", "Log mask",
                        "The library's log mask (1 info, 4 debug, 8 MISR dump); process-wide", 0,
                        G_MAXUINT, kDefaultLogMask, kSetting));
  // GstBaseSink already has a property of this name with the default TRUE. Installing it again
  // makes lookups on this element find this spec, so its accessors must hand the value on to the
  // base class. It lacks the READY flag because it may change while playing.
  g_object_class_install_property(
      object_class, kPropertySync,
      g_param_spec_boolean("sync", "Sync", "Sync on the clock", kDefaultSync,
                           static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));
}

void InstallResults(GObjectClass *object_class) {
  g_object_class_install_property(
      object_class, kPropertyFrames,
      g_param_spec_uint64("frames", "Frames", "Frames handled since the element started", 0,
                          G_MAXUINT64, 0, kResult));
  // This can lag behind frames, since a held frame counts once its cause is known.
  g_object_class_install_property(
      object_class, kPropertyFailures,
      g_param_spec_uint64("failures", "Failures",
                          "Frames with a fault since the element started, told by their "
                          "causes (which come once the stream is back in step)",
                          0, G_MAXUINT64, 0, kResult));
  // For example, with a stride of 1920 a chroma plane 2088960 bytes after luma lies 1088 strides
  // on and fits; at 2088000 it lies 1087.5 strides on and needs a copy.
  g_object_class_install_property(
      object_class, kPropertyCopies,
      g_param_spec_uint64("copies", "Copies",
                          "Frames copied into a tight layout before signing, because their "
                          "chroma plane is not a whole number of strides after the luma plane",
                          0, G_MAXUINT64, 0, kResult));
  g_object_class_install_property(
      object_class, kPropertyLastSignature,
      g_param_spec_string("last-signature", "Last signature",
                          "The last frame's signature (empty when it has none)", nullptr, kResult));
}

}  // namespace

void InstallSinkProperties(GObjectClass *object_class) {
  InstallSettings(object_class);
  InstallResults(object_class);
}

}  // namespace framesig::gst
