#include "misr_payload.h"

#include <stddef.h>
#include <string.h>

#include "core/log.h"
#include "misr_record.h"

namespace framesig {

namespace {

constexpr uint32_t kMajorShift = 16;
constexpr uint32_t kMinorMask = 0xFFFFu;

// Byte offsets of a buffer's signature pair from the start of its entry.
constexpr size_t kPairsOffset = offsetof(VideoMISREntry, pairs);
constexpr size_t kPairSize = 2 * sizeof(uint32_t);

constexpr size_t EntryOffset(size_t entry) {
  return offsetof(VideoMISRPayload, entries) + entry * sizeof(VideoMISREntry);
}

// The last byte the reading rule can reach is that of the last entry's
// eighth chroma signature: the payload's 800th.
static_assert(EntryOffset(VIDEO_MISR_PAYLOAD_ENTRIES - 1) + kPairsOffset +
                      VIDEO_MISR_MAX_BUFFERS * kPairSize <=
                  sizeof(VideoMISRPayload),
              "the reading rule stays inside the payload");

// One signature word at a byte offset from the payload's start. The pairs of
// buffers 4 to 7 lie outside their entry's array, so they are read from the
// payload's bytes rather than by indexing the array.
uint32_t WordAt(const VideoMISRPayload *payload, size_t offset) {
  uint32_t word;
  memcpy(&word, reinterpret_cast<const unsigned char *>(payload) + offset, sizeof word);
  return word;
}

uint32_t LumaOf(const VideoMISRPayload *payload, size_t entry, uint32_t buffer) {
  return WordAt(payload, EntryOffset(entry) + kPairsOffset + buffer * kPairSize);
}

uint32_t ChromaOf(const VideoMISRPayload *payload, size_t entry, uint32_t buffer) {
  return WordAt(payload, EntryOffset(entry) + kPairsOffset + buffer * kPairSize + sizeof(uint32_t));
}

void CopyPairs(const VideoMISRPayload *payload, size_t entry, uint32_t count, uint32_t *luma,
               uint32_t *chroma) {
  for (uint32_t buffer = 0; buffer < count; ++buffer) {
    luma[buffer] = LumaOf(payload, entry, buffer);
    chroma[buffer] = ChromaOf(payload, entry, buffer);
  }
}

void DumpFirstField(const VideoMISRField &field, uint32_t count) {
  for (uint32_t buffer = 0; buffer < count; ++buffer) {
    LOG_MISR_DUMP("DPB Luma: %08x Chroma: %08x OPB Luma: %08x Chroma: %08x", field.dpbLuma[buffer],
                  field.dpbChroma[buffer], field.opbLuma[buffer], field.opbChroma[buffer]);
  }
}

}  // namespace

}  // namespace framesig

int32_t VideoMISRParsePayload(VideoMISRPayload *payload) {
  if (payload->version != VIDEO_MISR_PAYLOAD_VERSION) {
    LOG_DEBUG("Not supported MISR version %u.%u\n", payload->version >> framesig::kMajorShift,
              payload->version & framesig::kMinorMask);
    return VIDEO_CRC_ERR_MISR_VERSION;
  }
  VideoMISRRecord &record = payload->record;
  const uint32_t count = framesig::MisrFieldBufferCount(record.fields[0]);
  // The first entry of each kind fills the first field, later ones the second.
  size_t dpbField = 0;
  size_t opbField = 0;
  for (size_t entry = 0; entry < VIDEO_MISR_PAYLOAD_ENTRIES; ++entry) {
    const uint32_t tag = payload->entries[entry].tag;
    if (tag == VIDEO_MISR_TAG_DPB) {
      VideoMISRField &field = record.fields[dpbField];
      framesig::CopyPairs(payload, entry, count, field.dpbLuma, field.dpbChroma);
      dpbField = 1;
    } else if (tag == VIDEO_MISR_TAG_OPB) {
      VideoMISRField &field = record.fields[opbField];
      framesig::CopyPairs(payload, entry, count, field.opbLuma, field.opbChroma);
      opbField = 1;
    } else {
      break;
    }
  }
  framesig::DumpFirstField(record.fields[0], count);
  LOG_DEBUG("Parsed MISR Payload\n");
  return VIDEO_CRC_OK;
}
