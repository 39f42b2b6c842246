"""Checkers on threads give the results of a single thread: checks release
the GIL and run in parallel, and one checker shared by threads takes their
calls one at a time."""

from __future__ import annotations

import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import pytest

import framesig
from conftest import SAMPLES, SAMPLE_SIZE, sample_frames

np = pytest.importorskip("numpy")

THREADS = 8
LAYOUT = framesig.Layout("nv12", *SAMPLE_SIZE)
# The variant samples/make_variant.sh makes: frame 9 dropped, frame 16 twice.
_CLIP = sample_frames()
VARIANT = np.concatenate([_CLIP[:9], _CLIP[10:17], _CLIP[16:]])


def check_stream(frames, options):
    with framesig.Checker.check(SAMPLES / "clip_nv12.yuvs", **options) as checker:
        return [checker.check_frame(frame, LAYOUT) for frame in frames]


def record_stream(frames, path):
    with framesig.Checker.record(path) as recorder:
        verdicts = [recorder.check_frame(frame, LAYOUT) for frame in frames]
    return verdicts, path.read_bytes()


STREAMS = [
    (sample_frames(), {}),
    (VARIANT, {}),
    (VARIANT, {"search": True}),
    (VARIANT, {"skip_duplicates": True}),
]


def test_checks_on_threads_equal_one_thread():
    alone = [check_stream(frames, options) for frames, options in STREAMS]
    jobs = STREAMS * (THREADS // 2)
    with ThreadPoolExecutor(THREADS) as pool:
        threaded = list(pool.map(lambda job: check_stream(*job), jobs))
    assert threaded == alone * (THREADS // 2)


def test_recordings_on_threads_equal_one_thread(tmp_path):
    alone = record_stream(VARIANT, tmp_path / "alone.yuvs")
    paths = [tmp_path / f"thread{n}.yuvs" for n in range(THREADS)]
    with ThreadPoolExecutor(THREADS) as pool:
        threaded = list(pool.map(lambda path: record_stream(VARIANT, path), paths))
    assert threaded == [alone] * THREADS


def test_crc_on_threads_equals_one_thread(rng):
    layouts = [framesig.Layout(f, 96, 64) for f in framesig.CRC_FORMATS]
    frames = [rng.integers(0, 256, layout.frame_bytes, dtype=np.uint8) for layout in layouts]
    alone = [framesig.crc(frame, layout) for frame, layout in zip(frames, layouts)]
    with ThreadPoolExecutor(THREADS) as pool:
        threaded = list(pool.map(lambda _: [framesig.crc(f, l) for f, l in zip(frames, layouts)],
                                 range(THREADS * 4)))
    assert threaded == [alone] * (THREADS * 4)


def test_one_checker_shared_by_threads_takes_one_call_at_a_time():
    frames = sample_frames()
    with framesig.Checker.check(SAMPLES / "clip_nv12.yuvs", search=True) as checker:
        with ThreadPoolExecutor(THREADS) as pool:
            verdicts = list(pool.map(lambda frame: checker.check_frame(frame, LAYOUT),
                                     list(frames) * THREADS))
    assert all(v.match for v in verdicts)
    assert sorted(v.frame_index for v in verdicts) == list(range(len(frames) * THREADS))
    expected = [framesig.crc(frame, LAYOUT) for frame in frames] * THREADS
    assert [v.signature for v in verdicts] == expected


def test_one_recorder_shared_by_threads_shows_each_frame_its_own_line(tmp_path):
    frames = list(sample_frames()) * 2
    with framesig.Checker.record(tmp_path / "shared.yuvs") as recorder:
        with ThreadPoolExecutor(THREADS) as pool:
            verdicts = list(pool.map(lambda frame: recorder.check_frame(frame, LAYOUT), frames))
    assert [v.signature for v in verdicts] == [framesig.crc(frame, LAYOUT) for frame in frames]
    lines = sorted(int(line, 16) for line in (tmp_path / "shared.yuvs").read_text().split())
    assert lines == sorted(v.signature for v in verdicts)


# A check that waits for its reference entry on a pipe: the entry is written
# by the main thread, which can run only while the check has released the
# GIL. Holding it deadlocks, and the script is stopped at its timeout.
WAITING_CHECK = """
import os, sys, threading, time
import numpy as np
import framesig

fifo, first = sys.argv[1], sys.argv[2]
layout = framesig.Layout("nv12", 16, 16)
frame = np.zeros(layout.frame_bytes, np.uint8)
crc = framesig.crc(frame, layout)
checking = threading.Event()
verdicts = []

def check():
    with framesig.Checker.check(fifo, "crc") as checker:
        checking.set()
        verdicts.append(checker.check_frame(frame, layout))

thread = threading.Thread(target=check)
thread.start()
with open(fifo, "w") as writer:
    writer.write(first + "\\n")  # read by the reference's first-line check
    writer.flush()
    checking.wait()  # the library has opened the reference
    time.sleep(0.2)  # lets the check reach its read of the empty pipe
    writer.write("%08X\\n" % crc)
thread.join()
print(verdicts[0].verdict.value)
"""


def test_a_check_waiting_on_its_reference_lets_other_threads_run(tmp_path):
    fifo = tmp_path / "ref.yuvs"
    os.mkfifo(fifo)
    done = subprocess.run([sys.executable, "-c", WAITING_CHECK, str(fifo), "00000000"],
                          capture_output=True, text=True, timeout=60, env=dict(os.environ))
    assert done.returncode == 0, done.stderr
    assert done.stdout.split() == ["match"]
