/*
 * Registers the two enum types with GObject on first use and returns the same GType on every later
 * call. g_once_init_enter lets one thread register while others wait, so concurrent first calls
 * cannot register a type twice.
 */
#include "sink_enums.h"

GType framesig_sink_mode_get_type(void) {
  static GType type = 0;
  // GObject keeps a pointer to this table, hence static; the entry with null names ends it.
  static const GEnumValue values[] = {
      {FRAMESIG_SINK_MODE_RECORD, "Record every frame's signature into a new reference", "record"},
      {FRAMESIG_SINK_MODE_CHECK, "Check every frame against the reference", "check"},
      {0, nullptr, nullptr},
  };
  if (g_once_init_enter(&type)) {
    g_once_init_leave(&type, g_enum_register_static("FramesigSinkMode", values));
  }
  return type;
}

GType framesig_sink_kind_get_type(void) {
  static GType type = 0;
  static const GEnumValue values[] = {
      {FRAMESIG_SINK_KIND_CRC, "Sampled CRC-32 of the frame (.yuvs reference)", "crc"},
      {FRAMESIG_SINK_KIND_MISR, "Decoder MISR signatures from FramesigMisrMeta (.misr reference)",
       "misr"},
      {FRAMESIG_SINK_KIND_MD5,
       "MD5 of the frame's bytes as FFmpeg's rawvideo holds them (.framemd5, .md5 or .json "
       "reference)",
       "md5"},
      {0, nullptr, nullptr},
  };
  if (g_once_init_enter(&type)) {
    g_once_init_leave(&type, g_enum_register_static("FramesigSinkKind", values));
  }
  return type;
}
