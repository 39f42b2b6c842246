/*
 * Compares one field of a frame's MISR record with the same field of a reference record, then the
 * crop words of both, and stops at the first difference. Names and values are laid out in small
 * local tables that two loops walk, and one helper turns a difference into the error status.
 */
#include "misr_compare.h"

#include "core/log.h"
#include "misr_record.h"

namespace framesig {

namespace {

// One compared array of the chosen field, with its name in the message.
struct SignatureArray {
  const char *name;
  const uint32_t *fw;
  const uint32_t *ref;
};

// One compared word of the frame header.
struct HeaderWord {
  const char *name;
  uint32_t fw;
  uint32_t ref;
};

int32_t Mismatch(const VideoMISRRecord *fwRecord, const char *name, uint32_t ref, uint32_t fw,
                 int32_t report) {
  // A zero report silences only the message; the status is the same.
  if (report != 0) {
    LOG_ERROR("!! MISR Mismatch Field %s FW FrameNo %d Ref %x FW %x  !!", name,
              static_cast<int>(fwRecord->frameNum), ref, fw);
  }
  return VIDEO_CRC_ERR_MISR_MISMATCH;
}

}  // namespace

}  // namespace framesig

int32_t VideoCRCCheckerCompareMISR(const VideoMISRRecord *fwRecord,
                                   const VideoMISRRecord *refRecord, int32_t secondField,
                                   int32_t skipOpb, int32_t report) {
  const int field = secondField != 0 ? 1 : 0;
  const VideoMISRField &fw = fwRecord->fields[field];
  const VideoMISRField &ref = refRecord->fields[field];
  // The frame's field, not the reference's, sets how many words of each array are compared. With a
  // count of 0 the crop words alone decide.
  const uint32_t count = framesig::MisrFieldBufferCount(fw);

  const framesig::SignatureArray arrays[] = {
      {"DPBLuma", fw.dpbLuma, ref.dpbLuma},
      {"DPBChroma", fw.dpbChroma, ref.dpbChroma},
      {"OPBLuma", fw.opbLuma, ref.opbLuma},
      {"OPBChroma", fw.opbChroma, ref.opbChroma},
  };
  // The DPB arrays come first, so leaving out the OPB ones shortens the walk.
  constexpr int kDpbArrays = 2;
  constexpr int kAllArrays = sizeof arrays / sizeof arrays[0];
  // With skipOpb set the walk covers 2 arrays and ends after DPBChroma; otherwise it covers all 4.
  const int compared = skipOpb != 0 ? kDpbArrays : kAllArrays;
  for (int array = 0; array < compared; ++array) {
    const framesig::SignatureArray &a = arrays[array];
    for (uint32_t buffer = 0; buffer < count; ++buffer) {
      if (a.fw[buffer] != a.ref[buffer]) {
        return framesig::Mismatch(fwRecord, a.name, a.ref[buffer], a.fw[buffer], report);
      }
    }
  }

  // Crop words belong to the whole record, so they are checked whichever field was chosen.
  const framesig::HeaderWord crop[] = {
      {"CropWidth", fwRecord->cropWidth, refRecord->cropWidth},
      {"CropHeight", fwRecord->cropHeight, refRecord->cropHeight},
      {"CropX", fwRecord->cropX, refRecord->cropX},
      {"CropY", fwRecord->cropY, refRecord->cropY},
  };
  for (const framesig::HeaderWord &word : crop) {
    if (word.fw != word.ref) {
      return framesig::Mismatch(fwRecord, word.name, word.ref, word.fw, report);
    }
  }
  return VIDEO_CRC_OK;
}
