/*
 * Reduces a frame's MISR payload to what a report shows: the four signatures of its first buffer,
 * and whether a carried signature reads all zeros or all ones. The scan counts the tagged entries
 * to learn which fields are filled, then judges those fields' arrays up to the first hit. The
 * functions keep no state and leave the payload unchanged.
 */
#include "checker/misr_signature.h"

namespace framesig::host {

namespace {

constexpr uint32_t kAllOnes = 0xFFFFFFFFu;
constexpr int kFieldCount = 2;

Suspicion Judge(uint32_t value) {
  if (value == 0) {
    return Suspicion::kAllZeros;
  }
  return value == kAllOnes ? Suspicion::kAllOnes : Suspicion::kNone;
}

// Goes buffer by buffer, luma before chroma; zero buffers give kNone.
Suspicion JudgeArrays(const uint32_t *luma, const uint32_t *chroma, uint32_t buffers) {
  for (uint32_t i = 0; i < buffers; ++i) {
    const Suspicion first = Judge(luma[i]);
    if (first != Suspicion::kNone) {
      return first;
    }
    const Suspicion second = Judge(chroma[i]);
    if (second != Suspicion::kNone) {
      return second;
    }
  }
  return Suspicion::kNone;
}

}  // namespace

MisrSignature FirstBufferSignature(const VideoMISRPayload &payload) {
  const VideoMISRField &field = payload.record.fields[0];
  MisrSignature signature;
  signature.dpbLuma = field.dpbLuma[0];
  signature.dpbChroma = field.dpbChroma[0];
  signature.opbLuma = field.opbLuma[0];
  signature.opbChroma = field.opbChroma[0];
  return signature;
}

Suspicion FindSuspicion(const VideoMISRPayload &payload) {
  // The first DPB (OPB) entry fills the first field, later ones the second;
  // an entry with another tag ends the list.
  int dpbFields = 0;
  int opbFields = 0;
  for (const VideoMISREntry &entry : payload.entries) {
    if (entry.tag == VIDEO_MISR_TAG_DPB) {
      ++dpbFields;
    } else if (entry.tag == VIDEO_MISR_TAG_OPB) {
      ++opbFields;
    } else {
      break;
    }
  }
  uint32_t buffers = payload.record.fields[0].bufferCount;
  // The count comes from the payload and becomes the index limit in JudgeArrays, hence the cap.
  // The first field's count serves both fields.
  buffers = buffers > VIDEO_MISR_MAX_BUFFERS ? VIDEO_MISR_MAX_BUFFERS : buffers;
  for (int f = 0; f < kFieldCount; ++f) {
    const VideoMISRField &field = payload.record.fields[f];
    Suspicion found = Suspicion::kNone;
    // Entries DPB, OPB, DPB give dpbFields 2 and opbFields 1, so the second field has its DPB
    // arrays judged and its OPB arrays skipped.
    if (f < dpbFields) {
      found = JudgeArrays(field.dpbLuma, field.dpbChroma, buffers);
    }
    if (found == Suspicion::kNone && f < opbFields) {
      found = JudgeArrays(field.opbLuma, field.opbChroma, buffers);
    }
    if (found != Suspicion::kNone) {
      return found;
    }
  }
  return Suspicion::kNone;
}

const char *SuspicionName(Suspicion suspicion) {
  switch (suspicion) {
    case Suspicion::kAllZeros:
      return "all zeros";
    case Suspicion::kAllOnes:
      return "all ones";
    case Suspicion::kNone:
      break;
  }
  return "";
}

}  // namespace framesig::host
