"""framesig compare against numpy's own numbers, real decoders and a browser."""
import json
import os
import re
import shutil
import subprocess
import tempfile

import numpy as np
import pytest

from conftest import (FORMATS, PEAKS, compare_json, decode, frame_samples, need_ffmpeg, oracle,
                      planes, run)

SAMPLES = os.path.join(os.path.dirname(__file__), "..", "..", "samples")
CLIP = os.path.join(SAMPLES, "clip.mp4")
W, H = 176, 144


def frames_of(path, fmt):
    dtype = FORMATS[fmt][0]
    data = np.fromfile(path, dtype=dtype)
    return data.reshape(-1, frame_samples(fmt, W, H))


def assert_planes_match(report_planes, a_frame, b_frame, fmt):
    ours = {p["plane"]: p for p in report_planes}
    theirs_a = planes(a_frame, fmt, W, H)
    theirs_b = planes(b_frame, fmt, W, H)
    assert set(ours) == set(theirs_a)
    for name, plane in ours.items():
        psnr, top, count, box = oracle(theirs_a[name], theirs_b[name], PEAKS[fmt])
        if psnr is None:
            assert plane["psnr"] is None
        else:
            assert abs(plane["psnr"] - psnr) < 0.01, name
        assert (plane["maxDiff"], plane["differing"], plane["box"]) == (top, count, box), name


def tamper(frame, fmt, plane, rect, delta):
    """frame with delta added (clipped) inside rect of one plane; returns it."""
    out = frame.copy()
    x, y, w, h = rect
    view = planes(out, fmt, W, H)[plane]
    peak = PEAKS[fmt]
    region = view[y:y + h, x:x + w].astype(np.int64) + delta
    # A sample at the top wraps down instead, so every sample differs.
    region = np.where(region > peak, region - 2 * delta, region)
    view[y:y + h, x:x + w] = region
    return out


@pytest.mark.parametrize("fmt,plane,rect,delta", [
    ("nv12", "y", (40, 17, 33, 9), 9),
    ("nv12", "uv", (10, 30, 7, 5), 3),
    ("i420", "v", (0, 0, 88, 1), 40),
    ("p010", "y", (160, 130, 16, 14), 5 * 64),
    ("p010", "uv", (1, 2, 3, 4), 64),
    ("i420p10", "u", (80, 60, 8, 12), 200),
    ("i420p10", "y", (0, 143, 176, 1), 1),
    ("i444", "v", (170, 140, 6, 4), 17),
    ("i422p10", "u", (87, 0, 1, 144), 2),
    ("i420p12", "y", (31, 32, 47, 51), 1000),
])
def test_tampered_rectangle_matches_numpy(cli, tmp_path, fmt, plane, rect, delta):
    a_path = decode(CLIP, fmt, tmp_path / "a.yuv", frames=3)
    a = frames_of(a_path, fmt)
    b = a.copy()
    b[1] = tamper(a[1], fmt, plane, rect, delta)
    b.tofile(tmp_path / "b.yuv")
    report, _ = compare_json(cli, tmp_path, a_path, tmp_path / "b.yuv", fmt, (W, H), status=1)
    results = [f.get("result") for f in report["frames"]]
    assert results == ["identical", "differs", "identical"]
    differing = report["frames"][1]
    assert_planes_match(differing["planes"], a[1], b[1], fmt)
    tampered = next(p for p in differing["planes"] if p["plane"] == plane)
    assert tampered["box"] == list(rect)
    assert tampered["maxDiff"] == delta
    assert report["summary"]["identical"] == 2 and report["summary"]["beyond"] == 1


@pytest.mark.parametrize("fmt", ["nv12", "i420p10"])
def test_real_decodes_that_differ_everywhere_match_numpy(cli, tmp_path, fmt):
    a_path = decode(CLIP, fmt, tmp_path / "a.yuv", frames=4)
    b_path = decode(CLIP, fmt, tmp_path / "b.yuv", frames=4, vf="noise=alls=12:allf=t")
    a, b = frames_of(a_path, fmt), frames_of(b_path, fmt)
    report, _ = compare_json(cli, tmp_path, a_path, b_path, fmt, (W, H), status=1)
    assert [f["cause"] for f in report["frames"]] == ["mismatch"] * 4
    for i, frame in enumerate(report["frames"]):
        assert frame["b"] == i
        assert_planes_match(frame["planes"], a[i], b[i], fmt)


def ssim_oracle(a, b, peak):
    """Mean SSIM of 8x8 windows every 4 samples, short of the last 8."""
    a, b = a.astype(np.float64), b.astype(np.float64)
    c1, c2 = (0.01 * peak) ** 2, (0.03 * peak) ** 2
    values = []
    for y in range(0, a.shape[0] - 8, 4):
        for x in range(0, a.shape[1] - 8, 4):
            wa, wb = a[y:y + 8, x:x + 8], b[y:y + 8, x:x + 8]
            ma, mb = wa.mean(), wb.mean()
            va, vb = wa.var(), wb.var()
            cov = ((wa - ma) * (wb - mb)).mean()
            values.append((2 * ma * mb + c1) * (2 * cov + c2) /
                          ((ma * ma + mb * mb + c1) * (va + vb + c2)))
    return float(np.mean(values))


@pytest.mark.parametrize("fmt,within", [("i420", 0.002), ("p010", 1e-9)])
def test_ssim_matches_numpy(cli, tmp_path, fmt, within):
    a_path = decode(CLIP, fmt, tmp_path / "a.yuv", frames=1)
    b_path = decode(CLIP, fmt, tmp_path / "b.yuv", frames=1, vf="noise=alls=20:allf=t")
    a, b = frames_of(a_path, fmt), frames_of(b_path, fmt)
    report, _ = compare_json(cli, tmp_path, a_path, b_path, fmt, (W, H), "--ssim", status=1)
    pa, pb = planes(a[0], fmt, W, H), planes(b[0], fmt, W, H)
    for plane in report["frames"][0]["planes"]:
        expected = ssim_oracle(pa[plane["plane"]], pb[plane["plane"]], PEAKS[fmt])
        assert abs(plane["ssim"] - expected) < within, plane["plane"]


def tampered_pair(tmp_path, fmt="nv12", delta=9):
    a_path = decode(CLIP, fmt, tmp_path / "a.yuv", frames=3)
    a = frames_of(a_path, fmt)
    b = a.copy()
    b[2] = tamper(a[2], fmt, "y", (20, 20, 10, 10), delta)
    b.tofile(tmp_path / "b.yuv")
    return a, b, a_path, tmp_path / "b.yuv"


def test_tolerance_just_above_and_below_the_tampering(cli, tmp_path):
    a, b, a_path, b_path = tampered_pair(tmp_path)
    psnr = oracle(planes(a[2], "nv12", W, H)["y"], planes(b[2], "nv12", W, H)["y"], 255)[0]
    cases = [
        (["maxdiff=9"], 0, "within tolerance"),
        (["maxdiff=8"], 1, "differs"),
        (["psnr=%.2f" % (psnr - 0.01)], 0, "within tolerance"),
        (["psnr=%.2f" % (psnr + 0.01)], 1, "differs"),
        (["uv:maxdiff=0"], 0, "within tolerance"),
        (["y:maxdiff=8", "uv:maxdiff=100"], 1, "differs"),
    ]
    for limits, status, result in cases:
        args = [arg for limit in limits for arg in ("--tolerance", limit)]
        report, out = compare_json(cli, tmp_path, a_path, b_path, "nv12", (W, H), *args,
                                   status=status)
        assert report["frames"][2]["result"] == result, limits
        summary = report["summary"]
        within = 1 if status == 0 else 0
        assert (summary["identical"], summary["withinTolerance"], summary["beyond"]) == \
            (2, within, 1 - within), limits
        assert report["tolerance"]["limits"] == limits
        assert "2 identical, %d within tolerance, %d beyond tolerance" % (within, 1 - within) \
            in out.stdout


def test_averaged_tolerance_holds_the_streams_psnr(cli, tmp_path):
    a, b, a_path, b_path = tampered_pair(tmp_path, delta=40)
    ya = np.concatenate([planes(f, "nv12", W, H)["y"] for f in a])
    yb = np.concatenate([planes(f, "nv12", W, H)["y"] for f in b])
    stream_psnr = oracle(ya, yb, 255)[0]
    for limit, status in [(stream_psnr - 0.01, 0), (stream_psnr + 0.01, 1)]:
        report, _ = compare_json(cli, tmp_path, a_path, b_path, "nv12", (W, H), "--averaged",
                                 "--tolerance", "y:psnr=%.3f" % limit, status=status)
        averages = {p["plane"]: p for p in report["tolerance"]["averages"]}
        assert abs(averages["y"]["psnr"] - stream_psnr) < 0.01
        assert report["tolerance"]["within"] == (status == 0)


def test_text_line_of_a_differing_frame(cli, tmp_path):
    _, _, a_path, b_path = tampered_pair(tmp_path)
    out = run(cli, "compare", "--size", "176x144", a_path, b_path, check=1).stdout
    assert re.search(r"^frame 2  differs  Y psnr \d+\.\d dB  max 9  box 20,20 10x10$", out,
                     re.M), out


def test_dropped_and_repeated_frames_get_their_causes(cli, tmp_path):
    full_path = decode(CLIP, "nv12", tmp_path / "full.yuv", frames=12)
    full = frames_of(full_path, "nv12")
    dropped = np.delete(full, 5, axis=0)
    dropped.tofile(tmp_path / "dropped.yuv")
    report, out = compare_json(cli, tmp_path, tmp_path / "dropped.yuv", full_path, "nv12",
                               (W, H), status=1)
    entries = [(f["cause"], f["b"]) for f in report["frames"] if f["cause"] != "match"]
    assert entries == [("dropped", 5)]
    assert report["summary"]["identical"] == 11
    assert "dropped  B frame 5" in out.stdout
    repeated = np.insert(full, 8, full[7], axis=0)
    repeated.tofile(tmp_path / "repeated.yuv")
    report, _ = compare_json(cli, tmp_path, tmp_path / "repeated.yuv", full_path, "nv12", (W, H),
                             status=1)
    odd = [(f["frame"], f["cause"]) for f in report["frames"] if f["cause"] != "match"]
    assert odd == [(8, "repeat")]


def have_gstreamer_h264():
    if shutil.which("gst-launch-1.0") is None or shutil.which("gst-inspect-1.0") is None:
        return False
    return subprocess.run(["gst-inspect-1.0", "avdec_h264"], capture_output=True).returncode == 0


def test_ffmpeg_and_gstreamer_libav_compare_identical(cli, tmp_path):
    need_ffmpeg()
    if not have_gstreamer_h264():
        pytest.skip("gst-launch-1.0 with gst-libav's avdec_h264 is not installed")
    encoders = subprocess.run(["ffmpeg", "-hide_banner", "-encoders"], capture_output=True,
                              text=True).stdout
    if "libx264" not in encoders:
        pytest.skip("ffmpeg has no libx264 to make the H.264 clip")
    clip = tmp_path / "clip.mp4"
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-i", CLIP,
                    "-frames:v", "12", "-c:v", "libx264", "-bf", "2", "-pix_fmt", "yuv420p",
                    str(clip)], check=True)
    report, out = compare_json(cli, tmp_path, "ffmpeg", "gstreamer", "i420", (W, H),
                               "--bitstream", clip, status=0)
    assert report["summary"]["identical"] == 12, out.stdout
    assert report["summary"]["result"] == "PASS"


FLAKY_DECODER = """
import os, sys
import numpy as np
raw, counter = sys.argv[1], sys.argv[2]
runs = int(open(counter).read()) if os.path.exists(counter) else 0
open(counter, "w").write(str(runs + 1))
frames = np.fromfile(raw, dtype=np.uint8).reshape(-1, %d)
if runs %% 2:
    frames[2, 0] ^= 1
sys.stdout.buffer.write(frames.tobytes())
"""


def test_repeat_marks_a_decoder_that_varies_a_frame_as_flaky(cli, tmp_path):
    raw = decode(CLIP, "nv12", tmp_path / "clip.yuv", frames=4)
    script = tmp_path / "flaky_decoder.py"
    script.write_text(FLAKY_DECODER % frame_samples("nv12", W, H))
    steady = "cat {input}"
    flaky = "/usr/bin/python3 %s {input} %s" % (script, tmp_path / "runs")
    report, out = compare_json(cli, tmp_path, flaky, steady, "nv12", (W, H), "--bitstream", raw,
                               "--repeat", "3", status=1)
    assert report["repeat"] == {"runs": 3, "nondeterministic": {"a": [2], "b": []},
                                "flaky": True}
    assert report["summary"]["result"].startswith("FLAKY")
    assert "nondeterministic frames of A: 2;" in out.stdout
    report, _ = compare_json(cli, tmp_path, steady, steady, "nv12", (W, H), "--bitstream", raw,
                             "--repeat", "2", status=0)
    assert report["repeat"]["flaky"] is False


def find_chromium():
    for name in (os.environ.get("FRAMESIG_CHROMIUM", ""), "chromium", "chromium-browser"):
        if name and shutil.which(name):
            return name
    return None


@pytest.mark.parametrize("fmt", ["nv12", "p010"])
def test_pictures_show_the_difference_where_the_numbers_say(cli, tmp_path, fmt):
    Image = pytest.importorskip("PIL.Image", reason="Pillow (python3-pil) is not installed")
    a, b, a_path, b_path = tampered_pair(tmp_path, fmt, delta=9 if fmt == "nv12" else 9 * 64)
    html = tmp_path / "page.html"
    report, _ = compare_json(cli, tmp_path, a_path, b_path, fmt, (W, H), "--pictures", "5",
                             "--html", html, status=1)
    frame = report["frames"][2]
    names = frame["pictures"]
    assert names["heat"] == "page.pictures/frame-2-heat.png"
    for role, source in (("a", a[2]), ("b", b[2])):
        grey = np.asarray(Image.open(tmp_path / names[role]).convert("RGB"))[:, :, 0]
        luma = planes(source, fmt, W, H)["y"].astype(np.int64)
        assert np.array_equal(grey, luma * 255 // PEAKS[fmt]), role
    heat = np.asarray(Image.open(tmp_path / names["heat"]).convert("RGB")).astype(int)
    red = (heat[:, :, 0] > 0) & (heat[:, :, 1] == 0)
    ys, xs = np.nonzero(red)
    box = [int(xs.min()), int(ys.min()), int(xs.max() - xs.min() + 1),
           int(ys.max() - ys.min() + 1)]
    y_plane = next(p for p in frame["planes"] if p["plane"] == "y")
    assert box == y_plane["box"] == names["box"] == [20, 20, 10, 10]
    assert int(red.sum()) == y_plane["differing"]
    assert tuple(heat[19, 25]) == (0, 255, 0) and tuple(heat[30, 25]) == (0, 255, 0)

    chromium = find_chromium()
    if chromium is None:
        pytest.skip("chromium is not installed: the page's images were not loaded")
    with tempfile.TemporaryDirectory() as profile:
        flags = ["--headless", "--disable-gpu", "--no-first-run", "--user-data-dir=" + profile,
                 "--virtual-time-budget=5000", "--dump-dom"]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")
        dom = subprocess.run([chromium, *flags, "file://%s" % html], capture_output=True,
                             text=True, timeout=120).stdout
    images = re.findall(r"<img [^>]*>", dom)
    assert len(images) == 3, dom
    for image in images:
        assert 'data-loaded="%d"' % W in image, image


@pytest.mark.parametrize("args,message", [
    (["--size", "176x144", "{a}", "{short}"], "ends inside a frame"),
    (["--size", "176x144", "{a}", "{missing}"], "cannot open"),
    (["--size", "176x144", "--tolerance", "maxdiff=", "{a}", "{a}"], "--tolerance must be"),
    (["--size", "176x144", "--tolerance", "w:psnr=3", "{a}", "{a}"], "plane y, u, v or uv"),
    (["--size", "176x144", "--pictures", "2", "{a}", "{a}"], "give --json or --html"),
    (["--size", "176x144", "--repeat", "2", "{a}", "{a}"], "needs --bitstream"),
    (["--size", "176x144", "--bitstream", "{a}", "nosuch", "ffmpeg"], "no decoder named"),
    (["{a}", "{a}"], "--size"),
])
def test_bad_input_is_refused_with_a_message(cli, tmp_path, args, message):
    a = tmp_path / "a.yuv"
    a.write_bytes(bytes(frame_samples("nv12", W, H) * 2))
    short = tmp_path / "short.yuv"
    short.write_bytes(bytes(frame_samples("nv12", W, H) + 1))
    names = {"a": a, "short": short, "missing": tmp_path / "missing.yuv"}
    result = run(cli, "compare", *[arg.format(**names) for arg in args])
    assert result.returncode == 2
    assert message in result.stderr
    assert result.stdout == ""
