"""The samples every example runs on are what the pages say they are: an
H.264 clip, its decode as ffmpeg makes it, and a MISR payload stream whose
reference holds the signatures the payloads carry."""

from __future__ import annotations

import os
import shutil
import subprocess
import zlib

import pytest

from doc_pages import SOURCE_DIR

SAMPLES = SOURCE_DIR / "samples"
WIDTH, HEIGHT, FRAMES = 176, 144, 24
LUMA_BYTES = WIDTH * HEIGHT
FRAME_BYTES = LUMA_BYTES * 3 // 2
FRAMESIG = os.environ.get("FRAMESIG_CLI", "framesig")


def tool(name):
    if shutil.which(name) is None:
        pytest.skip(f"{name} is not installed")
    return name


def test_the_clip_is_h264_and_decodes_to_the_raw_sample():
    probe = subprocess.run([tool("ffprobe"), "-v", "error", "-select_streams", "v:0",
                            "-show_entries", "stream=codec_name,width,height,nb_frames",
                            "-of", "default=noprint_wrappers=1", str(SAMPLES / "clip.mp4")],
                           capture_output=True, text=True, check=True).stdout.split()
    assert probe == ["codec_name=h264", f"width={WIDTH}", f"height={HEIGHT}", f"nb_frames={FRAMES}"]
    decoded = subprocess.run([tool("ffmpeg"), "-v", "error", "-i", str(SAMPLES / "clip.mp4"),
                              "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "nv12", "-"],
                             capture_output=True, check=True).stdout
    assert decoded == (SAMPLES / "clip_nv12.yuv").read_bytes()


def test_the_misr_reference_holds_the_payloads_signatures():
    clip = (SAMPLES / "clip_nv12.yuv").read_bytes()
    expected = []
    for start in range(0, len(clip), FRAME_BYTES):
        luma = zlib.crc32(clip[start:start + LUMA_BYTES])
        chroma = zlib.crc32(clip[start + LUMA_BYTES:start + FRAME_BYTES])
        expected.append([f"{luma:08x}", f"{chroma:08x}"] * 2 +
                        [str(WIDTH), str(HEIGHT), str(WIDTH), str(HEIGHT), "0", "0", "8", "8"])
    lines = (SAMPLES / "clip.misr").read_text().splitlines()
    assert lines[0].startswith("Displaying Order Frame No, DPB Luma Misr")
    rows = [[column.strip() for column in line.split(",")] for line in lines[1:]]
    assert [row[0] for row in rows] == [str(frame) for frame in range(FRAMES)]
    assert [row[1:] for row in rows] == expected
    assert (SAMPLES / "clip.payloads").stat().st_size == FRAMES * 800
    check = subprocess.run([FRAMESIG, "check", "--quiet", "--ref", str(SAMPLES / "clip.misr"),
                            str(SAMPLES / "clip.payloads")], capture_output=True, text=True)
    assert check.returncode == 0, check.stdout + check.stderr
