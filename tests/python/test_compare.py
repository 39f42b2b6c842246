"""framesig.compare against numpy's own numbers, on the same frames as the
command takes: the package's numbers are the host's, through the binding."""
import numpy as np
import pytest

import framesig

W, H = 64, 48
LUMA = W * H
FRAME = LUMA * 3 // 2


def frames(count, seed=1):
    return np.random.default_rng(seed).integers(0, 256, (count, FRAME), dtype=np.uint8)


def test_a_tampered_rectangle_matches_numpy_and_a_dropped_frame_its_cause(tmp_path):
    a = frames(6)
    b = a.copy()
    b[2, :LUMA].reshape(H, W)[5:9, 10:30] ^= 0x20
    a = np.delete(a, 4, axis=0)  # A lost B's frame 4
    path = tmp_path / "b.yuv"
    b.tofile(path)
    result = framesig.compare(a, path, framesig.Layout("nv12", W, H))
    causes = [(f["cause"], f["b"]) for f in result.frames]
    assert causes == [("match", 0), ("match", 1), ("mismatch", 2), ("match", 3),
                      ("dropped", 4), ("match", 5)]
    y = result.differing()[0]["planes"][0]
    da = a[2, :LUMA].astype(int) - b[2, :LUMA].astype(int)
    mse = float((da * da).mean())
    assert abs(y["psnr"] - 10 * np.log10(255 * 255 / mse)) < 0.01
    assert (y["maxDiff"], y["differing"], y["box"]) == (0x20, 80, [10, 5, 20, 4])
    assert not result.passed
    assert result.summary["causes"]["dropped"] == 1


def test_tolerance_passes_the_pair_within_it():
    a = frames(2)
    b = a.copy()
    b[1, 7] ^= 1
    layout = framesig.Layout("nv12", W, H)
    within = framesig.compare(a, b, layout, tolerance=["maxdiff=1"])
    beyond = framesig.compare(a, b, layout, tolerance=["maxdiff=0"])
    assert within.passed and within.frames[1]["result"] == "within tolerance"
    assert not beyond.passed and beyond.frames[1]["beyond"] == "y maxdiff=0"


@pytest.mark.parametrize("kwargs,error", [
    ({"tolerance": ["psnr=x"]}, ValueError),
    ({"block": 0}, ValueError),
    ({"averaged": True}, ValueError),
])
def test_bad_settings_are_refused(kwargs, error):
    a = frames(1)
    with pytest.raises(error):
        framesig.compare(a, a, framesig.Layout("nv12", W, H), **kwargs)


def test_a_stream_that_ends_inside_a_frame_is_refused():
    a = frames(2)
    with pytest.raises(ValueError, match="ends inside a frame"):
        framesig.compare(a, a.tobytes()[:-1], framesig.Layout("nv12", W, H))
    with pytest.raises(TypeError):
        framesig.compare(a, 17, framesig.Layout("nv12", W, H))
