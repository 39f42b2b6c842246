"""Recording and checking streams of frames: a round trip through record and
check, and per-frame verdicts, statuses and CRCs that equal the framesig
command's report of the same frames against the same reference."""

from __future__ import annotations

import pytest

import framesig
from conftest import SAMPLES, SAMPLE_SIZE, sample_frames

np = pytest.importorskip("numpy")

LAYOUT = framesig.Layout("nv12", *SAMPLE_SIZE)


def command_report(command, tmp_path, reference, frames, options):
    raw = tmp_path / "input.yuv"
    raw.write_bytes(b"".join(frame.tobytes() for frame in frames))
    args = ["--ref", str(reference), "--size", "%dx%d" % SAMPLE_SIZE, *options, str(raw)]
    return command.check_json(args, tmp_path)


def as_report_frame(verdict):
    crc = None if verdict.signature is None else "%08X" % verdict.signature
    return {"frame": verdict.frame_index, "verdict": verdict.verdict.value,
            "status": int(verdict.status), "crc": crc}


def library_fields(report):
    """The report's frames with the library's fields only (not the causes the
    command adds)."""
    return [{key: frame[key] for key in ("frame", "verdict", "status", "crc")}
            for frame in report["frames"]]


def test_round_trip_through_record_and_check(tmp_path):
    frames = sample_frames()
    reference = tmp_path / "clip.yuvs"
    with framesig.Checker.record(reference) as recorder:
        recorded = [recorder.check_frame(frame, LAYOUT) for frame in frames]
    assert recorder.closed
    assert {v.verdict for v in recorded} == {framesig.Verdict.RECORDED}
    with framesig.Checker.check(reference) as checker:
        assert checker.total == len(frames)
        checked = [checker.check_frame(frame, LAYOUT) for frame in frames]
        assert checker.pending == 0
    assert all(v.match and v.status == framesig.Status.OK for v in checked)
    assert [v.signature for v in checked] == [v.signature for v in recorded]
    assert [v.frame_index for v in checked] == list(range(len(frames)))


CLIP = list(range(24))
# name, reference frame order, input frame order, checker options, command options
STREAMS = [
    ("dropped_and_repeated", CLIP, CLIP[:9] + CLIP[10:16] + [15] + CLIP[16:], {}, []),
    ("search", CLIP[:20], [0, 5, 3, 22, 19, 19], {"search": True}, ["--search"]),
    ("swapped", CLIP[:8], [0, 1, 3, 2, 4, 5, 6, 7], {}, []),
    ("reference_repeats", [0, 1, 1, 2, 3, 4], [0, 1, 2, 3, 4], {}, []),
    ("reference_repeats_skipped", [0, 1, 1, 1, 2, 3, 4], [0, 1, 2, 3, 4],
     {"skip_duplicates": True}, ["--skip-duplicates"]),
    ("input_longer", CLIP[:4], CLIP[:7], {}, []),
    ("input_shorter", CLIP[:10], CLIP[:6], {}, []),
    ("mismatch", CLIP[:6], [0, 1, 20, 3, 4, 5], {}, []),
]


@pytest.mark.parametrize("name, reference_order, input_order, options, command_options", STREAMS,
                         ids=[case[0] for case in STREAMS])
def test_verdicts_equal_the_command(command, tmp_path, name, reference_order, input_order,
                                    options, command_options):
    frames = sample_frames()
    reference = tmp_path / "ref.yuvs"
    with framesig.Checker.record(reference) as recorder:
        for index in reference_order:
            recorder.check_frame(frames[index], LAYOUT)
    shown = [frames[index] for index in input_order]
    report = command_report(command, tmp_path, reference, shown, command_options)

    with framesig.Checker.check(reference, **options) as checker:
        verdicts = [checker.check_frame(frame, LAYOUT) for frame in shown]
        not_reached = None if options.get("search") else checker.pending
    assert [as_report_frame(v) for v in verdicts] == library_fields(report)
    if not_reached is not None:
        assert not_reached == report["summary"]["notReached"]
    passed = not any(v.failed for v in verdicts) and not not_reached
    assert passed == report["summary"]["passed"]


def test_skipped_frames_keep_the_check_in_step(command, tmp_path):
    frames = sample_frames()[:8]
    skip = {2, 5}
    report = command_report(command, tmp_path, SAMPLES / "clip_nv12.yuvs", frames,
                            ["--skip", "2,5", "--frames", "8"])
    with framesig.Checker.check(SAMPLES / "clip_nv12.yuvs") as checker:
        verdicts = [checker.skip() if index in skip else checker.check_frame(frame, LAYOUT)
                    for index, frame in enumerate(frames)]
        assert checker.pending == 24 - len(frames)
    assert [as_report_frame(v) for v in verdicts] == library_fields(report)


def test_previous_is_the_last_compared_crc():
    frames = sample_frames()
    with framesig.Checker.check(SAMPLES / "clip_nv12.yuvs") as checker:
        verdict = checker.check_frame(frames[0], LAYOUT)
        assert checker.previous == verdict.signature == framesig.crc(frames[0], LAYOUT)


def test_a_recording_leaves_no_sidecar_of_the_reference_it_replaced(command, tmp_path):
    """The command's sidecar tells the layout of the reference it recorded; a
    recording from Python, whose frames may each have their own layout,
    takes it away with the old reference rather than let it mislead a
    check."""
    reference = tmp_path / "clip.yuvs"
    command.run(["record", "--quiet", "-o", str(reference), "--size", "176x144",
                 str(SAMPLES / "clip_nv12.yuv")])
    assert (tmp_path / "clip.yuvs.json").is_file()
    frames = sample_frames()
    with framesig.Checker.record(reference) as recorder:
        for frame in frames[:3]:
            recorder.check_frame(frame, LAYOUT)
    assert len(reference.read_text().split()) == 3
    assert not (tmp_path / "clip.yuvs.json").exists()
