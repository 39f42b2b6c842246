// The enumerated properties of framesigsink: mode and kind.
#ifndef FRAMESIG_GST_SINK_ENUMS_H
#define FRAMESIG_GST_SINK_ENUMS_H

#include <glib-object.h>

typedef enum {
  FRAMESIG_SINK_MODE_RECORD,
  FRAMESIG_SINK_MODE_CHECK,
} FramesigSinkMode;

typedef enum {
  FRAMESIG_SINK_KIND_CRC,
  FRAMESIG_SINK_KIND_MISR,
  FRAMESIG_SINK_KIND_MD5,
} FramesigSinkKind;

GType framesig_sink_mode_get_type(void);
GType framesig_sink_kind_get_type(void);

#endif  // FRAMESIG_GST_SINK_ENUMS_H
