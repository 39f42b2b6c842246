#!/usr/bin/env python3
"""Writes a stream of MISR payloads for the sample clip: one 800-byte
decoder metadata block (VideoMISRPayload in include/framesig.h) per frame,
the blocks one after another, as a decoder harness would dump them.

No decoder here has MISR registers, so the signatures stand in for a
decoder's: each frame's DPB luma and chroma signatures are the CRC-32
(zlib.crc32) of its luma and chroma planes in the NV12 decode, and the OPB
ones equal them, the output being the decoded picture itself. Every frame is
progressive (one field) and held in one buffer, 8-bit NV12, uncropped.

Usage: make_misr_payloads.py CLIP_NV12 WIDTH HEIGHT OUT
"""

import struct
import sys
import zlib

PAYLOAD_BYTES = 800
# Offsets and values as include/framesig.h lays the block out.
PIXEL_FORMAT_OFFSET = 32
RECORD_OFFSET = 40
FIRST_FIELD_COUNT_OFFSET = RECORD_OFFSET + 9 * 4
SECOND_FIELD_COUNT_OFFSET = FIRST_FIELD_COUNT_OFFSET + 33 * 4
VERSION_OFFSET = 604
ENTRIES_OFFSET = 608
ENTRY_BYTES = 40
PIXEL_FORMAT_NV12 = 0x3231564E
PAYLOAD_VERSION = 0x00010000
TAG_DPB = 0x03000153
TAG_OPB = 0x03000154
BITDEPTH_8 = 0


def payload(width, height, luma, chroma):
    data = bytearray(PAYLOAD_BYTES)
    struct.pack_into("<II", data, PIXEL_FORMAT_OFFSET, PIXEL_FORMAT_NV12, 0)
    # The frame number is stamped by the recorder; the crop is the whole picture.
    struct.pack_into("<9I", data, RECORD_OFFSET, 0, width, height, width, height, 0, 0,
                     BITDEPTH_8, BITDEPTH_8)
    struct.pack_into("<I", data, FIRST_FIELD_COUNT_OFFSET, 1)
    struct.pack_into("<I", data, SECOND_FIELD_COUNT_OFFSET, 0)
    struct.pack_into("<I", data, VERSION_OFFSET, PAYLOAD_VERSION)
    for index, tag in enumerate((TAG_DPB, TAG_OPB)):
        struct.pack_into("<IIII", data, ENTRIES_OFFSET + index * ENTRY_BYTES, tag, 0, luma, chroma)
    return bytes(data)


def main():
    clip, width, height, out = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    luma_bytes = width * height
    frame_bytes = luma_bytes * 3 // 2
    data = open(clip, "rb").read()
    if not data or len(data) % frame_bytes:
        sys.exit(f"{clip}: {len(data)} bytes is not a whole number of {width}x{height} NV12 frames")
    with open(out, "wb") as stream:
        for start in range(0, len(data), frame_bytes):
            frame = data[start:start + frame_bytes]
            stream.write(payload(width, height, zlib.crc32(frame[:luma_bytes]),
                                 zlib.crc32(frame[luma_bytes:])))


if __name__ == "__main__":
    main()
