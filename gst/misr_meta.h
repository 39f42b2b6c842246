// FramesigMisrMeta: the decoder's per-frame MISR metadata block, carried on a
// buffer as a GstCustomMeta whose structure has one field, "payload", a
// GBytes holding the block as the decoder wrote it.
//
// A decoder element (or a pad probe a vendor adds) attaches it with
//   GstCustomMeta *meta = gst_buffer_add_custom_meta(buffer, "FramesigMisrMeta");
//   gst_structure_set(gst_custom_meta_get_structure(meta),
//                     "payload", G_TYPE_BYTES, bytes, NULL);
#ifndef FRAMESIG_GST_MISR_META_H
#define FRAMESIG_GST_MISR_META_H

#include <gst/gst.h>

namespace framesig::gst {

constexpr const char kMisrMetaName[] = "FramesigMisrMeta";
constexpr const char kMisrPayloadField[] = "payload";

// Registers the meta unless a decoder registered it first. Returns false
// when it cannot be registered.
bool RegisterMisrMeta();

// The payload the buffer's FramesigMisrMeta carries (transfer none), or null
// when the buffer has no such meta or its payload is not a GBytes.
GBytes *FindMisrPayload(GstBuffer *buffer);

}  // namespace framesig::gst

#endif  // FRAMESIG_GST_MISR_META_H
