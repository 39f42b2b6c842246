"""A suite stream compared against a reference decoder instead of a golden
("compare" in the manifest), with real ffmpeg and gst-launch-1.0 decoders and
a decoder script that alters one sample of one frame."""
import json
import os
import shutil
import subprocess

import pytest

from conftest import need_ffmpeg, run

CLIP = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", "samples",
                                    "clip.mp4"))
SCHEMA = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", "tools",
                                      "framesig", "suite", "manifest.schema.json"))

# Decodes like the ffmpeg template, then adds 4 to one luma sample of frame 3.
TAMPER = """
import subprocess, sys
raw = bytearray(subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-i", sys.argv[1], "-f",
                                "rawvideo", "-pix_fmt", "yuv420p", "-"],
                               check=True, capture_output=True).stdout)
raw[3 * 38016 + 50 * 176 + 60] ^= 4
sys.stdout.buffer.write(raw)
"""


def stream(name, decoder, compare):
    return {"name": name, "bitstream": CLIP, "decoder": decoder, "size": "176x144",
            "format": "i420", "compare": compare}


def test_streams_compared_against_a_reference_decoder(cli, tmp_path):
    need_ffmpeg()
    if shutil.which("gst-launch-1.0") is None:
        pytest.skip("gst-launch-1.0 is not installed")
    script = tmp_path / "tamper.py"
    script.write_text(TAMPER)
    manifest = {
        "suite": "compare",
        "decoders": {"tamper": {"command": "/usr/bin/python3 %s {input}" % script}},
        "streams": [
            stream("gstreamer", "gstreamer", {"decoder": "ffmpeg"}),
            stream("tampered", "tamper", {"decoder": "ffmpeg"}),
            stream("tolerated", "tamper", {"decoder": "ffmpeg", "tolerance": ["y:maxdiff=4"]}),
            stream("too-strict", "tamper", {"decoder": "ffmpeg", "tolerance": ["maxdiff=3"]}),
        ],
    }
    try:
        import jsonschema
        jsonschema.validate(manifest, json.load(open(SCHEMA)))
    except ImportError:
        pass  # python3-jsonschema checks the manifest where it is installed
    path = tmp_path / "suite.json"
    path.write_text(json.dumps(manifest))
    report = tmp_path / "report.json"
    run(cli, "suite", path, "--json", report, check=1)
    results = {s["name"]: (s["result"], s.get("reason")) for s in json.loads(report.read_text())["streams"]}
    assert results["gstreamer"] == ("pass", None)
    assert results["tampered"] == ("fail", "FAIL: 1 differ (against ffmpeg); "
                                           "frame 3: y max 4 box 60,50 1x1")
    assert results["tolerated"] == ("pass", "1 frames within tolerance of ffmpeg")
    assert results["too-strict"][0] == "fail"


@pytest.mark.parametrize("compare,message", [
    ({"decoder": "nosuch"}, "no decoder named"),
    ({"decoder": "ffmpeg", "tolerance": ["psnr"]}, "--tolerance must be"),
    ({"decoder": "ffmpeg", "averaged": True}, "needs a \"tolerance\""),
    ({"decoder": "ffmpeg", "extra": 1}, "unknown key"),
    ({"decoder": "libav"}, "decodes inside framesig"),
])
def test_a_bad_compare_entry_is_refused_where_it_is(cli, tmp_path, compare, message):
    path = tmp_path / "suite.json"
    path.write_text(json.dumps({"suite": "s", "streams": [stream("one", "ffmpeg", compare)]}))
    result = run(cli, "suite", path, "--json", tmp_path / "r.json")
    assert result.returncode == 2
    assert "$.streams[0].compare" in result.stderr and message in result.stderr, result.stderr


def test_compare_takes_the_place_of_reference(cli, tmp_path):
    entry = stream("one", "ffmpeg", {"decoder": "ffmpeg"})
    entry["reference"] = "x.yuvs"
    path = tmp_path / "suite.json"
    path.write_text(json.dumps({"suite": "s", "streams": [entry]}))
    result = run(cli, "suite", path)
    assert result.returncode == 2 and "takes the place of" in result.stderr


# Decodes like the ffmpeg template; every second run flips one bit of frame 2.
FLAKY = """
import os, subprocess, sys
counter = sys.argv[2]
runs = int(open(counter).read()) if os.path.exists(counter) else 0
open(counter, "w").write(str(runs + 1))
raw = bytearray(subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-i", sys.argv[1], "-f",
                                "rawvideo", "-pix_fmt", "yuv420p", "-"],
                               check=True, capture_output=True).stdout)
if runs % 2:
    raw[2 * 38016] ^= 1
sys.stdout.buffer.write(raw)
"""


def test_repeat_marks_a_decoder_that_varies_a_frame_as_flaky(cli, tmp_path):
    need_ffmpeg()
    script = tmp_path / "flaky.py"
    script.write_text(FLAKY)
    reference = tmp_path / "ref.yuvs"
    decoded = subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-i", CLIP, "-f", "rawvideo",
                              "-pix_fmt", "yuv420p", "-"], check=True, capture_output=True).stdout
    subprocess.run([cli, "record", "-q", "--size", "176x144", "--format", "i420", "-o",
                    str(reference), "-"], input=decoded, check=True, capture_output=True)
    flaky = lambda counter: {"command": "/usr/bin/python3 %s {input} %s" % (script,
                                                                            tmp_path / counter)}
    checked = {"name": "check", "bitstream": CLIP, "decoder": "flaky1", "size": "176x144",
               "format": "i420", "reference": str(reference)}
    steady = dict(checked, name="steady", decoder="ffmpeg")
    manifest = {"suite": "repeat", "decoders": {"flaky1": flaky("runs1"), "flaky2": flaky("runs2")},
                "streams": [checked, steady, stream("compare", "flaky2", {"decoder": "ffmpeg"})]}
    path = tmp_path / "suite.json"
    path.write_text(json.dumps(manifest))
    report = tmp_path / "report.json"
    run(cli, "suite", path, "--repeat", "3", "--json", report, check=0)
    results = {s["name"]: (s["result"], s.get("reason"))
               for s in json.loads(report.read_text())["streams"]}
    assert results["check"] == ("flaky", "nondeterministic frames over 3 runs: 2")
    assert results["compare"] == ("flaky", "FLAKY: nondeterministic frames of A: 2; of B: none")
    assert results["steady"] == ("pass", None)
