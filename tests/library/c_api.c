/* The public header compiled as C99, and the API driven from C. */
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "framesig.h"

/* C99 has no static_assert: a negative array size fails the build. */
#define C_ASSERT(name, cond) typedef char c_assert_##name[(cond) ? 1 : -1]

/* These build-time checks pin sizes and offsets that compiled clients rely on, so moving a member
   stops the build here. They run under the C compiler, which must lay the structs out as the C++
   side does. */
C_ASSERT(field_size, sizeof(VideoMISRField) == 132);
C_ASSERT(record_size, sizeof(VideoMISRRecord) == 300);
/* Word 43 is byte 172, counted in 4-byte words from the start of the record. */
C_ASSERT(second_field_word_43, offsetof(VideoMISRRecord, fields[1].dpbLuma) == 43 * 4);
C_ASSERT(frame_info_size, sizeof(VideoCRCFrameInfo) == 32);
C_ASSERT(payload_pixel_format, offsetof(VideoMISRPayload, pixelFormat) == 32);
C_ASSERT(payload_picture_flags, offsetof(VideoMISRPayload, pictureFlags) == 36);
C_ASSERT(payload_record, offsetof(VideoMISRPayload, record) == 40);
C_ASSERT(payload_version, offsetof(VideoMISRPayload, version) == 604);
C_ASSERT(payload_entries, offsetof(VideoMISRPayload, entries) == 608);
/* Only a lower bound, so the payload may grow at its end while the offsets above stay fixed. */
C_ASSERT(payload_size, sizeof(VideoMISRPayload) >= 800);
/* Holds only if ops is the last member and no padding follows it. */
C_ASSERT(handle_ops_last, offsetof(VideoCRCCheckerHandle, ops) + sizeof(VideoCRCCheckerOps) ==
                              sizeof(VideoCRCCheckerHandle));
C_ASSERT(handle_file, offsetof(VideoCRCCheckerHandle, file) == 600);

/* Reports and carries on, so one run shows every failed condition. The enclosing function must
   declare an int named failures. */
#define EXPECT(cond)                                             \
  do {                                                           \
    if (!(cond)) {                                               \
      fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                \
    }                                                            \
  } while (0)

/* Runs a generating then a checking lifecycle in dir (ending in "/");
 * returns the number of failed expectations. */
int FramesigCApiRun(const char *dir) {
  int failures = 0;
  VideoCRCCheckerHandle handle;
  const char *text = NULL;

  EXPECT(VideoCRCCheckerInit(&handle, 1, VIDEO_CRC_MODE_MISR) == VIDEO_CRC_OK);
  /* Zero is right even if a table was built, since entry 0 of a CRC table is zero for every
     polynomial. */
  EXPECT(handle.crcTable[0] == 0 && handle.prevRecord.frameNum == 0); /* direct members */
  EXPECT(VideoCRCGetCRCFileInfo(&handle, &text, VIDEO_CRC_INFO_EXTENSION) == VIDEO_CRC_OK);
  EXPECT(text != NULL && strcmp(text, ".misr") == 0);
  /* Generating keeps only the last component of this name, so the file becomes dir followed by
     "clip.misr", which the second lifecycle opens. */
  snprintf(handle.fileName, sizeof handle.fileName, "stream/clip%s", text);
  snprintf(handle.outputDir, sizeof handle.outputDir, "%s", dir);
  /* The mask takes no handle, so it stays 0 through the second lifecycle too, until it is set
     again near the end. */
  handle.ops.setLogMask(0);
  handle.ops.setCheckMode(&handle, VIDEO_CRC_CHECK_SEARCH);
  /* The reference directory plays no part in a generated path, but it must not be null. */
  EXPECT(handle.ops.configure(&handle, "") == VIDEO_CRC_OK);
  EXPECT(handle.file != NULL);
  handle.ops.destroy(&handle);
  EXPECT(handle.file == NULL);

  EXPECT(VideoCRCCheckerInit(&handle, 0, VIDEO_CRC_MODE_MISR) == VIDEO_CRC_OK);
  /* The second Init emptied both names, so the file name has to be set again. */
  snprintf(handle.fileName, sizeof handle.fileName, "clip.misr");
  EXPECT(VideoCRCCheckerConfigure(&handle, dir) == VIDEO_CRC_OK);
  /* No frame was recorded, so the reference holds just its 168-byte title line, and binding leaves
     the stream right after it. */
  EXPECT(handle.file != NULL && ftell(handle.file) == 168);
  VideoCRCCheckerDestroy(&handle);
  VideoCRCCheckerSetLogMask((int32_t)VIDEO_CRC_LOG_INFO);
  CRCMetaInterlaceType = 1;
  EXPECT(CRCMetaInterlaceType == 1);
  /* Put back to zero, the value InterlaceTypeTest expects to find first. */
  CRCMetaInterlaceType = 0;
  return failures;
}
