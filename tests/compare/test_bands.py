"""record --bands and check: band signatures beside the golden name the rows
of a mismatched frame that differ, and leave the golden as it was."""
import json

import numpy as np

from conftest import frame_samples, planes, run

W, H = 176, 144


def test_bands_name_exactly_the_bands_that_hold_the_tampered_rows(cli, tmp_path):
    rng = np.random.default_rng(7)
    frames = rng.integers(0, 256, (10, frame_samples("nv12", W, H)), dtype=np.uint8)
    frames.tofile(tmp_path / "clip.yuv")
    tampered = frames.copy()
    # Rows hold a sampled row (every 7th of the band, from its first) and
    # sampled columns, as the library's sampled CRC reads them.
    planes(tampered[2], "nv12", W, H)["y"][70:81, 14:40] ^= 0x10
    planes(tampered[5], "nv12", W, H)["uv"][36:51, 0:21] ^= 0x10
    planes(tampered[8], "nv12", W, H)["y"][0:10, 0:8] ^= 0x10
    planes(tampered[8], "nv12", W, H)["uv"][64:72, 150:176] ^= 0x10
    tampered.tofile(tmp_path / "tampered.yuv")

    golden, plain = tmp_path / "clip.yuvs", tmp_path / "plain.yuvs"
    run(cli, "record", "-q", "--size", "176x144", "--bands", "64", "-o", golden,
        tmp_path / "clip.yuv", check=0)
    run(cli, "record", "-q", "--size", "176x144", "-o", plain, tmp_path / "clip.yuv", check=0)
    assert golden.read_bytes() == plain.read_bytes()
    lines = (tmp_path / "clip.yuvs.bands").read_text().splitlines()
    assert lines[0] == "framesig bands 64"
    # Y: rows 0-63, 64-127, 128-143; UV: 0-31, 32-63, 64-71.
    assert len(lines) == 11 and all(len(line.split()) == 6 for line in lines[1:])

    report = tmp_path / "report.json"
    out = run(cli, "check", "--ref", golden, "--size", "176x144", "--json", report,
              tmp_path / "tampered.yuv", check=1).stdout
    named = {f["frame"]: f.get("bands") for f in json.loads(report.read_text())["frames"]
             if f["cause"] == "mismatch"}
    assert named == {2: "Y rows 64-127", 5: "UV rows 32-63",
                     8: "Y rows 0-63 and UV rows 64-71"}
    assert "frame 8: Y rows 0-63 and UV rows 64-71 differ" in out


def test_bands_are_refused_where_they_cannot_be_signed(cli, tmp_path):
    payloads = tmp_path / "clip.payloads"
    payloads.write_bytes(bytes(800))
    result = run(cli, "record", "--bands", "16", "-o", tmp_path / "a.misr", payloads)
    assert result.returncode == 2 and "--bands signs" in result.stderr
    result = run(cli, "record", "--bands", "0", "--size", "16x16", "-o", tmp_path / "a.yuvs",
                 payloads)
    assert result.returncode == 2
