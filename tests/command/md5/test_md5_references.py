"""MD5 references as users have them: FFmpeg's framemd5, a libvpx-style .md5
list and a JSON md5_checksums array give a real decode the same causes as a
framesig reference; bad references are refused with a message that names
the fault, and nothing is written over them."""
import json

import pytest

from conftest import hash_column, run

SIZE = "64x48"
FRAME_BYTES = 64 * 48 * 3 // 2
FRAMES = 6


@pytest.fixture(scope="module")
def clip(tmp_path_factory, ffmpeg):
    """A real h264 decode (i420 frames) and ffmpeg's framemd5 of it."""
    folder = tmp_path_factory.mktemp("clip")
    encoded = folder / "clip.mp4"
    run(ffmpeg, "-v", "error", "-nostdin", "-f", "lavfi", "-i",
        "testsrc2=s=64x48:r=25,noise=alls=30:allf=t+u", "-frames:v", FRAMES, "-c:v", "libx264",
        "-pix_fmt", "yuv420p", encoded)
    raw = folder / "frames.yuv"
    run(ffmpeg, "-v", "error", "-nostdin", "-i", encoded, "-f", "rawvideo", raw)
    framemd5 = folder / "ffmpeg.framemd5"
    run(ffmpeg, "-v", "error", "-nostdin", "-i", encoded, "-f", "framemd5", framemd5)
    return {"raw": raw, "framemd5": framemd5, "folder": folder}


def check(framesig, raw, reference, *extra):
    return run(framesig, "check", raw, "--ref", reference, "--size", SIZE, "--format", "i420",
               *extra, check=False)


def test_dropped_and_repeated_frames_get_their_causes_from_every_md5_form(framesig, clip,
                                                                          tmp_path):
    data = clip["raw"].read_bytes()
    frames = [data[i * FRAME_BYTES:(i + 1) * FRAME_BYTES] for i in range(FRAMES)]
    # Frame 1 dropped, frame 3 shown twice.
    damaged = tmp_path / "damaged.yuv"
    damaged.write_bytes(b"".join([frames[0], frames[2], frames[3], frames[3], frames[4],
                                  frames[5]]))
    hashes = hash_column(clip["framemd5"].read_text())
    listed = tmp_path / "vector.md5"
    listed.write_text("".join(f"{h}  vector-64x48-{i:04d}.i420\n" for i, h in enumerate(hashes)))
    checksums = tmp_path / "vector.json"
    checksums.write_text(json.dumps({"name": "vector", "md5_checksums": hashes}))
    for reference in (clip["framemd5"], listed, checksums):
        report = tmp_path / f"{reference.name}.report.json"
        page = tmp_path / f"{reference.name}.html"
        done = check(framesig, damaged, reference, "--json", report, "--html", page, "-q")
        assert done.returncode == 1, done.stderr
        result = json.loads(report.read_text())
        causes = [frame["cause"] for frame in result["frames"]]
        assert causes == ["match", "match", "match", "repeat", "match", "match"], reference.name
        assert result["dropped"] == [1], reference.name
        assert result["summary"]["causes"]["repeat"] == 1
        assert [f["md5"] for f in result["frames"]] == \
            [hashes[i] for i in (0, 2, 3, 3, 4, 5)]
        # The page shows each frame's MD5 as the text and JSON reports do.
        assert all(hashes[i] in page.read_text() for i in (0, 2, 3, 4, 5))


def test_md5_references_record_and_check_back(framesig, clip, tmp_path):
    for name in ("frames.framemd5", "frames.md5", "frames.json"):
        reference = tmp_path / name
        run(framesig, "record", clip["raw"], "-o", reference, "--size", SIZE, "--format", "i420",
            "-q")
        done = check(framesig, clip["raw"], reference, "-q")
        assert done.returncode == 0, name + done.stdout + done.stderr


BAD = [
    ("size column", "frame 0 is 9999 bytes, but i420 64x48 frames are 4608 bytes",
     "ref.framemd5", None),
    ("not framemd5", "is not FFmpeg's framemd5", "ref.framemd5",
     "0,          0,          0,        1,     4608, 883dfcc8544e11e8cccabaf4b9d244bc\n"),
    ("another hash", "hashed with SHA256", "ref.framemd5",
     "#format: frame checksums\n#version: 2\n#hash: SHA256\n"),
    ("short hash", "line 2: expected a 32-digit MD5", "ref.md5",
     "883dfcc8544e11e8cccabaf4b9d244bc\n883dfcc8544e11e8\n"),
    ("stream line among frames", "must be the file's only line", "ref.md5",
     "883dfcc8544e11e8cccabaf4b9d244bc\nMD5=883dfcc8544e11e8cccabaf4b9d244bc\n"),
    ("sidecar", "holds no \"md5_checksums\" array", "ref.json",
     json.dumps({"framesig": {"version": 1}})),
    ("not a digest", "md5_checksums[1] is not a 32-digit MD5", "ref.json",
     json.dumps({"md5_checksums": ["883dfcc8544e11e8cccabaf4b9d244bc", 7]})),
    ("empty", "holds no MD5", "ref.md5", "\n"),
]


@pytest.mark.parametrize("case", BAD, ids=[c[0] for c in BAD])
def test_bad_md5_references_are_refused(framesig, clip, tmp_path, case):
    _, message, name, text = case
    reference = tmp_path / name
    if text is None:
        text = clip["framemd5"].read_text().replace("4608,", "9999,", 1)
    reference.write_text(text)
    done = check(framesig, clip["raw"], reference, "-q")
    assert done.returncode == 2, done.stdout
    assert message in done.stderr
    assert reference.read_text() == text
