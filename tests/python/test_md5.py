"""The MD5 kind from Python: each frame's signature is the MD5 of its crop,
plane by plane, packed (hashlib, from the numbers alone, is the oracle), a
recording is read back by the framesig command, and the library's CRC kind
refuses the formats only the MD5 kind takes."""

from __future__ import annotations

import hashlib

import pytest

import framesig

np = pytest.importorskip("numpy")

# i422p10 of 34x18 in a padded buffer, cropped off the origin: luma rows of
# 80 bytes in a plane of 20 rows, chroma planes of 40-byte rows.
WIDTH, HEIGHT, STRIDE, PLANE_HEIGHT = 34, 18, 80, 20
CROP = (3, 1, 29, 15)
LAYOUT = framesig.Layout("i422p10", WIDTH, HEIGHT, stride=STRIDE, plane_height=PLANE_HEIGHT,
                         crop=CROP)
CHROMA_STRIDE = STRIDE // 2
FRAME_BYTES = STRIDE * PLANE_HEIGHT + 2 * CHROMA_STRIDE * PLANE_HEIGHT


def crop_md5(frame: "np.ndarray") -> str:
    x, y, w, h = CROP
    digest = hashlib.md5()
    luma = frame[:STRIDE * PLANE_HEIGHT].reshape(PLANE_HEIGHT, STRIDE)
    digest.update(np.ascontiguousarray(luma[y:y + h, 2 * x:2 * (x + w)]).tobytes())
    first, last = x // 2, (x + w - 1) // 2
    for plane in range(2):
        start = STRIDE * PLANE_HEIGHT + plane * CHROMA_STRIDE * PLANE_HEIGHT
        chroma = frame[start:start + CHROMA_STRIDE * PLANE_HEIGHT].reshape(PLANE_HEIGHT,
                                                                           CHROMA_STRIDE)
        digest.update(np.ascontiguousarray(chroma[y:y + h, 2 * first:2 * (last + 1)]).tobytes())
    return digest.hexdigest()


def frames(count: int) -> list:
    rng = np.random.default_rng(27)
    return [rng.integers(0, 256, FRAME_BYTES, dtype=np.uint8) for _ in range(count)]


def test_md5_signatures_record_and_check_with_their_verdicts(tmp_path, command):
    stream = frames(4)
    expected = [crop_md5(frame) for frame in stream]
    reference = tmp_path / "stream.framemd5"
    with framesig.Checker.record(reference) as recorder:
        results = [recorder.check_frame(frame, LAYOUT) for frame in stream]
    assert [r.signature for r in results] == expected
    assert all(r.verdict is framesig.Verdict.RECORDED for r in results)
    # The command reads the recording, written as FFmpeg's framemd5.
    raw = tmp_path / "stream.yuv"
    raw.write_bytes(b"".join(frame.tobytes() for frame in stream))
    report = command.check_json(["--ref", str(reference), "--size", f"{WIDTH}x{HEIGHT}",
                                 "--format", "yuv422p10le", "--stride", str(STRIDE),
                                 "--plane-height", str(PLANE_HEIGHT), "--crop",
                                 ",".join(map(str, CROP)), str(raw)], tmp_path)
    assert [f["md5"] for f in report["frames"]] == expected
    listed = tmp_path / "stream.md5"
    listed.write_text("".join(f"{digest}  frame-{i}.yuv\n" for i, digest in enumerate(expected)))
    with framesig.Checker.check(listed) as checker:
        verdicts = [checker.check_frame(frame, LAYOUT).verdict
                    for frame in (stream[0], stream[2], stream[2])]
        assert checker.pending == 1
    assert verdicts == [framesig.Verdict.MATCH, framesig.Verdict.MISMATCH,
                        framesig.Verdict.MATCH]


def test_md5_references_are_checked_by_their_content_and_the_crc_kind_keeps_its_formats(
        tmp_path):
    sidecar = tmp_path / "clip.yuvs.json"
    sidecar.write_text('{"framesig": {"version": 1}}')
    with framesig.Checker.check(sidecar) as checker:
        with pytest.raises(ValueError, match="md5_checksums"):
            checker.check_frame(frames(1)[0], LAYOUT)
    with framesig.Checker.record(tmp_path / "clip.yuvs") as recorder:
        with pytest.raises(ValueError, match="signed by the MD5 kind only"):
            recorder.check_frame(frames(1)[0], LAYOUT)
