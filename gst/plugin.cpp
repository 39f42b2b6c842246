// The gstframesig plugin: the framesigsink element and the FramesigMisrMeta
// that decoders attach MISR payloads with.
#include <gst/gst.h>

#include "framesig_sink.h"
#include "misr_meta.h"

#ifndef FRAMESIG_VERSION
#define FRAMESIG_VERSION "1.0.0"
#endif
// GST_PLUGIN_DEFINE names the package the plugin comes from.
#define PACKAGE "framesig"

namespace {

gboolean plugin_init(GstPlugin *plugin) {
  if (!framesig::gst::RegisterMisrMeta()) {
    return FALSE;
  }
  return GST_ELEMENT_REGISTER(framesigsink, plugin);
}

}  // namespace

GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, framesig,
                  "Frame signatures of decoded video with libframesig", plugin_init,
                  FRAMESIG_VERSION, "MIT", "framesig", "framesig")
