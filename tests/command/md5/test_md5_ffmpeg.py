"""FFmpeg is the oracle of the MD5 kind: on real decodes of real encoded clips
in 8, 10 and 12 bits and 4:2:0, 4:2:2 and 4:4:4, the MD5s framesig records
equal the hash column of ffmpeg -f framemd5, its stream MD5 equals
ffmpeg -f md5, and the framemd5 file it writes is FFmpeg's but for the
"#software" line."""
import pytest

from conftest import hash_column, run

FRAMES = 5

# codec, encoder options, container, the decoder's output pix_fmt, size.
CASES = [
    ("h264 4:2:0 8-bit as nv12", ["-c:v", "libx264", "-pix_fmt", "yuv420p"], "mp4", "nv12",
     "64x48"),
    ("h264 4:2:2 10-bit", ["-c:v", "libx264", "-pix_fmt", "yuv422p10le"], "mp4", "yuv422p10le",
     "64x48"),
    ("hevc 4:4:4 8-bit", ["-c:v", "libx265", "-pix_fmt", "yuv444p", "-x265-params", "log-level=0"],
     "mp4", "yuv444p", "64x48"),
    ("hevc 4:2:0 10-bit as p010", ["-c:v", "libx265", "-pix_fmt", "yuv420p10le", "-x265-params",
                                   "log-level=0"], "mp4", "p010le", "64x48"),
    ("vp9 4:4:4 10-bit", ["-c:v", "libvpx-vp9", "-pix_fmt", "yuv444p10le", "-deadline",
                          "realtime", "-cpu-used", "8"], "webm", "yuv444p10le", "64x48"),
    ("vp9 4:2:0 8-bit", ["-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8"], "webm",
     "yuv420p", "64x48"),
    ("mpeg2 4:2:2 8-bit", ["-c:v", "mpeg2video", "-pix_fmt", "yuv422p"], "mpg", "yuv422p",
     "64x48"),
    ("ffv1 4:2:0 12-bit of an odd size", ["-c:v", "ffv1", "-pix_fmt", "yuv420p12le"], "mkv",
     "yuv420p12le", "63x47"),
    ("ffv1 4:2:0 10-bit planar", ["-c:v", "ffv1", "-pix_fmt", "yuv420p10le"], "mkv",
     "yuv420p10le", "63x47"),
]


@pytest.fixture(scope="module", params=CASES, ids=[c[0] for c in CASES])
def decoded(request, tmp_path_factory, ffmpeg):
    """A clip encoded and decoded by ffmpeg: the raw frames and what ffmpeg
    says of them."""
    _, encode, container, pix_fmt, size = request.param
    tmp_path = tmp_path_factory.mktemp("decoded")
    clip = tmp_path / f"clip.{container}"
    # Noise makes every frame differ; the scale gives odd sizes as they are.
    source = f"testsrc2=s=64x48:r=25,noise=alls=30:allf=t+u,scale={size.replace('x', ':')}"
    done = run(ffmpeg, "-v", "error", "-nostdin", "-f", "lavfi", "-i", source, "-frames:v",
               FRAMES, *encode, clip, check=False)
    if done.returncode != 0:
        pytest.skip(f"this ffmpeg cannot encode the clip: {done.stderr.strip()}")
    raw = tmp_path / "frames.yuv"
    decode = [ffmpeg, "-v", "error", "-nostdin", "-i", clip, "-pix_fmt", pix_fmt]
    run(*decode, "-f", "rawvideo", raw)
    framemd5 = tmp_path / "ffmpeg.framemd5"
    run(*decode, "-f", "framemd5", framemd5)
    stream = run(*decode, "-f", "md5", "-").stdout.strip()
    # What ffmpeg writes for the same frames read as rawvideo.
    as_raw = run(ffmpeg, "-v", "error", "-nostdin", "-f", "rawvideo", "-pix_fmt", pix_fmt, "-s",
                 size, "-i", raw, "-f", "framemd5", "-").stdout
    return {"raw": raw, "pix_fmt": pix_fmt, "size": size, "framemd5": framemd5,
            "stream": stream, "as_raw": as_raw}


def test_recorded_md5s_are_ffmpegs_framemd5(framesig, decoded, tmp_path):
    recorded = tmp_path / "framesig.framemd5"
    run(framesig, "record", decoded["raw"], "-o", recorded, "--size", decoded["size"],
        "--format", decoded["pix_fmt"], "-q")
    ours = recorded.read_text().splitlines()
    hashes = hash_column(recorded.read_text())
    assert hashes == hash_column(decoded["framemd5"].read_text())
    assert len(set(hashes)) == FRAMES
    # The file is what ffmpeg writes for rawvideo, but the line that names
    # the writing program.
    theirs = decoded["as_raw"].splitlines()
    software = [i for i, line in enumerate(theirs) if line.startswith("#software:")]
    assert [l for i, l in enumerate(ours) if i not in software] == \
        [l for i, l in enumerate(theirs) if i not in software]


def test_ffmpegs_references_pass_and_a_changed_one_fails(framesig, decoded, tmp_path):
    size, pix_fmt, raw = decoded["size"], decoded["pix_fmt"], decoded["raw"]
    stream = tmp_path / "stream.md5"
    stream.write_text(decoded["stream"] + "\n")
    for reference in (["--ref", decoded["framemd5"]], ["--ref", stream],
                      ["--stream-md5", decoded["stream"]],
                      ["--ref", decoded["framemd5"], "--stream-md5", decoded["stream"]]):
        run(framesig, "check", raw, *reference, "--size", size, "--format", pix_fmt, "-q")
    # One digit of the stream's MD5 changed.
    digest = decoded["stream"]
    stream.write_text(digest[:-1] + ("0" if digest[-1] != "0" else "1") + "\n")
    done = run(framesig, "check", raw, "--ref", stream, "--size", size, "--format", pix_fmt,
               "-q", check=False)
    assert done.returncode == 1, done.stdout + done.stderr
    assert "FAIL" in done.stdout
    done = run(framesig, "check", raw, "--ref", decoded["framemd5"], "--stream-md5",
               stream.read_text(), "--size", size, "--format", pix_fmt, "-q", check=False)
    assert done.returncode == 1, done.stdout + done.stderr
