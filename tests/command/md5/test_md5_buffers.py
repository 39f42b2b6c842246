"""Python's hashlib is the oracle of the MD5 kind on padded and cropped
buffers: framesig hashes exactly the crop of every plane, packed, whatever
the stride and plane height around it hold."""
import hashlib

import numpy as np
import pytest

from conftest import run

# framesig's name, planes ("two": luma then interleaved chroma; "three":
# luma, then two chroma planes in memory order), bytes per sample, chroma
# subsampling (x, y) as divisors.
FORMATS = {
    "nv12": ("two", 1, 2, 2), "p010": ("two", 2, 2, 2),
    "i420": ("three", 1, 2, 2), "yv12": ("three", 1, 2, 2), "i420p10": ("three", 2, 2, 2),
    "i420p12": ("three", 2, 2, 2), "i422": ("three", 1, 2, 1), "i422p10": ("three", 2, 2, 1),
    "i444": ("three", 1, 1, 1), "i444p10": ("three", 2, 1, 1),
}

# format, width, height, stride (bytes), plane height, crop (x, y, w, h).
CASES = [
    ("nv12", 64, 48, 80, 64, (0, 0, 32, 16)),
    ("nv12", 63, 47, 64, 47, (0, 0, 63, 47)),
    ("p010", 63, 47, 160, 50, (2, 4, 40, 30)),
    ("i420", 66, 34, 80, 40, (2, 2, 32, 16)),
    ("yv12", 66, 34, 80, 40, (3, 1, 31, 15)),
    ("i420p10", 63, 46, 160, 64, (0, 0, 62, 46)),
    ("i420p12", 40, 30, 96, 32, (4, 2, 30, 20)),
    ("i422", 64, 48, 72, 50, (2, 3, 30, 21)),
    ("i422p10", 33, 17, 80, 20, (1, 1, 31, 15)),
    ("i444", 35, 19, 40, 21, (5, 3, 17, 9)),
    ("i444p10", 32, 16, 80, 16, (0, 0, 32, 16)),
]


def planes(fmt, stride, plane_height):
    """(offset, stride, rows, shift x, shift y) of each plane of a frame."""
    kind, sample, sx, sy = FORMATS[fmt]
    luma = stride * plane_height
    if kind == "two":
        chroma_stride = stride + stride % 2
        return [(0, stride, plane_height, 1, 1), (luma, chroma_stride, -(-plane_height // 2), 2, 2)]
    chroma_stride = -(-stride // (sample * sx)) * sample
    chroma_rows = -(-plane_height // sy)
    return [(0, stride, plane_height, 1, 1),
            (luma, chroma_stride, chroma_rows, sx, sy),
            (luma + chroma_stride * chroma_rows, chroma_stride, chroma_rows, sx, sy)]


def crop_md5(frame, fmt, stride, plane_height, crop):
    """The MD5 of the crop of each plane, from the numbers alone."""
    kind, sample, _, _ = FORMATS[fmt]
    x, y, w, h = crop
    digest = hashlib.md5()
    for index, (offset, plane_stride, rows, sx, sy) in enumerate(planes(fmt, stride,
                                                                        plane_height)):
        plane = frame[offset:offset + plane_stride * rows].reshape(rows, plane_stride)
        # Interleaved chroma pairs count as one column of two samples.
        pair = 2 if kind == "two" and index == 1 else 1
        first_x, last_x = x // sx, (x + w - 1) // sx
        first_y, last_y = y // sy, (y + h - 1) // sy
        part = plane[first_y:last_y + 1,
                     first_x * sample * pair:(last_x + 1) * sample * pair]
        digest.update(np.ascontiguousarray(part).tobytes())
    return digest.hexdigest()


@pytest.mark.parametrize("case", CASES, ids=[f"{c[0]} {c[1]}x{c[2]} crop {c[5]}" for c in CASES])
def test_padded_and_cropped_frames_hash_their_crop(framesig, tmp_path, case):
    fmt, width, height, stride, plane_height, crop = case
    layout = planes(fmt, stride, plane_height)
    frame_bytes = layout[-1][0] + layout[-1][1] * layout[-1][2]
    rng = np.random.default_rng(27)
    frames = [rng.integers(0, 256, frame_bytes, dtype=np.uint8) for _ in range(3)]
    raw = tmp_path / "frames.yuv"
    raw.write_bytes(b"".join(f.tobytes() for f in frames))
    recorded = tmp_path / "frames.md5"
    run(framesig, "record", raw, "-o", recorded, "--size", f"{width}x{height}", "--format", fmt,
        "--stride", stride, "--plane-height", plane_height, "--crop",
        ",".join(str(n) for n in crop), "-q")
    expected = [crop_md5(f, fmt, stride, plane_height, crop) for f in frames]
    assert recorded.read_text().split() == expected
