// The properties of framesigsink: their ids, defaults and specs.
#ifndef FRAMESIG_GST_SINK_PROPERTIES_H
#define FRAMESIG_GST_SINK_PROPERTIES_H

#include <glib-object.h>

#include "sink_enums.h"

namespace framesig::gst {

enum SinkProperty {
  kPropertyZero,
  kPropertyMode,
  kPropertyKind,
  kPropertyReference,
  kPropertySearch,
  kPropertySkipDuplicates,
  kPropertySkip,
  kPropertyFailOnError,
  kPropertyLogMask,
  kPropertySync,
  kPropertyFrames,
  kPropertyFailures,
  kPropertyCopies,
  kPropertyLastSignature,
};

constexpr FramesigSinkMode kDefaultMode = FRAMESIG_SINK_MODE_CHECK;
constexpr FramesigSinkKind kDefaultKind = FRAMESIG_SINK_KIND_CRC;
// The library's own log is off unless asked for, as with the command.
constexpr guint kDefaultLogMask = 0;
// A checker is not a display: frames are signed as fast as they come.
constexpr gboolean kDefaultSync = FALSE;

// Installs every property of the element on its class.
void InstallSinkProperties(GObjectClass *object_class);

}  // namespace framesig::gst

#endif  // FRAMESIG_GST_SINK_PROPERTIES_H
