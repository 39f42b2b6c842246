"""PyAV's decode of an ffmpeg-made clip, checked and recorded by framesig.av,
equals the framesig command's recording of ffmpeg's own raw decode of the
clip, in every format."""

from __future__ import annotations

import shutil
import subprocess

import pytest

import framesig
from conftest import SAMPLES

pytest.importorskip("av", reason="PyAV (python3-av) is not installed")
import framesig.av  # noqa: E402  (after the skip: it needs PyAV)

if shutil.which("ffmpeg") is None:
    pytest.skip("ffmpeg is not installed (Debian's ffmpeg; .ci/run installs it)",
                allow_module_level=True)

SIZE = (176, 144)
FFMPEG = ["ffmpeg", "-nostdin", "-v", "error", "-y"]

# framesig format: ffmpeg's pixel format of the raw decode, and a filter that
# lays it out (yv12 is yuv420p with the chroma planes swapped)
RAW = {
    "nv12": ("nv12", None),
    "nv21": ("nv21", None),
    "i420": ("yuv420p", None),
    "yv12": ("yuv420p", "shuffleplanes=0:2:1"),
    "p010": ("p010le", None),
    "i420p10": ("yuv420p10le", None),
}


def has_encoder(name):
    listing = subprocess.run(["ffmpeg", "-hide_banner", "-encoders"], capture_output=True,
                             text=True).stdout
    return f" {name} " in listing


@pytest.fixture(scope="module")
def ten_bit_clip(tmp_path_factory):
    """A 10-bit clip: HEVC Main10 where libx265 is there, else lossless FFV1."""
    clip = tmp_path_factory.mktemp("clip") / "clip10.mkv"
    if has_encoder("libx265"):
        codec = ["-c:v", "libx265", "-x265-params", "log-level=error", "-pix_fmt", "yuv420p10le"]
    else:
        codec = ["-c:v", "ffv1", "-pix_fmt", "yuv420p10le"]
    subprocess.run([*FFMPEG, "-f", "lavfi", "-i", "testsrc=size=%dx%d:rate=25" % SIZE,
                    "-frames:v", "10", *codec, str(clip)], check=True)
    return clip


def command_reference(command, tmp_path, clip, format):
    """ffmpeg decodes the clip to raw frames of the format; the command records them."""
    pix_fmt, filter_ = RAW[format]
    raw = tmp_path / f"decode.{format}"
    filters = ["-vf", filter_] if filter_ else []
    subprocess.run([*FFMPEG, "-i", str(clip), *filters, "-fps_mode", "passthrough", "-f",
                    "rawvideo", "-pix_fmt", pix_fmt, str(raw)], check=True)
    sample_bytes = 2 if format in ("p010", "i420p10") else 1
    width, height = SIZE
    geometry = command.geometry(format, width, height, stride=width * sample_bytes,
                                plane_height=height)
    command.record(raw.read_bytes(), geometry, tmp_path)
    return tmp_path / "command.yuvs"


CASES = [("clip.mp4", format) for format in RAW] + [("10-bit", "p010"), ("10-bit", "i420p10")]


@pytest.mark.parametrize("clip_name, format", CASES, ids=[f"{c}-{f}" for c, f in CASES])
def test_pyav_decode_equals_the_commands_recording(command, tmp_path, ten_bit_clip, clip_name,
                                                   format):
    clip = SAMPLES / "clip.mp4" if clip_name == "clip.mp4" else ten_bit_clip
    expected = command_reference(command, tmp_path, clip, format)

    recorded = framesig.av.record_file(clip, tmp_path / "pyav.yuvs", format)
    assert (tmp_path / "pyav.yuvs").read_bytes() == expected.read_bytes()
    assert recorded.headline == "PASS (%d frames recorded into %s)" % (
        len(recorded.frames), recorded.reference)
    assert recorded.layout == framesig.Layout(format, *SIZE)

    checked = framesig.av.check_file(clip, expected, format)
    assert checked.passed and checked.not_reached == 0
    assert [v.verdict for v in checked.frames] == [framesig.Verdict.MATCH] * len(
        recorded.frames)


def test_check_file_reports_a_shorter_reference_and_skips(tmp_path):
    clip = SAMPLES / "clip.mp4"
    framesig.av.record_file(clip, tmp_path / "first10.yuvs", frames=10)
    result = framesig.av.check_file(clip, tmp_path / "first10.yuvs", skip={3})
    outcomes = [v.verdict.value for v in result.frames]
    assert outcomes[:10] == ["match"] * 3 + ["skipped"] + ["match"] * 6
    assert set(outcomes[10:]) == {"reference ended"} and not result.passed
    if result.diagnosis is not None:
        causes = [c.cause for c in result.diagnosis.causes]
        assert causes == ["match"] * 3 + [None] + ["match"] * 6 + ["extra"] * 14
        assert result.diagnosis.dropped == []


# The sample's variant: frame 9 dropped and frame 16 shown twice.
VARIANT_FILTER = "select='not(eq(n\\,9))',setpts=N/FRAME_RATE/TB,loop=loop=1:size=1:start=16"


@pytest.mark.parametrize("options, command_options", [({}, []), ({"search": True}, ["--search"])],
                         ids=["sequential", "search"])
def test_check_file_causes_equal_the_command(command, tmp_path, options, command_options):
    if not hasattr(framesig._framesig, "diagnose"):
        pytest.skip("framesig is built without the frame alignment (host/diagnosis)")
    variant = tmp_path / "variant.mkv"  # lossless, so PyAV and ffmpeg decode the same frames
    subprocess.run([*FFMPEG, "-i", str(SAMPLES / "clip.mp4"), "-vf", VARIANT_FILTER,
                    "-fps_mode", "passthrough", "-c:v", "ffv1", str(variant)], check=True)
    raw = tmp_path / "variant.nv12"
    subprocess.run([*FFMPEG, "-i", str(variant), "-fps_mode", "passthrough", "-f", "rawvideo",
                    "-pix_fmt", "nv12", str(raw)], check=True)
    reference = SAMPLES / "clip_nv12.yuvs"
    report = command.check_json(["--ref", str(reference), "--size", "%dx%d" % SIZE,
                                 *command_options, str(raw)], tmp_path)

    result = framesig.av.check_file(variant, reference, **options)
    causes = [{"cause": c.cause, "refIndex": c.ref_index, "displacement": c.displacement}
              for c in result.diagnosis.causes]
    assert causes == [{key: frame.get(key) for key in ("cause", "refIndex", "displacement")}
                      for frame in report["frames"]]
    assert result.diagnosis.dropped == report["dropped"]
    assert result.diagnosis.repeated == report["repeated"]
    assert result.diagnosis.text == report["summary"]["diagnosis"]
    assert result.diagnosis.counts == report["summary"]["causes"]
    first = report["firstDivergence"]
    assert result.diagnosis.first_divergence == (first["frame"], first["refIndex"])
    # What the check came to is the command's, word for word and count for count.
    assert result.headline == report["result"]
    assert result.diagnosis.faults == report["faults"]
    assert result.diagnosis.matched == report["summary"]["matched"]
    assert result.diagnosis.failed == report["summary"]["failed"]
    assert result.passed == report["summary"]["passed"]
    if not options:
        assert result.headline == ("FAIL: reference frame 9 dropped; frame 16 repeats frame 15 "
                                   "(23 of 24 frames match)")


def test_a_duplicate_is_placed_as_the_command_places_it(command, tmp_path):
    """The reference repeats a frame the decode shows once: the checker calls
    the next frame a duplicate and keeps no CRC for it, and the alignment
    still places it by its CRC."""
    if not hasattr(framesig._framesig, "diagnose"):
        pytest.skip("framesig is built without the frame alignment (framesig_diagnosis)")
    raw = tmp_path / "clip.nv12"
    subprocess.run([*FFMPEG, "-i", str(SAMPLES / "clip.mp4"), "-fps_mode", "passthrough", "-f",
                    "rawvideo", "-pix_fmt", "nv12", str(raw)], check=True)
    entries = (SAMPLES / "clip_nv12.yuvs").read_text().split()
    reference = tmp_path / "repeats.yuvs"
    reference.write_text("\n".join(entries[:4] + entries[3:]) + "\n")
    report = command.check_json(["--ref", str(reference), "--size", "%dx%d" % SIZE, str(raw)],
                                tmp_path)

    result = framesig.av.check_file(SAMPLES / "clip.mp4", reference)
    assert [f.verdict.value for f in result.frames] == [f["verdict"] for f in report["frames"]]
    assert "duplicate" in [f["verdict"] for f in report["frames"]]
    causes = [(c.cause, c.ref_index) for c in result.diagnosis.causes]
    assert causes == [(f["cause"], f["refIndex"]) for f in report["frames"]]
