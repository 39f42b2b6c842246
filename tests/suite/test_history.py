"""framesig suite --history and framesig history, on a SQLite file (read back
with Python's sqlite3) and on a real PostgreSQL cluster the test starts
(read back with psql): runs recorded whole or not at all, four shards
writing at once, the regression between two runs with its last good and
first bad run, fixes, flaky streams, a stream's record, and the JSON and
HTML pages read by Python's parsers. A locked, gone or newer database is a
clear message and the suite's own reports are still written; a newer one is
refused before the suite runs."""

from __future__ import annotations

import json
import os
import signal
import sqlite3
import subprocess
import time
from html.parser import HTMLParser
from pathlib import Path

import pytest

from conftest import FAKE_DECODER, PYTHON, SAMPLES, free_port, wait_for

RAW = SAMPLES / "clip_nv12.yuv"
REFERENCE = SAMPLES / "clip_nv12.yuvs"
NAMES = ["alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta"]


class Backend:
    """A fresh history database and an oracle that reads it."""

    def __init__(self, kind, tmp_path, cluster=None):
        self.kind = kind
        if kind == "sqlite":
            self.where = str(tmp_path / "history.db")
        else:
            name = "h" + tmp_path.name.lower().replace("-", "_")[-40:]
            cluster.psql(f"CREATE DATABASE {name}")
            self.cluster, self.name, self.where = cluster, name, cluster.url(name)

    def rows(self, sql):
        if self.kind == "sqlite":
            with sqlite3.connect(self.where) as db:
                return [[str(v) for v in row] for row in db.execute(sql)]
        return self.cluster.psql(sql, self.name)


@pytest.fixture(autouse=True)
def history_built(framesig):
    done = subprocess.run([framesig, "history", "/nonexistent.db"], capture_output=True,
                          text=True)
    if "built without the results history" in done.stderr:
        pytest.skip(done.stderr.strip())


@pytest.fixture(params=["sqlite", "postgres"])
def backend(request, tmp_path):
    cluster = request.getfixturevalue("postgres") if request.param == "postgres" else None
    return Backend(request.param, tmp_path, cluster)


def wrong_reference(folder: Path) -> Path:
    lines = REFERENCE.read_text().splitlines()
    lines[3] = "%08X" % (int(lines[3], 16) ^ 1)
    path = folder / "wrong.yuvs"
    path.write_text("\n".join(lines) + "\n")
    return path


def manifest(folder: Path, failing=(), hang=False) -> Path:
    """The streams of NAMES, the failing ones against a wrong reference."""
    wrong = wrong_reference(folder)
    streams = [{"name": n, "bitstream": str(RAW),
                "reference": str(wrong if n in failing else REFERENCE)} for n in NAMES]
    if hang:
        streams.append({"name": "stuck", "decoder": "hang", "bitstream": str(RAW),
                        "reference": str(REFERENCE)})
    path = folder / "suite.json"
    path.write_text(json.dumps({
        "suite": "history", "streams": streams,
        "decoders": {"copy": {"command": [PYTHON, str(FAKE_DECODER), "copy", "{input}"]},
                     "hang": {"command": [PYTHON, str(FAKE_DECODER), "hang", "{input}", "0",
                                          str(folder / "hang.pid")]}},
        "defaults": {"decoder": "copy", "size": "176x144", "format": "nv12"}}))
    return path


def suite(framesig, folder, where, *options, failing=()):
    return subprocess.run([framesig, "suite", str(manifest(folder, failing)), "--history", where,
                           "--json", str(folder / "report.json"), "-q", *options],
                          capture_output=True, text=True, timeout=120)


def history(framesig, where, *options):
    return subprocess.run([framesig, "history", where, *options], capture_output=True,
                          text=True, timeout=60)


def test_each_run_is_recorded_with_its_streams(framesig, backend, tmp_path):
    done = suite(framesig, tmp_path, backend.where, failing={"beta"})
    assert done.returncode == 1, done.stderr
    [run] = backend.rows("SELECT id, suite, shard, decoders, interrupted FROM framesig_runs")
    assert run[1:] == ["history", "", "copy", "0"]
    streams = backend.rows("SELECT stream, result, causes, first_divergence, decoder, frames "
                           "FROM framesig_streams ORDER BY stream")
    assert len(streams) == len(NAMES)
    assert ["beta", "fail", "mismatch 1", "frame 3 (ref 3)", "copy", "24"] in streams
    assert ["alpha", "pass", "-", "-", "copy", "24"] in streams
    assert backend.rows("SELECT version FROM framesig_schema") == [["1"]]


def test_four_shards_writing_at_once(framesig, backend, tmp_path):
    path = manifest(tmp_path)
    shards = [subprocess.Popen([framesig, "suite", str(path), "--shard", f"{k}/4", "--history",
                                backend.where, "-q"], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True) for k in range(1, 5)]
    for shard in shards:
        out, err = shard.communicate(timeout=120)
        assert shard.returncode == 0, err
    runs = backend.rows("SELECT shard FROM framesig_runs ORDER BY shard")
    assert runs == [["1/4"], ["2/4"], ["3/4"], ["4/4"]]
    names = [row[0] for row in backend.rows("SELECT stream FROM framesig_streams")]
    assert sorted(names) == sorted(NAMES)


def test_the_regression_between_two_runs_and_the_fix_after(framesig, backend, tmp_path):
    assert suite(framesig, tmp_path, backend.where).returncode == 0
    assert suite(framesig, tmp_path, backend.where, failing={"gamma"}).returncode == 1
    done = history(framesig, backend.where, "--json", "-")
    assert done.returncode == 1, "a regression fails the history command"
    found = json.loads(done.stdout)
    [first, second] = [run["run"] for run in found["runs"]]
    [regression] = found["regressions"]
    assert (regression["stream"], regression["result"]) == ("gamma", "fail")
    assert (regression["lastGood"]["run"], regression["firstBad"]["run"]) == (first, second)
    assert regression["causes"] == "mismatch 1"
    assert found["fixes"] == [] and found["flaky"] == []
    text = history(framesig, backend.where).stdout
    assert "regressions (1):\n  history on " in text and ": gamma: last good run " in text

    assert suite(framesig, tmp_path, backend.where).returncode == 0
    done = history(framesig, backend.where, "--json", "-")
    assert done.returncode == 0
    found = json.loads(done.stdout)
    assert found["regressions"] == []
    [fix] = found["fixes"]
    assert (fix["stream"], fix["lastBad"]["run"], fix["firstGood"]["run"]) == \
        ("gamma", second, found["runs"][2]["run"])
    [flaky] = found["flaky"]
    assert (flaky["stream"], flaky["changes"], flaky["results"]) == \
        ("gamma", 2, ["pass", "fail", "pass"])


class Page(HTMLParser):
    def __init__(self):
        super().__init__()
        self.dots, self.tables, self.table = [], {}, None

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "circle":
            self.dots.append((int(attrs["data-passed"]), int(attrs["data-streams"])))
        if tag == "table":
            self.table = attrs["id"]
            self.tables[self.table] = ""
        if tag == "script" or (tag == "link" and "href" in attrs):
            raise AssertionError("the page loads nothing")

    def handle_data(self, data):
        if self.table:
            self.tables[self.table] += data


def test_a_streams_record_and_the_html_page(framesig, tmp_path):
    where = str(tmp_path / "history.db")
    for failing in ((), {"delta", "eta"}, {"delta"}):
        suite(framesig, tmp_path, where, failing=failing)
    record = json.loads(history(framesig, where, "--stream", "delta", "--json", "-").stdout)
    assert [r["result"] for r in record["stream"]["record"]] == ["pass", "fail", "fail"]
    assert record["stream"]["record"][1]["firstDivergence"] == "frame 3 (ref 3)"
    done = history(framesig, where, "--html", str(tmp_path / "history.html"))
    assert done.returncode == 1
    page = Page()
    page.feed((tmp_path / "history.html").read_text())
    assert page.dots == [(8, 8), (6, 8), (7, 8)]
    assert "delta" in page.tables["regressions"] and "eta" in page.tables["fixes"]
    missing = history(framesig, where, "--stream", "nosuch")
    assert missing.returncode == 2 and "holds a stream named nosuch" in missing.stderr


def test_a_run_killed_midway_leaves_nothing_and_an_interrupted_one_says_so(framesig, tmp_path):
    where = str(tmp_path / "history.db")
    path = manifest(tmp_path, hang=True)
    for sig in (signal.SIGKILL, signal.SIGINT):
        (tmp_path / "hang.pid").unlink(missing_ok=True)
        run = subprocess.Popen([framesig, "suite", str(path), "--history", where, "-q",
                                "--timeout", "60", "--json", str(tmp_path / "r.json")],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        wait_for(lambda: (tmp_path / "hang.pid").exists(), "the hanging stream")
        run.send_signal(sig)
        run.communicate(timeout=60)
        if sig == signal.SIGKILL:
            assert not Path(where).exists() or sqlite3.connect(where).execute(
                "SELECT COUNT(*) FROM framesig_runs").fetchone() == (0,)
            # A killed suite cannot stop its stream: stop the decoder it left
            # behind, so that the stream's check reads its end and exits too.
            os.kill(int((tmp_path / "hang.pid").read_text()), signal.SIGKILL)
    with sqlite3.connect(where) as db:
        assert db.execute("SELECT interrupted FROM framesig_runs").fetchall() == [(1,)]
        assert db.execute("SELECT result FROM framesig_streams WHERE stream = 'stuck'"
                          ).fetchall() == [("not run",)]


def newer_schema(where: str) -> None:
    with sqlite3.connect(where) as db:
        db.execute("CREATE TABLE framesig_schema (version INTEGER NOT NULL)")
        db.execute("INSERT INTO framesig_schema VALUES (7)")


def hold_lock(where: str):
    """A writer that holds the database until it is told to let go."""
    holder = subprocess.Popen([PYTHON, "-c",
                               "import sqlite3, sys\n"
                               f"db = sqlite3.connect({where!r}, isolation_level=None)\n"
                               "db.execute('BEGIN EXCLUSIVE')\n"
                               "print('locked', flush=True)\n"
                               "sys.stdin.read()\n"], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, text=True)
    assert holder.stdout.readline() == "locked\n"
    return holder


@pytest.mark.parametrize("case, message", [
    ("newer", "holds a history of schema version 7, made by a newer framesig; framesig "),
    ("locked", "database is locked"),
    ("gone", "unable to open database file"),
    ("no server", "cannot connect to the PostgreSQL database postgresql://framesig:***@"),
])
def test_a_database_it_cannot_use_is_named_and_the_reports_are_still_written(
        framesig, tmp_path, case, message):
    where = str(tmp_path / "history.db")
    holder = None
    if case == "newer":
        newer_schema(where)
    elif case == "locked":
        sqlite3.connect(where).close()
        holder = hold_lock(where)
    elif case == "gone":
        where = str(tmp_path / "no-such-folder" / "history.db")
    else:
        where = f"postgresql://framesig:secret@127.0.0.1:{free_port()}/framesig"
    try:
        done = suite(framesig, tmp_path, where)
    finally:
        if holder:
            holder.communicate("")
    assert done.returncode == 2
    assert message in done.stderr, done.stderr
    assert "secret" not in done.stderr
    if case == "newer":
        # Refused before anything runs.
        assert not (tmp_path / "report.json").exists()
        assert "knows schema version 1 only" in done.stderr
        read = history(framesig, where)
        assert read.returncode == 2 and message in read.stderr
        with sqlite3.connect(where) as db:
            assert db.execute("SELECT name FROM sqlite_master WHERE name = 'framesig_runs'"
                              ).fetchall() == []
    else:
        assert "the run is not in the history: " in done.stderr
        assert len(json.loads((tmp_path / "report.json").read_text())["streams"]) == len(NAMES)
