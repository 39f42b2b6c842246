/*
 * framesig: frame-by-frame verification of a hardware video decoder's output.
 *
 * A checker records a signature of every displayed frame into a reference file
 * (a generating checker) or compares every frame with a reference recorded
 * earlier (a checking checker). Two kinds of signature exist:
 *
 *   - VIDEO_CRC_MODE_CRC:  a sampled CRC-32 of a decoded YUV frame in memory
 *                          (every seventh row and column); ".yuvs" references.
 *   - VIDEO_CRC_MODE_MISR: the decoder hardware's own MISR signatures, taken
 *                          from the per-frame metadata block; ".misr" references.
 *
 * The client owns every structure declared here. The library never allocates
 * memory, starts no threads and takes no locks; the only thing it owns is the
 * file a handle has bound, from VideoCRCCheckerConfigure to
 * VideoCRCCheckerDestroy. A handle is used by one thread at a time.
 *
 * Lifecycle of one checker:
 *   1. VideoCRCCheckerInit(&h, generate, kind)    -- clears the handle
 *   2. write h.fileName (and h.outputDir when generating), h.skipDuplicates,
 *      h.skipCheck; optionally set the log mask and the comparison mode
 *   3. h.ops.configure(&h, refDir)                -- binds the file
 *   4. per displayed frame: h.ops.checkFrame(...) or h.ops.skipFrameCheck(&h)
 *   5. h.ops.destroy(&h)                          -- closes the file
 *
 * Diagnostics go to the Android log under the tag "VIDEO_CRC_CHECKER", gated
 * by one process-wide log mask (VideoCRCCheckerSetLogMask).
 */
#ifndef FRAMESIG_H
#define FRAMESIG_H

/* The library's version, kept here and nowhere else: the build reads it from
 * this header, so the shared library, its packages, the CMake and pkg-config
 * files and `framesig --version` all carry the same one. */
#define FRAMESIG_VERSION_MAJOR 1
#define FRAMESIG_VERSION_MINOR 0
#define FRAMESIG_VERSION_PATCH 0
#define FRAMESIG_VERSION_STRING "1.0.0"

#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Marks the names that libframesig.so exports; everything else is hidden. */
#if defined(__GNUC__)
#define FRAMESIG_API __attribute__((visibility("default")))
/* Anonymous structs and unions are accepted by every C99/C++ compiler this
 * library targets; __extension__ keeps pedantic builds quiet about them. */
#define FRAMESIG_EXTENSION __extension__
#else
#define FRAMESIG_API
#define FRAMESIG_EXTENSION
#endif

/* ------------------------------------------------------------------------ */
/* Checker kinds (third argument of VideoCRCCheckerInit).                   */
/* ------------------------------------------------------------------------ */

/* Sampled CRC-32 of decoded YUV frames in memory. */
#define VIDEO_CRC_MODE_CRC 0u
/* MISR signatures delivered in the decoder's per-frame metadata block. */
#define VIDEO_CRC_MODE_MISR 1u

/* ------------------------------------------------------------------------ */
/* Comparison modes (VideoCRCCheckerSetCRCCheckMode; any nonzero is search). */
/* ------------------------------------------------------------------------ */

/* Compare each frame with the next entry of the reference. */
#define VIDEO_CRC_CHECK_SEQUENTIAL 0
/* Search the whole reference for each frame's signature. */
#define VIDEO_CRC_CHECK_SEARCH 1

/* ------------------------------------------------------------------------ */
/* Status codes returned by the entry points that can fail.                 */
/* ------------------------------------------------------------------------ */

/* The call did its work. Whether a compared frame matched is told by the
 * match flag: a CRC frame that does not match returns 0 with the flag 0. */
#define VIDEO_CRC_OK 0
/* Bad argument, or a file that cannot be opened or used: null handle or
 * unknown kind (Init); null refDir, a file that cannot be created or opened,
 * or a path longer than 599 characters (Configure); unknown kind or selector
 * (VideoCRCGetCRCFileInfo); a MISR record that names no buffer, or more than
 * VIDEO_MISR_MAX_BUFFERS (MISR check). */
#define VIDEO_CRC_ERR_BAD_PARAM 3
/* The reference has no further entry where one was needed. */
#define VIDEO_CRC_ERR_REF_END 5
/* The CRC reference file has length 0 (Configure; the file stays bound). */
#define VIDEO_CRC_ERR_EMPTY_REF 7
/* The frame is not the next one in the reference but is found further on:
 * the display order differs from the reference's. */
#define VIDEO_CRC_ERR_REORDER 8
/* The frame is out of step because a signature is repeated in the
 * reference: a duplicate frame. */
#define VIDEO_CRC_ERR_DUPLICATE 14
/* The reference MISR set differs from the frame's record. */
#define VIDEO_CRC_ERR_MISR_MISMATCH 16
/* The MISR payload's version is not 1.0. */
#define VIDEO_CRC_ERR_MISR_VERSION 18
/* The CRC check does not support the frame's layout: odd size of a
 * three-plane frame, a nonzero crop start of a two-plane frame, or a
 * geometry outside the limits given at VideoCRCCheckerCheckCRCofYUVframe. */
#define VIDEO_CRC_ERR_UNSUPPORTED 0xFFFFF

/* ------------------------------------------------------------------------ */
/* Log-mask bits (VideoCRCCheckerSetLogMask). The mask starts as 1.         */
/* ------------------------------------------------------------------------ */

/* Info, warning and error messages, and the progress marks "." "*" "0". */
#define VIDEO_CRC_LOG_INFO 1u
/* Debug messages, except the MISR buffer dump. */
#define VIDEO_CRC_LOG_DEBUG 4u
/* The MISR buffer dump: one debug line per buffer of a parsed payload. */
#define VIDEO_CRC_LOG_MISR_DUMP 8u

/* ------------------------------------------------------------------------ */
/* Selectors of VideoCRCGetCRCFileInfo.                                     */
/* ------------------------------------------------------------------------ */

/* The reference file's extension: ".yuvs" or ".misr". */
#define VIDEO_CRC_INFO_EXTENSION 0
/* The reference file's kind name: "CrcFile" or "MisrFile". */
#define VIDEO_CRC_INFO_KIND_NAME 1

/* ------------------------------------------------------------------------ */
/* MISR record, payload and their constants.                                */
/* ------------------------------------------------------------------------ */

/* Most buffers one field of a MISR record holds. */
#define VIDEO_MISR_MAX_BUFFERS 8

/* Bit-depth codes carried in VideoMISRRecord.bitDepthY and bitDepthC. */
#define VIDEO_MISR_BITDEPTH_8 0u
#define VIDEO_MISR_BITDEPTH_9 1u
#define VIDEO_MISR_BITDEPTH_10 2u
#define VIDEO_MISR_BITDEPTH_OTHER 3u

/* The only payload version that is parsed: 1.0 (major << 16 | minor). */
#define VIDEO_MISR_PAYLOAD_VERSION 0x00010000u
/* Entry tags: an entry of DPB signatures and an entry of OPB signatures. */
#define VIDEO_MISR_TAG_DPB 0x03000153u
#define VIDEO_MISR_TAG_OPB 0x03000154u
/* Four-character code of NV12 ('N','V','1','2', first in the lowest byte);
 * any other pixelFormat leaves the OPB signatures out of the comparison. */
#define VIDEO_MISR_PIXEL_FORMAT_NV12 0x3231564Eu
/* Number of entries in a payload. */
#define VIDEO_MISR_PAYLOAD_ENTRIES 4

/* The signatures of one field of a picture: 33 words, 132 bytes. Only the
 * first bufferCount elements of each array have a meaning. */
typedef struct VideoMISRField {
  uint32_t bufferCount;                       /* buffers held, 0 to 8 */
  uint32_t dpbLuma[VIDEO_MISR_MAX_BUFFERS];   /* DPB luma MISR per buffer */
  uint32_t dpbChroma[VIDEO_MISR_MAX_BUFFERS]; /* DPB chroma MISR per buffer */
  uint32_t opbLuma[VIDEO_MISR_MAX_BUFFERS];   /* OPB luma MISR per buffer */
  uint32_t opbChroma[VIDEO_MISR_MAX_BUFFERS]; /* OPB chroma MISR per buffer */
} VideoMISRField;

/* One frame's MISR record: 75 words, 300 bytes. Words 0 to 8 are the frame
 * header, shared by both fields. */
typedef struct VideoMISRRecord {
  uint32_t frameNum;        /* frame number in display order (stamped when recording) */
  uint32_t width;           /* picture width as the decoder reports it */
  uint32_t height;          /* picture height as the decoder reports it */
  uint32_t cropWidth;       /* width of the displayed window */
  uint32_t cropHeight;      /* height of the displayed window */
  uint32_t cropX;           /* left edge of the displayed window */
  uint32_t cropY;           /* top edge of the displayed window */
  uint32_t bitDepthY;       /* luma bit depth, as a VIDEO_MISR_BITDEPTH_* code */
  uint32_t bitDepthC;       /* chroma bit depth, as a VIDEO_MISR_BITDEPTH_* code */
  VideoMISRField fields[2]; /* first field, then second field */
} VideoMISRRecord;

/* One tagged entry of a payload: 40 bytes. */
typedef struct VideoMISREntry {
  uint32_t tag;      /* VIDEO_MISR_TAG_DPB, VIDEO_MISR_TAG_OPB; else ends the list */
  uint32_t reserved; /* never read by the library */
  /* (luma, chroma) signature pairs of buffers 0 to 3. Buffers 4 to 7 are read
   * from the 32 bytes that follow the entry, by the same byte rule. */
  uint32_t pairs[8];
} VideoMISREntry;

/* The decoder's per-frame metadata block, passed unchanged to the MISR
 * check. The byte offsets are fixed by the decoder side. At least 800 bytes. */
typedef struct VideoMISRPayload {
  uint32_t reserved0[8]; /* bytes 0-31: never read */
  uint32_t pixelFormat;  /* bytes 32-35: fourcc; NV12 compares OPB signatures */
  /* bytes 36-39: bits 0|1: no second-field lines are recorded; bit 0: OPB
   * not compared; bits 4|5: only buffer 0 is compared. */
  uint32_t pictureFlags;
  VideoMISRRecord record; /* bytes 40-339: filled by the parse and the check */
  uint32_t reserved1[66]; /* bytes 340-603: never read */
  uint32_t version;       /* bytes 604-607: VIDEO_MISR_PAYLOAD_VERSION */
  VideoMISREntry entries[VIDEO_MISR_PAYLOAD_ENTRIES]; /* bytes 608-767 */
  uint32_t tail[8]; /* bytes 768-799: buffers 4-7 of the last entry */
} VideoMISRPayload;

/* Geometry of one YUV frame for the CRC check: eight words. */
typedef struct VideoCRCFrameInfo {
  uint32_t width;       /* frame width; only logged */
  uint32_t height;      /* frame height; only logged */
  uint32_t cropWidth;   /* width in luma pixels of the signed region */
  uint32_t cropHeight;  /* height in luma rows of the signed region */
  uint32_t planeHeight; /* rows of the luma plane; two-plane chroma starts at stride*planeHeight */
  uint32_t stride;      /* bytes between the starts of two luma rows */
  uint32_t cropX;       /* first luma column of the region (three-plane only) */
  uint32_t cropY;       /* first luma row of the region (three-plane only) */
} VideoCRCFrameInfo;

/* ------------------------------------------------------------------------ */
/* The handle and its entry-point table.                                    */
/* ------------------------------------------------------------------------ */

typedef struct VideoCRCCheckerHandle VideoCRCCheckerHandle;

/* Slot types of VideoCRCCheckerOps. */
typedef int32_t (*VideoCRCConfigureFn)(VideoCRCCheckerHandle *handle, const char *refDir);
typedef void (*VideoCRCHandleFn)(VideoCRCCheckerHandle *handle);
typedef void (*VideoCRCSetCheckModeFn)(VideoCRCCheckerHandle *handle, int32_t mode);
typedef uint32_t (*VideoCRCCountFn)(VideoCRCCheckerHandle *handle);
/* info is a VideoCRCFrameInfo for the CRC kind and a VideoMISRPayload for the
 * MISR kind; the MISR check ignores frame and semiPlanar. */
typedef int32_t (*VideoCRCCheckFrameFn)(VideoCRCCheckerHandle *handle, const uint8_t *frame,
                                        void *info, int32_t semiPlanar, int32_t *match);
typedef void (*VideoCRCSetLogMaskFn)(int32_t mask);

/* The kind's nine entry points, filled by VideoCRCCheckerInit. Each slot holds
 * the exported function itself, except checkFrame of a MISR handle, which is
 * reachable only here. */
typedef struct VideoCRCCheckerOps {
  VideoCRCConfigureFn configure;       /* VideoCRCCheckerConfigure */
  VideoCRCHandleFn destroy;            /* VideoCRCCheckerDestroy */
  VideoCRCSetCheckModeFn setCheckMode; /* VideoCRCCheckerSetCRCCheckMode */
  VideoCRCCountFn getPendingCount;     /* entries ahead of the current position */
  VideoCRCCheckFrameFn checkFrame;     /* record or check one frame */
  VideoCRCHandleFn skipFrameCheck;     /* skip one frame, keeping the reference in step */
  VideoCRCCountFn getTotalCount;       /* entries in the whole reference */
  VideoCRCCountFn getPrev;             /* previous CRC, or previous first DPB luma MISR */
  VideoCRCSetLogMaskFn setLogMask;     /* VideoCRCCheckerSetLogMask */
} VideoCRCCheckerOps;

/* Everything the library knows about one stream. Allocated by the client in
 * any storage; cleared by VideoCRCCheckerInit. */
struct VideoCRCCheckerHandle {
  /* Reference file name, at most 299 characters. Checking opens refDir
   * followed by this whole name; generating creates outputDir followed by its
   * last path component. Written by the client after Init. */
  char fileName[300];
  /* Prefix of a generating checker's file, used literally: give a directory
   * with its trailing "/". Written by the client after Init. */
  char outputDir[300];
  FILE *file;          /* the bound file, or null; set by Configure, cleared by Destroy */
  uint32_t kind;       /* VIDEO_CRC_MODE_CRC or VIDEO_CRC_MODE_MISR */
  const char *kindTag; /* "YUVS" or "MISR"; never read by the library */
  /* Storage of the kind. */
  FRAMESIG_EXTENSION union {
    FRAMESIG_EXTENSION struct {
      uint32_t polynomial;    /* CRC kind: 0x04C11DB7, most significant bit first */
      uint32_t crcTable[256]; /* CRC kind: byte-wise lookup table; clients may read it */
    };
    VideoMISRRecord prevRecord; /* MISR kind: the previous frame's record */
  };
  uint32_t prevCrc;        /* CRC kind: latest compared CRC (duplicate count after a duplicate) */
  uint32_t frameCount;     /* frame counter ("cnt"); advanced by checks and skips */
  uint32_t misrFrameNum;   /* generating MISR checker: number of the next recorded frame */
  uint32_t totalCount;     /* result of the last total-count query */
  uint32_t skipDuplicates; /* pass over repeated reference entries; written by the client */
  uint32_t checkMode;      /* VIDEO_CRC_CHECK_SEQUENTIAL, or nonzero for search */
  uint32_t generate;       /* nonzero: record; zero: check */
  uint32_t skipCheck;      /* checking checker: bind no reference, do not compare */
  uint32_t duplicateCount; /* MISR kind: 2 after a reported duplicate */
  VideoCRCCheckerOps ops;  /* the kind's entry points */
};

/* ------------------------------------------------------------------------ */
/* Exported functions.                                                      */
/* ------------------------------------------------------------------------ */

/* Clears *handle and prepares it for kind (VIDEO_CRC_MODE_CRC or _MISR);
 * generate nonzero makes a recording checker. Returns VIDEO_CRC_OK, or
 * VIDEO_CRC_ERR_BAD_PARAM for a null handle or an unknown kind. Init does not
 * close a file the handle may still have bound: Destroy it first. */
FRAMESIG_API int32_t VideoCRCCheckerInit(VideoCRCCheckerHandle *handle, uint32_t generate,
                                         uint32_t kind);

/* Binds the handle's file. Generating: creates outputDir + basename(fileName)
 * (a MISR file starts with its title line); refDir must be non-null but is not
 * used. Checking: opens refDir + fileName for reading, or binds nothing when
 * skipCheck is set. A still-bound file is closed first. Returns VIDEO_CRC_OK;
 * VIDEO_CRC_ERR_BAD_PARAM for a null refDir, a file that cannot be opened or a
 * path longer than 599 characters (nothing is opened then);
 * VIDEO_CRC_ERR_EMPTY_REF for an empty CRC reference, which stays bound. */
FRAMESIG_API int32_t VideoCRCCheckerConfigure(VideoCRCCheckerHandle *handle, const char *refDir);

/* Closes the bound file, if any. Counters, flags and ops keep their values;
 * the handle may be configured again. */
FRAMESIG_API void VideoCRCCheckerDestroy(VideoCRCCheckerHandle *handle);

/* Stores the comparison mode (both kinds): 0 sequential, nonzero search. */
FRAMESIG_API void VideoCRCCheckerSetCRCCheckMode(VideoCRCCheckerHandle *handle, int32_t mode);

/* Replaces the process-wide log mask (VIDEO_CRC_LOG_* bits); affects every
 * handle from the next message on. Safe to call from any thread. */
FRAMESIG_API void VideoCRCCheckerSetLogMask(int32_t mask);

/* CRC kind: the latest compared CRC (prevCrc). */
FRAMESIG_API uint32_t VideoCRCCheckerGetPrevCRC(VideoCRCCheckerHandle *handle);

/* MISR kind: the previous record's first-field dpbLuma[0]. */
FRAMESIG_API uint32_t VideoCRCCheckerGetPrevMISR(VideoCRCCheckerHandle *handle);

/* Stores in *out the extension (which = VIDEO_CRC_INFO_EXTENSION) or kind
 * name (VIDEO_CRC_INFO_KIND_NAME) of the handle's reference file: ".yuvs" /
 * "CrcFile" or ".misr" / "MisrFile". The texts are static. Returns
 * VIDEO_CRC_OK, or VIDEO_CRC_ERR_BAD_PARAM (with *out untouched) for an
 * unknown kind or selector. */
FRAMESIG_API int32_t VideoCRCGetCRCFileInfo(VideoCRCCheckerHandle *handle, const char **out,
                                            int32_t which);

/* ------------------------------------------------------------------------ */
/* CRC kind.                                                                */
/* ------------------------------------------------------------------------ */

/* Signs one decoded frame (info: its VideoCRCFrameInfo) with the sampled
 * CRC-32 of every seventh row and column of each plane region, three passes
 * chained, and records or checks it. Slot checkFrame of a CRC handle.
 *
 * semiPlanar nonzero, NV12: luma at frame, interleaved U/V at frame + stride
 *   * planeHeight in rows of stride rounded up to even; cropX and cropY must
 *   be 0.
 * semiPlanar zero, three-plane: cropWidth and cropHeight must be even; the U
 *   and V passes read the luma plane with half its stride, size and start
 *   (stored references depend on this), so only luma-plane bytes are signed
 *   and planeHeight is not used.
 *
 * Refused with VIDEO_CRC_ERR_UNSUPPORTED, a warning and nothing read: a frame
 * the layout rules exclude; a crop outside its plane (NV12: cropWidth >
 * stride or cropHeight > planeHeight; three-plane: cropX + cropWidth >
 * stride); an NV12 stride, cropWidth or cropHeight of 0xFFFFFFFF, or stride
 * * planeHeight beyond it; a region whose first-sample offset, or its last
 * sampled byte's offset from that sample, is beyond 0xFFFFFFFF. Otherwise
 * only bytes of the planes described are read.
 *
 * *match is set on every path, to 1 only for a match or a recorded line:
 *   no file bound: the CRC is only computed; VIDEO_CRC_OK, nothing counted.
 *   recording: "%08X\n" is appended and flushed before the call returns
 *     (frameCount advances); VIDEO_CRC_ERR_BAD_PARAM if it cannot be written.
 *   sequential check (frameCount advances): VIDEO_CRC_OK for a match, and
 *     for a CRC not found further on; VIDEO_CRC_ERR_REORDER when it is
 *     further on; VIDEO_CRC_ERR_DUPLICATE when, besides, the previous CRC
 *     occurs twice or more in the reference (prevCrc then holds that count);
 *     VIDEO_CRC_ERR_REF_END with no entry left. A reorder or duplicate reads
 *     the reference to its end, so later sequential checks get REF_END.
 *   search check (checkMode nonzero): VIDEO_CRC_OK; *match tells whether the
 *     CRC is anywhere in the reference.
 * skipDuplicates == 1 passes over entries that repeat the previous frame's
 * CRC before comparing. prevCrc keeps the compared CRC (recorded and refused
 * frames leave it); frameCount stops at 0xFFFFFFFF. */
FRAMESIG_API int32_t VideoCRCCheckerCheckCRCofYUVframe(VideoCRCCheckerHandle *handle,
                                                       const uint8_t *frame, void *info,
                                                       int32_t semiPlanar, int32_t *match);

/* Number of reference CRCs from the current position on; with skipDuplicates
 * nonzero, values equal to prevCrc are not counted. Reads to the end: a
 * sequential check after it finds no entry. 0 with no reference bound
 * (including a generating checker). */
FRAMESIG_API uint32_t VideoCRCCheckerGetPendingCRCCount(VideoCRCCheckerHandle *handle);

/* Number of CRCs in the whole reference, also stored in totalCount; the
 * position is restored, so it may be asked between sequential checks. 0 for a
 * generating checker; with no file bound, 0 and totalCount unchanged. */
FRAMESIG_API uint32_t VideoCRCCheckerTotalCRCCount(VideoCRCCheckerHandle *handle);

/* Skips one frame: consumes its reference entry (if any is left) and
 * advances frameCount, so the next sequential check stays in step. A
 * generating checker writes no line for it. Does nothing with no file bound. */
FRAMESIG_API void VideoCRCCheckerSkipFrameCRCCheck(VideoCRCCheckerHandle *handle);

/* ------------------------------------------------------------------------ */
/* MISR kind.                                                               */
/* ------------------------------------------------------------------------ */

/* The MISR frame check has no exported name: it is ops.checkFrame of a MISR
 * handle, called with the frame's VideoMISRPayload as info. It sets the match
 * flag on every path (0 for a duplicate too), refuses a payload whose
 * first-field bufferCount is above VIDEO_MISR_MAX_BUFFERS with
 * VIDEO_CRC_ERR_BAD_PARAM before touching anything, and, when recording,
 * flushes the frame's lines before it returns: a write or flush that fails
 * gives VIDEO_CRC_ERR_BAD_PARAM with match 0. Its counters misrFrameNum and
 * frameCount stop at 0xFFFFFFFF rather than wrap. */

/* Number of reference lines from the current position to the end of the
 * reference (or to a line that does not begin with a decimal number). The
 * file is left where the reading stopped, normally at its end. With
 * skipDuplicates set, a line that repeats the previous frame is not counted:
 * one whose DPB luma, DPB chroma, OPB luma and OPB chroma equal prevRecord's
 * first-field buffer 0 and whose crop window (crop_width, crop_height,
 * crop_x, crop_y) equals prevRecord's. Returns 0 with no file bound. The
 * count stops at 0xFFFFFFFF. */
FRAMESIG_API uint32_t VideoCRCCheckerGetPendingMISRCount(VideoCRCCheckerHandle *handle);

/* Number of data lines in the whole reference, first- and second-field lines
 * alike; also stored in totalCount. The file position is restored, so the
 * query may be made between two sequential checks. Returns 0 with no file
 * bound (totalCount unchanged). The count stops at 0xFFFFFFFF. */
FRAMESIG_API uint32_t VideoCRCCheckerTotalMISRCount(VideoCRCCheckerHandle *handle);

/* Skips one frame: logs "Skipping one frame MISR Check" (debug) and the mark
 * "0", and advances frameCount (stopping at 0xFFFFFFFF). Reads and writes
 * nothing: in sequential mode the next frame meets the skipped frame's set.
 * Does nothing with no file bound. */
FRAMESIG_API void VideoCRCCheckerSkipFrameMISRCheck(VideoCRCCheckerHandle *handle);

/* ------------------------------------------------------------------------ */
/* Provided for clients.                                                    */
/* ------------------------------------------------------------------------ */

/* A 32-bit integer provided for clients, zero at load; the library never
 * reads or writes it. */
FRAMESIG_API extern int32_t CRCMetaInterlaceType;

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* FRAMESIG_H */
