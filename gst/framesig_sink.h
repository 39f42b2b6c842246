// framesigsink: a video sink that signs every frame it is handed and records
// the signatures into a reference or checks them against one, posting a
// verdict per frame on the bus.
#ifndef FRAMESIG_GST_FRAMESIG_SINK_H
#define FRAMESIG_GST_FRAMESIG_SINK_H

#include <gst/video/gstvideosink.h>

G_BEGIN_DECLS

#define FRAMESIG_TYPE_SINK (framesig_sink_get_type())
G_DECLARE_FINAL_TYPE(FramesigSink, framesig_sink, FRAMESIG, SINK, GstVideoSink)

GST_ELEMENT_REGISTER_DECLARE(framesigsink);

G_END_DECLS

#endif  // FRAMESIG_GST_FRAMESIG_SINK_H
