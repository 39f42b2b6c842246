"""Frames held in Python get the CRCs the framesig command records for the
same bytes: for every format, packed, padded and cropped, whether they come
as bytes, flat arrays or 2-D arrays whose shape gives stride and plane
height."""

from __future__ import annotations

import pytest

import framesig

np = pytest.importorskip("numpy")

FRAMES = 3

# format, width, height, stride (bytes; None: packed), plane height, crop
LAYOUTS = [
    ("nv12", 66, 38, None, None, None),
    ("nv21", 66, 38, None, None, None),
    ("i420", 66, 38, None, None, None),
    ("yv12", 66, 38, None, None, None),
    ("p010", 66, 38, None, None, None),
    ("i420p10", 66, 38, None, None, None),
    # padded rows and planes, as hardware decoders allocate them
    ("nv12", 66, 38, 96, 48, None),
    ("nv21", 66, 38, 80, 40, None),
    ("i420", 66, 38, 96, 48, None),
    ("yv12", 66, 38, 72, 44, None),
    ("p010", 66, 38, 160, 48, None),
    ("i420p10", 66, 38, 192, 40, None),
    # cropped: two-plane crops start at 0,0; three-plane crops are even
    ("nv12", 66, 38, 96, 48, (0, 0, 50, 29)),
    ("nv21", 66, 38, None, None, (0, 0, 17, 38)),
    ("i420", 66, 38, 96, 48, (4, 6, 40, 20)),
    ("yv12", 66, 38, None, None, (10, 2, 56, 36)),
    ("p010", 66, 38, 160, 48, (0, 0, 45, 31)),
    ("i420p10", 66, 38, 192, 40, (6, 4, 30, 24)),
    # odd sizes where the layout rules round chroma up
    ("nv12", 65, 37, None, None, None),
    ("i420", 65, 37, None, None, (0, 0, 64, 36)),
    ("p010", 65, 37, 132, None, None),
]


def layout_id(case):
    format, width, height, stride, plane_height, crop = case
    parts = [format, f"{width}x{height}"]
    if stride:
        parts.append(f"s{stride}")
    if plane_height:
        parts.append(f"h{plane_height}")
    if crop:
        parts.append("crop" + "_".join(map(str, crop)))
    return "-".join(parts)


def sample_bytes(format):
    return 2 if format in ("p010", "i420p10") else 1


def random_frames(rng, layout, count):
    return rng.integers(0, 256, size=(count, layout.frame_bytes), dtype=np.uint8)


def command_crcs(command, tmp_path, frames, layout):
    stride = layout.stride or layout.width * sample_bytes(layout.format)
    geometry = command.geometry(layout.format, layout.width, layout.height, stride=stride,
                                plane_height=layout.plane_height or layout.height,
                                crop=layout.crop)
    return command.record(frames.tobytes(), geometry, tmp_path)


@pytest.mark.parametrize("case", LAYOUTS, ids=layout_id)
def test_crc_and_recording_equal_the_command(command, tmp_path, rng, case):
    format, width, height, stride, plane_height, crop = case
    layout = framesig.Layout(format, width, height, stride=stride, plane_height=plane_height,
                             crop=crop)
    frames = random_frames(rng, layout, FRAMES)
    expected = command_crcs(command, tmp_path, frames, layout)

    assert [framesig.crc(frame.tobytes(), layout) for frame in frames] == expected
    reference = tmp_path / "python.yuvs"
    with framesig.Checker.record(reference) as checker:
        verdicts = [checker.check_frame(frame, layout) for frame in frames]
    assert [v.signature for v in verdicts] == expected
    assert reference.read_bytes() == (tmp_path / "command.yuvs").read_bytes()


TWO_D_LAYOUTS = [case for case in LAYOUTS if case[3] is not None or case[1] % 2 == 0]


@pytest.mark.parametrize("case", TWO_D_LAYOUTS, ids=layout_id)
def test_two_dimensional_arrays_give_stride_and_plane_height(command, tmp_path, rng, case):
    # A decoder buffer as a 2-D array: luma rows, then half as many chroma
    # rows, each row `stride` bytes, in samples of the format's size.
    format, width, height, stride, plane_height, crop = case
    explicit = framesig.Layout(format, width, height, stride=stride, plane_height=plane_height,
                               crop=crop)
    frames = random_frames(rng, explicit, FRAMES)
    expected = command_crcs(command, tmp_path, frames, explicit)

    row_bytes = stride or width * sample_bytes(format)
    rows = explicit.frame_bytes // row_bytes
    dtype = np.uint16 if sample_bytes(format) == 2 else np.uint8
    from_shape = framesig.Layout(format, width, height, crop=crop)
    arrays = [frame.view(dtype).reshape(rows, -1) for frame in frames]
    assert [framesig.crc(array, from_shape) for array in arrays] == expected


def test_padding_outside_the_picture_is_not_signed(rng):
    layout = framesig.Layout("p010", 64, 32, stride=256, plane_height=40)
    frame = random_frames(rng, layout, 1)[0]
    rows = frame.view(np.uint16).reshape(-1, 128)
    packed = np.concatenate([rows[:32, :64].ravel(), rows[40:56, :64].ravel()])
    assert framesig.crc(frame, layout) == framesig.crc(packed, framesig.Layout("p010", 64, 32))


# A 16-bit frame is signed as an 8-bit frame of twice the width: every
# seventh byte of every seventh row, whichever byte of a sample it is.
SAMPLED_ROW = 7 * 128  # row 7 of a 64-pixel-wide 16-bit luma plane
BYTE_CHANGES = [
    (SAMPLED_ROW + 14, True),  # low byte of sample 7
    (SAMPLED_ROW + 7, True),  # high byte of sample 3
    (SAMPLED_ROW + 15, False),  # high byte of sample 7: not sampled
    (SAMPLED_ROW + 128 + 14, False),  # row 8: not sampled
]


@pytest.mark.parametrize("format", ["p010", "i420p10"])
@pytest.mark.parametrize("offset, detected", BYTE_CHANGES)
def test_a_change_is_seen_exactly_in_sampled_bytes(rng, format, offset, detected):
    layout = framesig.Layout(format, 64, 32)
    frame = random_frames(rng, layout, 1)[0]
    changed = frame.copy()
    changed[offset] ^= 0x01
    assert (framesig.crc(changed, layout) != framesig.crc(frame, layout)) == detected
