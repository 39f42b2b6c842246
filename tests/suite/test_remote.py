"""framesig suite --remote against a real OpenSSH server started by the test
(conftest.Board): the decoder runs "on the board" and its frames come back
over the connection. A clean run, a decoder that hangs there, a connection
cut mid-stream (with and without --retries), a decoder missing there, an
unreachable host, and names that would run commands if a shell read them.
After every run nothing of the suite is left running or stored on the board."""

from __future__ import annotations

import json
import shutil
import signal
import subprocess
import xml.etree.ElementTree as ElementTree
from pathlib import Path

import pytest

from conftest import FAKE_DECODER, PYTHON, SAMPLES, free_port, running_with, wait_for

RAW = SAMPLES / "clip_nv12.yuv"
REFERENCE = SAMPLES / "clip_nv12.yuvs"
FRAME_BYTES = 176 * 144 * 3 // 2
FRAMES = 24


def manifest(folder: Path, decoder, streams=None, **extra) -> Path:
    """A manifest of one stream of the sample clip (or the given streams),
    decoded by the command words decoder."""
    data = {
        "suite": "boards",
        "decoders": {"fake": {"command": decoder}},
        "defaults": {"decoder": "fake", "kind": "crc", "size": "176x144", "format": "nv12"},
        "streams": streams or [{"name": "clip", "bitstream": str(RAW),
                                "reference": str(REFERENCE)}],
        **extra,
    }
    path = folder / "suite.json"
    path.write_text(json.dumps(data))
    return path


def run_suite(framesig: str, board, suite: Path, *options: str,
              background: bool = False):
    args = [framesig, "suite", str(suite), "--remote", "board", "--ssh-config",
            str(board.config), "--json", str(suite.parent / "report.json"),
            "--junit", str(suite.parent / "report.xml"), *options]
    if background:
        return subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    return subprocess.run(args, capture_output=True, text=True, timeout=120)


def streams(suite: Path) -> dict:
    report = json.loads((suite.parent / "report.json").read_text())
    return {s["name"]: s for s in report["streams"]}


def assert_board_clean(board) -> None:
    """Nothing that was given a file of the board's folder for temporary
    files (every decoder run there) runs any longer, and the folder is empty
    again."""
    marker = str(board.tmp)
    wait_for(lambda: not running_with(marker), f"the board's processes of {marker} to end")
    assert sorted(p.name for p in board.tmp.iterdir()) == []


def test_clean_run_streams_the_frames_back_and_leaves_nothing(framesig, board, tmp_path):
    suite = manifest(tmp_path, [PYTHON, str(FAKE_DECODER), "copy", "{input}"])
    done = run_suite(framesig, board, suite)
    assert done.returncode == 0, done.stdout + done.stderr
    clip = streams(suite)["clip"]
    assert (clip["result"], clip["frames"]) == ("pass", FRAMES)
    properties = {p.get("name"): p.get("value")
                  for p in ElementTree.parse(suite.parent / "report.xml").iter("property")}
    assert (properties["remote"], properties["decoder"]) == ("board", "fake")
    assert_board_clean(board)


@pytest.mark.skipif(shutil.which("ffmpeg") is None, reason="ffmpeg is not installed")
def test_the_builtin_ffmpeg_template_runs_on_the_board(framesig, board, tmp_path):
    suite = manifest(tmp_path, ["unused"], streams=[{
        "name": "clip", "decoder": "ffmpeg", "bitstream": str(SAMPLES / "clip.mp4"),
        "reference": str(REFERENCE)}])
    done = run_suite(framesig, board, suite)
    assert done.returncode == 0, done.stdout + done.stderr
    assert streams(suite)["clip"]["frames"] == FRAMES


def test_a_hanging_decoder_times_out_and_is_killed_on_the_board(framesig, board, tmp_path):
    pid_file = tmp_path / "hang.pid"
    suite = manifest(tmp_path, [PYTHON, str(FAKE_DECODER), "hang", "{input}",
                                str(FRAME_BYTES * 3), str(pid_file)])
    # The timeout counts from the stream's start, the ssh handshake included,
    # which a loaded machine can stretch past a second before the decoder runs.
    done = run_suite(framesig, board, suite, "--timeout", "4")
    assert done.returncode == 1, done.stdout + done.stderr
    clip = streams(suite)["clip"]
    assert clip["result"] == "timeout"
    assert pid_file.exists(), "the decoder never ran on the board"
    assert_board_clean(board)


def cut_decoder(folder: Path) -> list:
    """Words of a decoder that, on its first run, sends three frames and
    waits (for the test to cut the connection); on later runs sends all."""
    script = folder / "cut.sh"
    script.write_text(
        'if mkdir "$2/first-run" 2>/dev/null; then\n'
        f'  exec {PYTHON} {FAKE_DECODER} hang "$1" {FRAME_BYTES * 3} "$2/hang.pid"\n'
        f'fi\nexec {PYTHON} {FAKE_DECODER} copy "$1"\n')
    return ["sh", str(script), "{input}", str(folder)]


@pytest.mark.parametrize("retries, result", [(None, "error"), ("1", "pass")])
def test_a_connection_cut_mid_stream(framesig, board, tmp_path, retries, result):
    suite = manifest(tmp_path, cut_decoder(tmp_path))
    options = ["--timeout", "60"] + (["--retries", retries] if retries else [])
    running = run_suite(framesig, board, suite, *options, background=True)
    wait_for(lambda: (tmp_path / "hang.pid").exists() or running.poll() is not None,
             "the decoder to start on the board")
    board.cut()
    out, err = running.communicate(timeout=120)
    clip = streams(suite)["clip"]
    assert clip["result"] == result, out + err
    if retries:
        assert "lost the connection to board" in err and "running it again (1 of 1)" in err
        assert clip["frames"] == FRAMES
    else:
        assert running.returncode == 1
        assert clip["reason"].startswith("lost the connection to board (exit 255")
    assert_board_clean(board)


def test_a_decoder_missing_on_the_board_is_an_error_naming_it(framesig, board, tmp_path):
    suite = manifest(tmp_path, ["framesig-no-such-decoder", "{input}"])
    done = run_suite(framesig, board, suite)
    assert done.returncode == 1
    reason = streams(suite)["clip"]["reason"]
    assert streams(suite)["clip"]["result"] == "error"
    assert reason.startswith("decoder failed on board (exit 127)"), reason
    assert "framesig-no-such-decoder" in reason and "not found" in reason
    assert_board_clean(board)


def test_a_decoder_exit_255_is_the_decoders_not_a_lost_connection(framesig, board, tmp_path):
    suite = manifest(tmp_path, ["sh", "-c", "exit 255", "sh", "{input}"])
    done = run_suite(framesig, board, suite, "--retries", "1")
    assert done.returncode == 1
    clip = streams(suite)["clip"]
    assert clip["reason"].startswith("decoder failed on board (exit 254)"), clip["reason"]
    assert "the decoder exited 255, given as 254" in clip["reason"]
    assert "running it again" not in done.stderr


def test_an_unreachable_host_fails_every_stream_and_still_writes_reports(framesig, board,
                                                                       tmp_path):
    nobody = board.write_config(free_port(), tmp_path / "nobody_config")
    suite = manifest(tmp_path, [PYTHON, str(FAKE_DECODER), "copy", "{input}"])
    done = subprocess.run([framesig, "suite", str(suite), "--remote", "board", "--ssh-config",
                           str(nobody), "--retries", "1", "--json",
                           str(tmp_path / "report.json")],
                          capture_output=True, text=True, timeout=120)
    assert done.returncode == 1, done.stdout + done.stderr
    clip = streams(suite)["clip"]
    assert clip["result"] == "error"
    assert clip["reason"].startswith("cannot make a folder on the board: cannot reach board "
                                     "(ssh exit 255)"), clip["reason"]
    assert "Connection refused" in clip["reason"]


def test_hostile_names_reach_the_decoder_as_plain_words(framesig, board, tmp_path):
    """Names and words that a shell would run as commands arrive on the board
    as the very bytes they are."""
    pwned = tmp_path / f"pwned-{tmp_path.name}"
    hostile = [f"$(touch {pwned})", f"`touch {pwned}`", f"; touch {pwned}", "it's", '"', "\\",
               "a b", "*", "\n"]
    # A file name holds no '/': the command it holds makes its file in the
    # folder it runs in, the board's home or this one.
    bitstream = tmp_path / f"clip $(touch {pwned.name}) 'x;y'.yuv"
    shutil.copy(RAW, bitstream)
    words_file = tmp_path / "words.json"
    suite = manifest(tmp_path, [PYTHON, str(FAKE_DECODER), "argv", str(words_file), "{input}",
                                *hostile],
                     streams=[{"name": f"clip $(touch {pwned})", "bitstream": str(bitstream),
                               "reference": str(REFERENCE)}])
    done = run_suite(framesig, board, suite)
    assert done.returncode == 0, done.stdout + done.stderr
    words = json.loads(words_file.read_text())
    assert words[0] == "argv" and words[3:] == hostile
    # The copy on the board has a name of the suite's, in a private folder
    # of the board's folder for temporary files.
    copy = Path(words[2])
    assert copy.name == "0.yuv" and copy.parent.parent == board.tmp
    assert copy.parent.name.startswith("framesig-")
    assert not pwned.exists() and not (Path.home() / pwned.name).exists()
    assert_board_clean(board)


def test_ctrl_c_stops_the_board_too(framesig, board, tmp_path):
    pid_file = tmp_path / "hang.pid"
    suite = manifest(tmp_path, [PYTHON, str(FAKE_DECODER), "hang", "{input}",
                                str(FRAME_BYTES), str(pid_file)])
    running = run_suite(framesig, board, suite, "--timeout", "60", background=True)
    wait_for(lambda: pid_file.exists() or running.poll() is not None,
             "the decoder to start on the board")
    running.send_signal(signal.SIGINT)
    out, err = running.communicate(timeout=120)
    assert running.returncode == 130, out + err
    assert streams(suite)["clip"]["result"] == "not run"
    assert_board_clean(board)
