// The client-allocated structures have layouts fixed by the decoder side and
// by existing clients. These assertions pin them for LP64 (64-bit Arm and
// x86-64 share the layout), so a change that moves a field fails to build.
#include <stddef.h>

#include "framesig.h"

namespace framesig {

namespace {
// Four bytes; the record's offsets below are counted in these words.
constexpr size_t kWord = sizeof(uint32_t);
}  // namespace

static_assert(sizeof(VideoMISRField) == 132, "VideoMISRField is 33 words");
// 9 leading words and two fields of 33 words each: 9 + 2 * 33 = 75 words, or 300 bytes.
static_assert(sizeof(VideoMISRRecord) == 300, "VideoMISRRecord is 75 words");
static_assert(offsetof(VideoMISRRecord, fields) == 9 * kWord, "fields start at word 9");
static_assert(offsetof(VideoMISRRecord, fields[0].dpbLuma) == 10 * kWord,
              "first-field dpbLuma[0] is word 10");
// One field further on than the first: 10 + 33 = 43. Each field has one word ahead of its dpbLuma.
static_assert(offsetof(VideoMISRRecord, fields[1].dpbLuma) == 43 * kWord,
              "second-field dpbLuma[0] is word 43");

static_assert(sizeof(VideoCRCFrameInfo) == 32, "VideoCRCFrameInfo is eight words");
static_assert(offsetof(VideoCRCFrameInfo, cropY) == 28, "cropY is the last word");

static_assert(sizeof(VideoMISREntry) == 40, "an entry is 40 bytes");
static_assert(offsetof(VideoMISRPayload, pixelFormat) == 32, "pixelFormat at byte 32");
static_assert(offsetof(VideoMISRPayload, pictureFlags) == 36, "pictureFlags at byte 36");
static_assert(offsetof(VideoMISRPayload, record) == 40, "record at byte 40");
static_assert(offsetof(VideoMISRPayload, version) == 604, "version at byte 604");
static_assert(offsetof(VideoMISRPayload, entries) == 608, "entries from byte 608");
// Entries follow the version word directly (604 + 4 = 608) and are 40 bytes apart: 608 + 3 * 40 =
// 728. The fourth ends at 768, where the tail starts.
static_assert(offsetof(VideoMISRPayload, entries[3]) == 728, "fourth entry at byte 728");
static_assert(offsetof(VideoMISRPayload, tail) == 768, "tail at byte 768");
// Only a lower bound, unlike the exact sizes above: the tail must have at least 800 - 768 = 32
// bytes.
static_assert(sizeof(VideoMISRPayload) >= 800, "a payload is at least 800 bytes");

// The handle holds pointers, so its offsets hold only where a pointer has 8 bytes. A 32-bit build
// stops here.
static_assert(sizeof(void *) == 8, "the layouts below are those of LP64");
static_assert(offsetof(VideoCRCCheckerHandle, fileName) == 0, "handle field 1");
static_assert(offsetof(VideoCRCCheckerHandle, outputDir) == 300, "handle field 2");
static_assert(offsetof(VideoCRCCheckerHandle, file) == 600, "handle field 3");
static_assert(offsetof(VideoCRCCheckerHandle, kind) == 608, "handle field 4");
static_assert(offsetof(VideoCRCCheckerHandle, kindTag) == 616, "handle field 5");
static_assert(offsetof(VideoCRCCheckerHandle, polynomial) == 624, "handle field 6, CRC member");
static_assert(offsetof(VideoCRCCheckerHandle, crcTable) == 628, "CRC table follows polynomial");
// The same offset as polynomial: the CRC and MISR members share storage, so writing one kind's
// state overwrites the other's. The handle's kind tells which one is in use.
static_assert(offsetof(VideoCRCCheckerHandle, prevRecord) == 624, "handle field 6, MISR member");
// The CRC member sets the size of the shared part: 1652 - 628 = 1024 bytes of table, which is 256
// words. The 300-byte MISR record ends well before that.
static_assert(offsetof(VideoCRCCheckerHandle, prevCrc) == 1652, "handle field 7");
static_assert(offsetof(VideoCRCCheckerHandle, frameCount) == 1656, "handle field 8");
static_assert(offsetof(VideoCRCCheckerHandle, misrFrameNum) == 1660, "handle field 9");
static_assert(offsetof(VideoCRCCheckerHandle, totalCount) == 1664, "handle field 10");
static_assert(offsetof(VideoCRCCheckerHandle, skipDuplicates) == 1668, "handle field 11");
static_assert(offsetof(VideoCRCCheckerHandle, checkMode) == 1672, "handle field 12");
static_assert(offsetof(VideoCRCCheckerHandle, generate) == 1676, "handle field 13");
static_assert(offsetof(VideoCRCCheckerHandle, skipCheck) == 1680, "handle field 14");
static_assert(offsetof(VideoCRCCheckerHandle, duplicateCount) == 1684, "handle field 15");
static_assert(offsetof(VideoCRCCheckerHandle, ops) == 1688, "handle field 16, last");
static_assert(sizeof(VideoCRCCheckerOps) == 9 * sizeof(void *), "nine entry points");
// 1688 + 9 * 8 = 1760 bytes, with no padding at the end. Clients allocate the handle themselves,
// so a larger one would let the memset in VideoCRCCheckerInit run past the memory of a client
// built with the smaller size.
static_assert(sizeof(VideoCRCCheckerHandle) == 1688 + sizeof(VideoCRCCheckerOps),
              "ops ends the handle");

}  // namespace framesig
