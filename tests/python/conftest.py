"""Shared by the Python package's tests: the framesig command as the oracle,
and frames of random bytes for every layout."""

from __future__ import annotations

import json
import os
import subprocess
from pathlib import Path
from typing import Any, Dict, List, Optional, Sequence

import pytest

SOURCE_DIR = Path(__file__).resolve().parents[2]
SAMPLES = SOURCE_DIR / "samples"
SAMPLE_SIZE = (176, 144)  # the samples' picture, NV12

# 16-bit formats and the 8-bit format of twice the width the command signs
# them as, for a command that does not name them itself.
WIDE_FORMATS = {"p010": "nv12", "i420p10": "i420"}


class Command:
    """The framesig command, run as a program on files of raw frames."""

    def __init__(self, path: str) -> None:
        self.path = path
        help_text = self.run(["record", "--help"], check=False).stdout
        self.formats = {name for name in WIDE_FORMATS if name in help_text}

    def run(self, args: Sequence[str], check: bool = True) -> subprocess.CompletedProcess:
        done = subprocess.run([self.path, *args], capture_output=True, text=True)
        if check and done.returncode not in (0, 1):
            raise AssertionError(f"framesig {' '.join(args)} failed: {done.stderr}")
        return done

    def geometry(self, format: str, width: int, height: int, *, stride: int,
                 plane_height: int, crop: Optional[Sequence[int]] = None) -> List[str]:
        """The command's options for a frame; a 16-bit format the command
        does not know is given as the 8-bit format of twice the width, with
        the horizontal values in bytes."""
        scale = 1
        if format in WIDE_FORMATS and format not in self.formats:
            format, scale = WIDE_FORMATS[format], 2
        args = ["--format", format, "--size", f"{width * scale}x{height}",
                "--stride", str(stride), "--plane-height", str(plane_height)]
        if crop is not None:
            x, y, w, h = crop
            args += ["--crop", f"{x * scale},{y},{w * scale},{h}"]
        return args

    def record(self, frames: bytes, geometry: List[str], workdir: Path) -> List[int]:
        """The CRCs the command records for frames."""
        raw = workdir / "command_input.raw"
        raw.write_bytes(frames)
        reference = workdir / "command.yuvs"
        self.run(["record", "--quiet", "-o", str(reference), *geometry, str(raw)])
        return [int(line, 16) for line in reference.read_text().split()]

    def check_json(self, args: Sequence[str], workdir: Path) -> Dict[str, Any]:
        """The command's JSON report of a check."""
        report = workdir / "command_report.json"
        self.run(["check", "--quiet", "--json", str(report), *args])
        return json.loads(report.read_text())


@pytest.fixture(scope="session")
def command() -> Command:
    path = os.environ.get("FRAMESIG_CLI", "")
    if not path or not os.access(path, os.X_OK):
        pytest.skip("the framesig command is not built: FRAMESIG_CLI names no program "
                    "(CTest sets it to build/default/tools/framesig/framesig)")
    return Command(path)


@pytest.fixture
def rng():
    numpy = pytest.importorskip("numpy")
    return numpy.random.default_rng(20240607)


def sample_frames():
    """The sample clip's decode, one 2-D NV12 array per frame."""
    numpy = pytest.importorskip("numpy")
    width, height = SAMPLE_SIZE
    data = numpy.fromfile(SAMPLES / "clip_nv12.yuv", numpy.uint8)
    return data.reshape(-1, height * 3 // 2, width)
