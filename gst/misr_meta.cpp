#include "misr_meta.h"

namespace framesig::gst {

bool RegisterMisrMeta() {
  if (gst_meta_get_info(kMisrMetaName) != nullptr) {
    return true;
  }
  // No tags: the block describes the decoded picture, not its memory or
  // geometry, so it stays with every copy of the buffer.
  static const gchar *tags[] = {nullptr};
  return gst_meta_register_custom(kMisrMetaName, tags, nullptr, nullptr, nullptr) != nullptr;
}

GBytes *FindMisrPayload(GstBuffer *buffer) {
  GstCustomMeta *meta = gst_buffer_get_custom_meta(buffer, kMisrMetaName);
  if (meta == nullptr) {
    return nullptr;
  }
  const GValue *value =
      gst_structure_get_value(gst_custom_meta_get_structure(meta), kMisrPayloadField);
  if (value == nullptr || !G_VALUE_HOLDS(value, G_TYPE_BYTES)) {
    return nullptr;
  }
  return static_cast<GBytes *>(g_value_get_boxed(value));
}

}  // namespace framesig::gst
