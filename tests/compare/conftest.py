"""Fixtures of the compare tests: the framesig command, raw frames made with
numpy or decoded by ffmpeg, and numpy's own numbers for a pair of planes."""
import json
import os
import shutil
import subprocess

import numpy as np
import pytest

FORMATS = {
    # name: (numpy dtype, two planes, ffmpeg pix_fmt, chroma shift x, y)
    "nv12": (np.uint8, True, "nv12", 1, 1),
    "i420": (np.uint8, False, "yuv420p", 1, 1),
    "p010": (np.uint16, True, "p010le", 1, 1),
    "i420p10": (np.uint16, False, "yuv420p10le", 1, 1),
    "i444": (np.uint8, False, "yuv444p", 0, 0),
    "i422p10": (np.uint16, False, "yuv422p10le", 1, 0),
    "i420p12": (np.uint16, False, "yuv420p12le", 1, 1),
}
PEAKS = {"nv12": 255, "i420": 255, "p010": 1023 * 64, "i420p10": 1023, "i444": 255,
         "i422p10": 1023, "i420p12": 4095}


@pytest.fixture
def cli():
    path = os.environ.get("FRAMESIG_CLI", "")
    if not path:
        pytest.skip("the framesig command is not built")
    return path


def run(cli, *args, check=None):
    result = subprocess.run([cli, *map(str, args)], capture_output=True, text=True)
    if check is not None:
        assert result.returncode == check, result.stdout + result.stderr
    return result


SCHEMA = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "framesig", "compare",
                      "compare_report.schema.json")


def compare_json(cli, tmp_path, a, b, fmt, size, *extra, status=None):
    """The report of framesig compare, held to its JSON Schema where
    python3-jsonschema is installed."""
    out = tmp_path / "report.json"
    result = run(cli, "compare", "--size", "%dx%d" % size, "--format", fmt, "--json", out,
                 *extra, a, b, check=status)
    report = json.loads(out.read_text())
    try:
        import jsonschema
    except ImportError:
        return report, result
    with open(SCHEMA) as schema:
        jsonschema.validate(report, json.load(schema))
    return report, result


def planes(frame, fmt, width, height):
    """The planes of one frame, as the command names them."""
    dtype, two, _, sx, sy = FORMATS[fmt]
    frame = frame.view(dtype)
    luma = width * height
    cw, ch = -(-width // (1 << sx)), -(-height // (1 << sy))
    out = {"y": frame[:luma].reshape(height, width)}
    if two:
        out["uv"] = frame[luma:luma + 2 * cw * ch].reshape(ch, 2 * cw)
    else:
        out["u"] = frame[luma:luma + cw * ch].reshape(ch, cw)
        out["v"] = frame[luma + cw * ch:luma + 2 * cw * ch].reshape(ch, cw)
    return out


def frame_samples(fmt, width, height):
    _, _, _, sx, sy = FORMATS[fmt]
    cw, ch = -(-width // (1 << sx)), -(-height // (1 << sy))
    return width * height + 2 * cw * ch


def oracle(a, b, peak):
    """numpy's PSNR, largest difference, differing count and box."""
    d = np.abs(a.astype(np.int64) - b.astype(np.int64))
    mse = float((d * d).mean())
    ys, xs = np.nonzero(d)
    box = [0, 0, 0, 0]
    if len(xs):
        box = [int(xs.min()), int(ys.min()), int(xs.max() - xs.min() + 1),
               int(ys.max() - ys.min() + 1)]
    psnr = None if mse == 0 else 10 * np.log10(peak * peak / mse)
    return psnr, int(d.max()), int(np.count_nonzero(d)), box


def need_ffmpeg():
    if shutil.which("ffmpeg") is None:
        pytest.skip("ffmpeg is not installed")


def decode(clip, fmt, out, frames=None, vf=None):
    need_ffmpeg()
    cmd = ["ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i", str(clip)]
    if frames:
        cmd += ["-frames:v", str(frames)]
    if vf:
        cmd += ["-vf", vf]
    cmd += ["-f", "rawvideo", "-pix_fmt", FORMATS[fmt][2], str(out)]
    subprocess.run(cmd, check=True)
    return out
