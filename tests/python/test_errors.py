"""Every error raises the right exception and leaves the reference intact:
a refused frame neither consumes a reference entry nor writes a line."""

from __future__ import annotations

import errno
import gc
import os
import shutil

import pytest

import framesig
from conftest import SAMPLES, SAMPLE_SIZE, sample_frames

np = pytest.importorskip("numpy")

LAYOUT = framesig.Layout("nv12", *SAMPLE_SIZE)
WIDTH, HEIGHT = SAMPLE_SIZE


def first_frame():
    return sample_frames()[0]


# name, frame builder, layout, exception
BAD_FRAMES = [
    ("one_byte_short", lambda: first_frame().tobytes()[:-1], LAYOUT, ValueError),
    ("rows_short", lambda: first_frame()[:-1], LAYOUT, ValueError),
    ("padded_layout_larger", lambda: first_frame(),
     framesig.Layout("nv12", WIDTH, HEIGHT, stride=WIDTH + 16, plane_height=HEIGHT), ValueError),
    ("str", lambda: "not a frame", LAYOUT, TypeError),
    ("int", lambda: 7, LAYOUT, TypeError),
    ("list", lambda: list(first_frame().ravel()), LAYOUT, TypeError),
    ("float_samples", lambda: first_frame().astype(np.float32), LAYOUT, TypeError),
    ("uint16_for_8_bit", lambda: np.zeros(LAYOUT.frame_bytes, np.uint16), LAYOUT, TypeError),
    ("big_endian_samples", lambda: np.zeros(WIDTH * HEIGHT * 3, ">u2"),
     framesig.Layout("p010", WIDTH, HEIGHT), TypeError),
    ("view_of_part", lambda: np.zeros((HEIGHT * 3 // 2, WIDTH + 16), np.uint8)[:, :WIDTH],
     LAYOUT, ValueError),
    ("three_dimensions", lambda: first_frame().reshape(HEIGHT * 3 // 2, WIDTH, 1), LAYOUT,
     ValueError),
    ("rows_not_a_frame", lambda: first_frame().reshape(-1, WIDTH)[:-5], LAYOUT, ValueError),
    ("not_a_layout", lambda: first_frame(), ("nv12", WIDTH, HEIGHT), TypeError),
    # layouts the library does not support
    ("two_plane_crop_not_at_origin", lambda: first_frame(),
     framesig.Layout("nv12", WIDTH, HEIGHT, crop=(2, 0, 100, 100)), ValueError),
    ("three_plane_odd_crop", lambda: first_frame(),
     framesig.Layout("i420", WIDTH, HEIGHT, crop=(0, 0, 101, 100)), ValueError),
]


@pytest.fixture
def reference(tmp_path):
    path = tmp_path / "clip.yuvs"
    shutil.copyfile(SAMPLES / "clip_nv12.yuvs", path)
    return path


@pytest.mark.parametrize("name, make_frame, layout, exception", BAD_FRAMES,
                         ids=[case[0] for case in BAD_FRAMES])
def test_a_refused_frame_consumes_no_reference_entry(reference, name, make_frame, layout,
                                                     exception):
    before = reference.read_bytes()
    with framesig.Checker.check(reference) as checker:
        with pytest.raises(exception):
            checker.check_frame(make_frame(), layout)
        verdict = checker.check_frame(first_frame(), LAYOUT)
    assert (verdict.frame_index, verdict.match) == (0, True)
    assert reference.read_bytes() == before


@pytest.mark.parametrize("name, make_frame, layout, exception", BAD_FRAMES,
                         ids=[case[0] for case in BAD_FRAMES])
def test_a_refused_frame_writes_no_line(tmp_path, name, make_frame, layout, exception):
    output = tmp_path / "out.yuvs"
    frames = sample_frames()
    with framesig.Checker.record(output) as recorder:
        recorder.check_frame(frames[0], LAYOUT)
        with pytest.raises(exception):
            recorder.check_frame(make_frame(), layout)
        recorder.check_frame(frames[1], LAYOUT)
    lines = output.read_text().split()
    assert [int(line, 16) for line in lines] == [framesig.crc(f, LAYOUT) for f in frames[:2]]


@pytest.mark.parametrize("name, make_frame, layout, exception", BAD_FRAMES,
                         ids=[case[0] for case in BAD_FRAMES])
def test_crc_refuses_the_same_frames(name, make_frame, layout, exception):
    with pytest.raises(exception):
        framesig.crc(make_frame(), layout)


BAD_LAYOUTS = [
    ("unknown_format", ("yuy2", 16, 16), {}, ValueError),
    ("format_not_str", (12, 16, 16), {}, TypeError),
    ("zero_width", ("nv12", 0, 16), {}, ValueError),
    ("width_str", ("nv12", "16", 16), {}, TypeError),
    ("height_float", ("nv12", 16, 16.0), {}, TypeError),
    ("stride_below_width", ("nv12", 16, 16), {"stride": 15}, ValueError),
    ("plane_height_below_height", ("nv12", 16, 16), {"plane_height": 15}, ValueError),
    ("crop_outside", ("nv12", 16, 16), {"crop": (0, 0, 17, 16)}, ValueError),
    ("crop_empty", ("i420", 16, 16), {"crop": (0, 0, 0, 16)}, ValueError),
    ("crop_three_values", ("nv12", 16, 16), {"crop": (0, 0, 16)}, ValueError),
    ("crop_not_a_sequence", ("nv12", 16, 16), {"crop": 16}, TypeError),
    ("crop_negative", ("nv12", 16, 16), {"crop": (-1, 0, 8, 8)}, ValueError),
    ("odd_stride_of_16_bit_samples", ("p010", 16, 16), {"stride": 33}, ValueError),
    ("p010_stride_not_whole_sample_pairs", ("p010", 15, 16), {"stride": 30}, ValueError),
    ("i420p10_stride_not_whole_samples", ("i420p10", 15, 16), {"stride": 31}, ValueError),
    ("more_than_4_gib", ("nv12", 65536, 65536), {}, ValueError),
    ("beyond_32_bits", ("nv12", 1 << 32, 16), {}, ValueError),
]


@pytest.mark.parametrize("name, args, options, exception", BAD_LAYOUTS,
                         ids=[case[0] for case in BAD_LAYOUTS])
def test_bad_layouts_are_refused(name, args, options, exception):
    with pytest.raises(exception):
        framesig.Layout(*args, **options)


def test_a_packed_p010_frame_of_an_odd_width_does_not_exist():
    layout = framesig.Layout("p010", 15, 16)  # a 2-D array may still give its stride
    with pytest.raises(ValueError):
        layout.frame_bytes
    with pytest.raises(ValueError):
        framesig.crc(bytes(2 * 16 * 16 * 3), layout)
    padded = np.zeros((24, 16), np.uint16)  # rows of 32 bytes
    framesig.crc(padded, layout)


def test_open_errors_name_the_path_and_reason(tmp_path):
    missing = tmp_path / "missing.yuvs"
    with pytest.raises(FileNotFoundError) as raised:
        framesig.Checker.check(missing)
    assert raised.value.filename == str(missing) and raised.value.errno == errno.ENOENT
    (tmp_path / "dir.yuvs").mkdir()
    with pytest.raises(IsADirectoryError):
        framesig.Checker.check(tmp_path / "dir.yuvs")
    target = tmp_path / "no_such_dir" / "out.yuvs"
    with pytest.raises(FileNotFoundError) as raised:
        framesig.Checker.record(target)
    assert raised.value.filename == str(target)
    # The library composes paths of at most 599 characters.
    deep = tmp_path / ("d" * 200) / ("d" * 200) / ("d" * 200)
    deep.mkdir(parents=True)
    with pytest.raises(OSError) as raised:
        framesig.Checker.record(deep / "out.yuvs")
    assert raised.value.errno == errno.ENAMETOOLONG and not (deep / "out.yuvs").exists()


def test_a_write_failure_raises_oserror():
    if not os.path.exists("/dev/full"):
        pytest.skip("no /dev/full to fail writes")
    with framesig.Checker.record("/dev/full") as recorder:
        with pytest.raises(OSError) as raised:
            recorder.check_frame(first_frame(), LAYOUT)
    assert raised.value.errno == errno.ENOSPC and raised.value.filename == "/dev/full"


BAD_REFERENCES = [
    ("empty", "ref.yuvs", b"", {}, ValueError),
    ("misr_named_yuvs", "ref.yuvs", None, {}, ValueError),
    ("crc_named_misr", "ref.misr", b"AC338620\n", {}, ValueError),
    ("crc_checked_as_misr", "ref.txt", b"AC338620\n", {"kind": "misr"}, ValueError),
    ("kind_other_than_extension", "ref.yuvs", b"AC338620\n", {"kind": "misr"}, ValueError),
    ("unknown_extension", "ref.txt", b"AC338620\n", {}, ValueError),
    ("unknown_kind", "ref.yuvs", b"AC338620\n", {"kind": "sha1"}, ValueError),
    ("kind_not_str", "ref.yuvs", b"AC338620\n", {"kind": 0}, TypeError),
    ("not_hex", "ref.yuvs", b"hello\n", {}, ValueError),
]
MISR_TITLE = (
    b"Displaying Order Frame No, DPB Luma Misr, DPB Chroma Misr, OPB Luma Misr, OPB Chroma Misr, "
    b"width, height, crop_width, crop_height, crop_x, crop_y, bitdepthY, bitdepthC\n")


@pytest.mark.parametrize("name, file_name, text, options, exception", BAD_REFERENCES,
                         ids=[case[0] for case in BAD_REFERENCES])
def test_bad_references_are_refused_untouched(tmp_path, name, file_name, text, options,
                                              exception):
    path = tmp_path / file_name
    path.write_bytes(MISR_TITLE if text is None else text)
    before = path.read_bytes()
    with pytest.raises(exception):
        framesig.Checker.check(path, **options)
    assert path.read_bytes() == before


def test_wrong_calls_for_the_kind_and_closed_checkers(reference, tmp_path):
    with framesig.Checker.check(reference) as checker:
        with pytest.raises(TypeError):
            checker.check_misr(bytes(800))
    with pytest.raises(ValueError):
        checker.check_frame(first_frame(), LAYOUT)
    for query in ("pending", "total", "previous"):
        with pytest.raises(ValueError):
            getattr(checker, query)
    with pytest.raises(ValueError):
        checker.skip()
    with framesig.Checker.record(tmp_path / "out.misr", "misr") as recorder:
        with pytest.raises(TypeError):
            recorder.check_frame(first_frame(), LAYOUT)
        with pytest.raises(ValueError):
            recorder.check_misr(bytes(799))
        with pytest.raises(TypeError):
            recorder.check_misr("payload")
    assert (tmp_path / "out.misr").read_bytes() == MISR_TITLE
    with pytest.raises(TypeError):
        framesig.Checker.check(12)


@pytest.mark.parametrize("mask, exception", [("1", TypeError), (1.0, TypeError),
                                             (-1, ValueError), (1 << 31, ValueError)])
def test_bad_log_masks_are_refused(mask, exception):
    with pytest.raises(exception):
        framesig.set_log_mask(mask)


@pytest.mark.parametrize("kind, exception", [("misr", ValueError), ("sha1", ValueError),
                                             (1, TypeError)])
def test_a_refused_recording_leaves_the_existing_reference(reference, kind, exception):
    before = reference.read_bytes()
    with pytest.raises(exception):
        framesig.Checker.record(reference, kind)
    assert reference.read_bytes() == before


def test_recording_onto_a_directory_raises_oserror(tmp_path):
    (tmp_path / "taken.yuvs").mkdir()
    with pytest.raises(IsADirectoryError):
        framesig.Checker.record(tmp_path / "taken.yuvs")
    with pytest.raises(OSError):
        framesig.Checker.record(str(tmp_path) + "/")


GOLDEN = b"0A0B0C0D\n"


def test_a_reference_being_recorded_is_locked_against_every_recorder(tmp_path, command):
    reference = tmp_path / "ref.yuvs"
    reference.write_bytes(GOLDEN)
    frames = sample_frames()
    raw = tmp_path / "other.yuv"
    raw.write_bytes(frames[2].tobytes())
    with framesig.Checker.record(reference) as first:
        first.check_frame(frames[0], LAYOUT)
        with pytest.raises(BlockingIOError) as raised:
            framesig.Checker.record(reference)
        assert raised.value.filename == str(reference)
        assert "another recording of it is under way" in raised.value.strerror
        by_command = command.run(["record", "--force", "-o", str(reference), "--size", "176x144",
                                  str(raw)],
                                 check=False)
        assert by_command.returncode == 2
        assert f"cannot record {reference}: another recording" in by_command.stderr
        first.check_frame(frames[1], LAYOUT)
    assert [int(line, 16) for line in reference.read_text().split()] == \
        [framesig.crc(f, LAYOUT) for f in frames[:2]]
    assert not (tmp_path / "ref.yuvs.lock").exists()


def _cut_short_by_an_exception(reference, frames):
    with pytest.raises(RuntimeError):
        with framesig.Checker.record(reference) as recorder:
            for frame in frames:
                recorder.check_frame(frame, LAYOUT)
            raise RuntimeError("the decoder failed")


def _never_closed(reference, frames):
    recorder = framesig.Checker.record(reference)
    for frame in frames:
        recorder.check_frame(frame, LAYOUT)
    del recorder
    gc.collect()


@pytest.mark.parametrize("end", [_cut_short_by_an_exception, _never_closed],
                         ids=["exception", "never_closed"])
@pytest.mark.parametrize("recorded", [0, 2])
def test_a_recording_that_did_not_complete_leaves_the_reference(tmp_path, end, recorded):
    reference = tmp_path / "ref.yuvs"
    reference.write_bytes(GOLDEN)
    frames = sample_frames()[:recorded]
    end(reference, frames)
    assert reference.read_bytes() == GOLDEN
    partial = tmp_path / "ref.yuvs.partial"
    if recorded:
        assert [int(line, 16) for line in partial.read_text().split()] == \
            [framesig.crc(f, LAYOUT) for f in frames]
    else:
        assert not partial.exists()
    assert not (tmp_path / "ref.yuvs.lock").exists()
