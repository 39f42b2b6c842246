"""The HTML pages as a reader sees them in a real browser (headless
Chromium): every fault of a long stream is a mark wide enough to see, where
its frame is on the frame axis, and listed with a link that leads to its
frame; a suite's overview gives the causes and the first divergence of each;
a search names its first divergence; every page names the run that made it.
Screenshots are kept for a person to judge."""

from __future__ import annotations

import datetime
import html.parser
import os
import pathlib
import socket
import subprocess

import pytest

from browser import measure, screenshot

SOURCE_DIR = pathlib.Path(__file__).resolve().parents[2]
SAMPLES = SOURCE_DIR / "samples"
FRAMESIG = os.environ.get("FRAMESIG_CLI", "framesig")
CLIP = ["--size", "176x144", "--format", "nv12"]
CLIP_FRAME_BYTES = 176 * 144 * 3 // 2
TINY = ["--size", "8x8", "--format", "nv12"]
TINY_FRAME_BYTES = 96
LONG_FRAMES = 100_000
MIN_FAULT_WIDTH = 4  # pixels
MIN_DROP_WIDTH = 10


def framesig(*args, expect=(0, 1)):
    done = subprocess.run([FRAMESIG, *map(str, args)], capture_output=True, text=True)
    assert done.returncode in expect, done.stdout + done.stderr
    return done


def tiny_frame(number):
    """An 8x8 NV12 frame whose sampled bytes (rows and columns 0 and 7) spell
    its number, so that every frame has a signature of its own."""
    frame = bytearray(b"\x10" * TINY_FRAME_BYTES)
    frame[0], frame[7], frame[56] = number & 0xFF, (number >> 8) & 0xFF, (number >> 16) & 0xFF
    return bytes(frame)


@pytest.fixture(scope="module")
def long_page(tmp_path_factory):
    """A check of 100 000 frames with three faults far apart: frame 20000
    corrupted, reference frame 50000 dropped, and the frame after clip frame
    80000 showing it again (input frame 80000, one place earlier for the
    drop)."""
    folder = tmp_path_factory.mktemp("long")
    frames = [tiny_frame(n) for n in range(LONG_FRAMES)]
    (folder / "clean.yuv").write_bytes(b"".join(frames))
    framesig("record", "--quiet", "-o", folder / "long.yuvs", *TINY, folder / "clean.yuv",
             expect=(0,))
    shown = frames[:]
    shown[20000] = bytes([shown[20000][0] ^ 0x5A]) + shown[20000][1:]
    order = [n for n in range(LONG_FRAMES) if n != 50000]
    order.insert(order.index(80000) + 1, 80000)
    (folder / "faulty.yuv").write_bytes(b"".join(shown[n] for n in order))
    page = folder / "long.html"
    framesig("check", "--quiet", "--ref", folder / "long.yuvs", *TINY, "--html", page,
             folder / "faulty.yuv", expect=(1,))
    return page


LONG_FAULTS = [("mismatch", "frame", 20000), ("dropped", "ref", 50000), ("repeat", "frame", 80000)]


def test_every_fault_of_a_long_stream_is_a_visible_mark_where_its_frame_is(long_page):
    found = measure(long_page)
    screenshot(long_page, "long-100k")
    overview = next(o for o in found["overviews"] if not o["compact"])
    marks = overview["marks"]
    assert [(m["fault"], m["first"]) for m in marks] == [
        ("mismatch", 20000), ("repeat", 80000), ("dropped", 50000)]
    track = overview["box"]
    for mark in marks:
        least = MIN_DROP_WIDTH if mark["fault"] == "dropped" else MIN_FAULT_WIDTH
        assert mark["box"]["width"] >= least, mark
        centre = mark["box"]["left"] + mark["box"]["width"] / 2 - track["left"]
        # Where its frame is, give or take the mark's own width.
        assert abs(centre - mark["first"] / LONG_FRAMES * track["width"]) <= least, mark
    # The page takes the window's width, and its axis spans the stream.
    assert overview["box"]["width"] >= 0.9 * found["window"]
    assert found["ticks"][0]["frame"] == 0 and found["ticks"][-1]["frame"] >= 90000


def test_the_overview_zooms_in_with_every_mark_still_where_its_frame_is(long_page):
    zoom = measure(long_page)["zoom"]
    assert (zoom["level"], zoom["shownLevel"]) == (8, "8\u00d7")
    body = zoom["body"]
    assert body["width"] == pytest.approx(8 * zoom["view"]["width"], rel=0.01)
    for mark in zoom["marks"]:
        least = MIN_DROP_WIDTH if mark["fault"] == "dropped" else MIN_FAULT_WIDTH
        assert least <= mark["box"]["width"] <= 2 * least, mark
        centre = mark["box"]["left"] + mark["box"]["width"] / 2 - body["left"]
        assert abs(centre - mark["first"] / LONG_FRAMES * body["width"]) <= least, mark


def test_the_fault_list_and_the_marks_lead_to_their_frames(long_page):
    found = measure(long_page)
    for where in ("faults", "overview"):
        links = [link for link in found["links"] if link["where"] == where]
        reached = sorted((link["cause"], "ref" if link["ref"] else "frame",
                          int(link["ref"] or link["frame"])) for link in links)
        assert reached == sorted(LONG_FAULTS), where
        # The frame's mark lies in a bin that was closed: the link opened it.
        assert all(link["shown"] for link in links), links
    first = [link for link in found["links"] if link["where"] == "first"]
    assert [(link["frame"], link["cause"], link["shown"]) for link in first] == [
        ("20000", "mismatch", True)]


class Facts(html.parser.HTMLParser):
    """The run facts of a page, read with Python's own parser."""

    def __init__(self):
        super().__init__()
        self.facts, self.current = {}, None

    def handle_starttag(self, tag, attrs):
        self.current = dict(attrs).get("data-fact")

    def handle_data(self, data):
        if self.current:
            self.facts[self.current] = self.facts.get(self.current, "") + data

    def handle_endtag(self, tag):
        self.current = None


def variant(folder):
    """The samples' failing variant: reference frame 9 dropped, frame 16
    shown twice."""
    path = folder / "variant.yuv"
    subprocess.run(["bash", SAMPLES / "make_variant.sh", SAMPLES / "clip_nv12.yuv", path],
                   check=True)
    return path


def suite_manifest(folder):
    clip = (SAMPLES / "clip_nv12.yuv").read_bytes()
    corrupt = bytearray(clip)
    corrupt[20 * CLIP_FRAME_BYTES] ^= 0x5A  # a sampled byte of frame 20
    (folder / "corrupt.yuv").write_bytes(bytes(corrupt))
    reference = SAMPLES / "clip_nv12.yuvs"
    manifest = folder / "suite.json"
    manifest.write_text(
        '{"suite": "samples", "defaults": {"size": "176x144"}, "streams": [\n'
        f' {{"name": "clean", "input": "{SAMPLES / "clip_nv12.yuv"}", "reference": "{reference}"}},\n'
        f' {{"name": "variant", "input": "{variant(folder)}", "reference": "{reference}"}},\n'
        f' {{"name": "corrupt", "input": "corrupt.yuv", "reference": "{reference}"}}]}}\n')
    return manifest


def made_pages(folder):
    """Each kind of page with the command that made it: a check, a suite, a
    merge of the suite's report and a compare."""
    check = folder / "check.html"
    framesig("check", "--ref", SAMPLES / "clip_nv12.yuvs", *CLIP, "--html", check,
             SAMPLES / "clip_nv12.yuv")
    manifest = suite_manifest(folder)
    framesig("suite", "--quiet", "--json", folder / "suite-report.json", "--html",
             folder / "suite.html", manifest)
    framesig("report", "merge", folder / "suite-report.json", "--html", folder / "merged.html")
    framesig("compare", *CLIP, "--html", folder / "compare.html", SAMPLES / "clip_nv12.yuv",
             folder / "corrupt.yuv")
    return [(check, ["check"]), (folder / "suite.html", ["suite"]),
            (folder / "merged.html", ["report", "merge"]), (folder / "compare.html", ["compare"])]


def test_every_page_names_the_run_that_made_it(tmp_path):
    version = framesig("--version", expect=(0,)).stdout.split()[-1]
    before = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)
    for page, command in made_pages(tmp_path):
        parser = Facts()
        parser.feed(page.read_text(encoding="utf-8"))
        facts = parser.facts
        made = datetime.datetime.strptime(facts["date"], "%Y-%m-%dT%H:%M:%SZ").replace(
            tzinfo=datetime.timezone.utc)
        assert before - datetime.timedelta(minutes=5) <= made, (page, facts)
        assert facts["version"] == version, page
        assert facts["host"] == socket.gethostname(), page
        assert facts["command"].split()[1:1 + len(command)] == command, (page, facts["command"])
        assert page.name in facts["command"], (page, facts["command"])


def test_a_suites_overview_gives_the_causes_and_the_first_divergence_of_each(tmp_path):
    manifest = suite_manifest(tmp_path)
    page = tmp_path / "suite.html"
    framesig("suite", "--quiet", "--html", page, manifest, expect=(1,))
    found = measure(page)
    screenshot(page, "suite-causes")
    first = {link["suiteCause"]: (link["stream"], link["cause"], link["frame"] or link["ref"])
             for link in found["links"] if link["where"] == "suite-causes"}
    assert first == {"dropped": ("variant", "dropped", "9"), "repeat": ("variant", "repeat", "16"),
                     "mismatch": ("corrupt", "mismatch", "20")}
    rows = {(link["row"], link["cause"], link["frame"] or link["ref"])
            for link in found["links"] if link["where"] in ("first", "row-causes") and link["row"]}
    assert rows == {("variant", "dropped", "9"), ("variant", "repeat", "16"),
                    ("corrupt", "mismatch", "20")}
    assert all(link["shown"] for link in found["links"] if link["found"])
    compact = [mark for o in found["overviews"] if o["inRow"] for mark in o["marks"]]
    assert sorted(m["fault"] for m in compact) == ["dropped", "mismatch", "repeat"]
    assert all(m["box"]["width"] >= MIN_FAULT_WIDTH for m in compact)


def test_a_search_names_its_first_divergence(tmp_path):
    clip = (SAMPLES / "clip_nv12.yuv").read_bytes()
    shown = clip[:5 * CLIP_FRAME_BYTES] + bytes(CLIP_FRAME_BYTES) + clip[6 * CLIP_FRAME_BYTES:]
    (tmp_path / "searched.yuv").write_bytes(shown)
    page = tmp_path / "search.html"
    framesig("check", "--search", "--ref", SAMPLES / "clip_nv12.yuvs", *CLIP, "--html", page,
             tmp_path / "searched.yuv", expect=(1,))
    found = measure(page)
    first = [(link["frame"], link["cause"], link["shown"])
             for link in found["links"] if link["where"] == "first"]
    assert first == [("5", "mismatch", True)]
