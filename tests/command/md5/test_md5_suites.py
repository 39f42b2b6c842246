"""Suites of MD5 references: a fluster test-suite file made here from local
clips runs as it is, with fluster's statuses in its summary; framesig's own
manifest takes expected failures, flaky streams, whole-stream MD5s and the
10-bit, 4:2:2 and 4:4:4 formats. ffmpeg -f md5 and -f framemd5 are the
oracles of the expected MD5s."""
import json
import os
import shutil

import pytest

from conftest import run

# name, encoder options, fluster output_format.
CLIPS = [
    ("h264_420", ["-c:v", "libx264", "-pix_fmt", "yuv420p"], "yuv420p"),
    ("hevc_420_10bit", ["-c:v", "libx265", "-pix_fmt", "yuv420p10le", "-x265-params",
                        "log-level=0"], "yuv420p10le"),
    ("h264_422_10bit", ["-c:v", "libx264", "-pix_fmt", "yuv422p10le"], "yuv422p10le"),
]
FRAMES = 6
# ffmpeg's decoder with frame 1 left out: a decoder that drops a frame.
DROPPING = ("ffmpeg -v error -nostdin -i file:{input} -vf select=not(eq(n\\,1)) "
            "-fps_mode passthrough -f rawvideo -pix_fmt {pix_fmt} -")


@pytest.fixture(scope="module")
def clips(tmp_path_factory, ffmpeg):
    """Local clips in fluster's resources layout, and ffmpeg's MD5 of each."""
    folder = tmp_path_factory.mktemp("suite")
    made = {}
    for name, encode, pix_fmt in CLIPS:
        (folder / "vectors" / name).mkdir(parents=True)
        clip = folder / "vectors" / name / f"{name}.mp4"
        run(ffmpeg, "-v", "error", "-nostdin", "-f", "lavfi", "-i",
            "testsrc2=s=64x48:r=25,noise=alls=30:allf=t+u", "-frames:v", FRAMES, *encode, clip)
        md5 = run(ffmpeg, "-v", "error", "-nostdin", "-i", clip, "-pix_fmt", pix_fmt, "-f", "md5",
                  "-").stdout.strip().split("=")[1]
        made[name] = {"clip": clip, "pix_fmt": pix_fmt, "md5": md5}
    return folder, made


def validate_against_schema(manifest):
    """The manifest holds to the manifest's JSON Schema, where Debian's
    python3-jsonschema is installed."""
    try:
        import jsonschema
    except ImportError:
        return
    schema = json.loads(open(os.environ["FRAMESIG_SUITE_SCHEMA"]).read())
    jsonschema.validate(json.loads(manifest.read_text()), schema)


def fluster_suite(folder, made, vectors, failing=()):
    suite = folder / "LOCAL.json"
    suite.write_text(json.dumps({"name": "LOCAL", "codec": "H.264", "description": "local clips",
                                 "test_vectors": list(vectors),
                                 "failing_test_vectors": list(failing)}))
    return suite


def entry(name, made, result=None, input_name=None):
    clip = made[name]
    return {"name": name, "source": f"https://example.org/{name}.mp4",
            "source_checksum": "00000000000000000000000000000000",
            "input_file": f"{input_name or name}.mp4", "output_format": clip["pix_fmt"],
            "result": result or clip["md5"]}


def statuses(summary_path):
    summary = json.loads(summary_path.read_text())
    return {v["name"]: v["test_result"] for v in summary["test_vectors"]}, summary


def tampered(md5):
    return md5[:-1] + ("0" if md5[-1] != "0" else "1")


def test_a_fluster_suite_runs_as_it_is(framesig, clips, tmp_path):
    folder, made = clips
    vectors = [entry(name, made) for name in made]
    vectors.append(entry("tampered", made | {"tampered": made["h264_420"]},
                         tampered(made["h264_420"]["md5"]), "h264_420"))
    (folder / "vectors" / "tampered").mkdir(exist_ok=True)
    shutil.copy(made["h264_420"]["clip"], folder / "vectors" / "tampered" / "h264_420.mp4")
    vectors.append(entry("missing", made | {"missing": made["h264_420"]}))
    failing = [entry("known_bad", made | {"known_bad": made["h264_420"]},
                     tampered(made["h264_420"]["md5"]), "h264_420")]
    (folder / "vectors" / "known_bad").mkdir(exist_ok=True)
    shutil.copy(made["h264_420"]["clip"], folder / "vectors" / "known_bad" / "h264_420.mp4")
    suite = fluster_suite(folder, made, vectors, failing)
    summary = tmp_path / "fluster.json"
    report = tmp_path / "suite.json"
    done = run(framesig, "suite", suite, "--vectors-dir", folder / "vectors", "--fluster", summary,
               "--json", report, "-q", check=False)
    assert done.returncode == 1, done.stdout + done.stderr
    found, whole = statuses(summary)
    assert found == {"h264_420": "Success", "hevc_420_10bit": "Success",
                     "h264_422_10bit": "Success", "tampered": "Fail", "missing": "Not Run",
                     "known_bad": "Fail"}
    assert whole["results"]["Success"] == 3 and whole["results"]["Not Run"] == 1
    streams = {s["name"]: s for s in json.loads(report.read_text())["streams"]}
    assert streams["known_bad"]["result"] == "expected fail"
    assert streams["missing"]["result"] == "not run"
    assert str(folder / "vectors" / "missing" / "missing.mp4") in streams["missing"]["reason"]
    # The MD5 each vector's decode had is ffmpeg's.
    results = {v["name"]: v["result"] for v in whole["test_vectors"]}
    assert all(results[name] == made[name]["md5"] for name in made)


def test_a_fluster_suite_without_its_failures_passes_and_a_fixed_one_is_an_unexpected_pass(
        framesig, clips, tmp_path):
    folder, made = clips
    suite = fluster_suite(folder, made, [entry(name, made) for name in made],
                          [entry("h264_420_again", made | {"h264_420_again": made["h264_420"]},
                                 None, "h264_420")])
    (folder / "vectors" / "h264_420_again").mkdir(exist_ok=True)
    shutil.copy(made["h264_420"]["clip"], folder / "vectors" / "h264_420_again" / "h264_420.mp4")
    report = tmp_path / "suite.json"
    done = run(framesig, "suite", suite, "--vectors-dir", folder / "vectors", "--json", report,
               "-q", check=False)
    assert done.returncode == 1, done.stdout + done.stderr
    streams = {s["name"]: s["result"] for s in json.loads(report.read_text())["streams"]}
    assert streams == {"h264_420": "pass", "hevc_420_10bit": "pass", "h264_422_10bit": "pass",
                       "h264_420_again": "unexpected pass"}
    done = run(framesig, "suite", suite, "--vectors-dir", folder / "vectors", "--filter", "h*t",
               "--filter", "h264_420", "-q", check=False)
    assert done.returncode == 0, done.stdout + done.stderr


def test_frames_from_a_trusted_decoder_gives_a_failing_stream_its_causes(framesig, clips,
                                                                          tmp_path):
    folder, made = clips
    suite = fluster_suite(folder, made, [entry("h264_420", made)])
    report = tmp_path / "suite.json"
    base = [framesig, "suite", suite, "--vectors-dir", folder / "vectors", "--decoder", DROPPING,
            "--json", report, "-q"]
    for extra in (["--frames-from", "ffmpeg"], []):
        if not extra:
            # Recorded once, the trusted frames serve every later run.
            run(framesig, "suite", suite, "--vectors-dir", folder / "vectors", "--record",
                "--frames-from", "ffmpeg", "-q")
        done = run(*base, *extra, check=False)
        assert done.returncode == 1, done.stdout + done.stderr
        stream = json.loads(report.read_text())["streams"][0]
        assert stream["result"] == "fail"
        assert stream["report"]["dropped"] == [1]
        assert stream["causes"]["dropped"] == 1 and stream["causes"]["mismatch"] == 0
    shutil.rmtree(folder / "LOCAL.refs")


def test_a_manifest_takes_expectations_md5s_and_every_format(framesig, clips, ffmpeg, tmp_path):
    folder, made = clips
    refs = tmp_path / "refs"
    refs.mkdir()
    streams = []
    for name, clip in made.items():
        reference = refs / f"{name}.framemd5"
        run(ffmpeg, "-v", "error", "-nostdin", "-i", clip["clip"], "-pix_fmt", clip["pix_fmt"],
            "-f", "framemd5", reference)
        streams.append({"name": name, "bitstream": str(clip["clip"]), "reference": str(reference),
                        "format": clip["pix_fmt"], "streamMd5": clip["md5"]})
    bad = tampered(made["h264_420"]["md5"])
    streams += [
        {"name": "known_bad", "bitstream": str(made["h264_420"]["clip"]), "streamMd5": bad,
         "format": "i420", "expected": "fail", "reason": "the stream's MD5 is wrong",
         "bug": "https://bugs.example.org/27"},
        {"name": "shaky", "bitstream": str(made["h264_420"]["clip"]), "streamMd5": bad,
         "format": "i420", "flaky": True},
    ]
    manifest = tmp_path / "manifest.json"
    manifest.write_text(json.dumps({"suite": "md5", "defaults": {"decoder": "ffmpeg",
                                                                 "size": "64x48"},
                                    "streams": streams}))
    validate_against_schema(manifest)
    report = tmp_path / "suite.json"
    done = run(framesig, "suite", manifest, "--json", report, "-q", check=False)
    assert done.returncode == 0, done.stdout + done.stderr
    results = {s["name"]: (s["result"], s["reason"]) for s in
               json.loads(report.read_text())["streams"]}
    assert {n: r for n, (r, _) in results.items()} == {
        "h264_420": "pass", "hevc_420_10bit": "pass", "h264_422_10bit": "pass",
        "known_bad": "expected fail", "shaky": "flaky"}
    assert "the stream's MD5 is wrong (https://bugs.example.org/27)" in results["known_bad"][1]
    assert "1 expected to fail, 1 flaky" in done.stdout


def test_the_suite_records_md5_references_as_framemd5_only(framesig, clips, tmp_path):
    folder, made = clips
    manifest = tmp_path / "manifest.json"
    manifest.write_text(json.dumps({"suite": "md5", "streams": [
        {"name": "listed", "bitstream": str(made["h264_420"]["clip"]), "decoder": "ffmpeg",
         "reference": str(tmp_path / "listed.md5"), "size": "64x48", "format": "i420"}]}))
    done = run(framesig, "suite", manifest, "--record", "-q", check=False)
    assert done.returncode == 2, done.stdout + done.stderr
    assert "the suite records MD5 references as .framemd5" in done.stderr
    assert not (tmp_path / "listed.md5").exists()
