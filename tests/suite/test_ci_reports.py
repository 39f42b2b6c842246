"""What the suite gives labs and CI: LAVA test case lines (read as shell words,
the way a LAVA test shell runs them), GitHub Actions annotations and step
summary (read back by GitHub's escaping rules), and JUnit properties, times
and attachments (read by Python's XML parser). Stream names and causes hold
what would break each format: newlines, '::', '%', ',', quotes, '$(...)'."""

from __future__ import annotations

import json
import platform
import re
import shlex
import socket
import subprocess
import xml.etree.ElementTree as ElementTree
from html.parser import HTMLParser
from pathlib import Path

import pytest

from conftest import FAKE_DECODER, PYTHON, SAMPLES

RAW = SAMPLES / "clip_nv12.yuv"
REFERENCE = SAMPLES / "clip_nv12.yuvs"
FRAME_BYTES = 176 * 144 * 3 // 2
FRAMES = RAW.stat().st_size // FRAME_BYTES

# name, decoder words, suite result, LAVA result
STREAMS = [
    ("plain pass", ["copy", "{input}"], "pass", "pass"),
    ("wrong:: 100% a,b\nsecond line", ["copy", "{input}"], "fail", "fail"),
    ("crash $(touch x) 'q'", ["fail", "{input}", str(FRAME_BYTES)], "error", "unknown"),
    ("hang", ["hang", "{input}", str(FRAME_BYTES), "{pid}"], "timeout", "unknown"),
    ("known bad", ["copy", "{input}"], "expected fail", "skip"),
]
# a LAVA test case id: no white space or shell syntax
LAVA_LINE = re.compile(r"^lava-test-case [A-Za-z0-9._-]+ --result (pass|fail|skip|unknown) "
                       r"--measurement \d+ --units frames$")


@pytest.fixture
def suite(tmp_path: Path) -> Path:
    """The streams above; the failing one against a reference whose third
    signature is changed."""
    lines = REFERENCE.read_text().splitlines()
    lines[2] = "%08X" % (int(lines[2], 16) ^ 1)
    wrong = tmp_path / "wrong.yuvs"
    wrong.write_text("\n".join(lines) + "\n")
    decoders, streams = {}, []
    for n, (name, words, result, _) in enumerate(STREAMS):
        words = [w.replace("{pid}", str(tmp_path / f"{n}.pid")) for w in words]
        decoders[f"d{n}"] = {"command": [PYTHON, str(FAKE_DECODER), *words]}
        streams.append({"name": name, "decoder": f"d{n}", "bitstream": str(RAW),
                        "reference": str(wrong if "fail" in result else REFERENCE),
                        **({"timeout": 1} if result == "timeout" else {}),
                        **({"expected": "fail"} if result == "expected fail" else {})})
    path = tmp_path / "suite.json"
    path.write_text(json.dumps({"suite": "ci", "decoders": decoders, "streams": streams,
                                "defaults": {"size": "176x144", "format": "nv12"}}))
    return path


def run(framesig, suite: Path, *options, env=None):
    base = {"PATH": "/usr/bin:/bin"}
    return subprocess.run([framesig, "suite", str(suite), "--timeout", "60", *options],
                          capture_output=True, text=True, timeout=120, env={**base, **(env or {})},
                          cwd=suite.parent)


def test_lava_lines_one_per_stream_safe_to_run_as_shell_words(framesig, suite):
    done = run(framesig, suite, "--lava")
    assert done.returncode == 1, done.stderr
    lines = done.stdout.splitlines()
    assert len(lines) == len(STREAMS), "standard output holds the LAVA lines only"
    for line, (name, _, _, lava) in zip(lines, STREAMS):
        assert LAVA_LINE.match(line), line
        words = shlex.split(line)
        assert words[0] == "lava-test-case" and words[3] == lava
        assert words[2:6:2] == ["--result", "--measurement"]
    ids = [shlex.split(line)[1] for line in lines]
    assert len(set(ids)) == len(ids)
    assert shlex.split(lines[0])[1] == "plain_pass"
    assert int(shlex.split(lines[0])[5]) == FRAMES


def unescape(text: str) -> str:
    for escaped, plain in (("%0D", "\r"), ("%0A", "\n"), ("%3A", ":"), ("%2C", ","),
                           ("%25", "%")):
        text = text.replace(escaped, plain)
    return text


def annotations(text: str):
    """(command, title, message) of each ::error and ::warning command, as
    GitHub reads one: the properties up to the first '::', each value
    unescaped."""
    found = []
    for line in text.splitlines():
        command = re.match(r"::(error|warning) ", line)
        if command:
            properties, message = line[command.end():].split("::", 1)
            props = dict(p.split("=", 1) for p in properties.split(","))
            found.append((command.group(1), unescape(props["title"]), unescape(message)))
    return found


def test_github_annotations_and_step_summary(framesig, suite, tmp_path):
    summary = tmp_path / "summary.md"
    summary.write_text("earlier step\n")
    done = run(framesig, suite, "--json", str(tmp_path / "r.json"),
               env={"GITHUB_ACTIONS": "true", "GITHUB_STEP_SUMMARY": str(summary)})
    assert done.returncode == 1, done.stderr
    found = annotations(done.stdout)
    failing = [s for s in STREAMS if s[2] != "pass"]
    assert [(kind, title) for kind, title, _ in found] == [
        ("warning" if result == "expected fail" else "error", f"framesig ci: {name} ({result})")
        for name, _, result, _ in failing]
    messages = dict(zip([s[0] for s in failing], [m for _, _, m in found]))
    assert "causes: mismatch 1" in messages["wrong:: 100% a,b\nsecond line"]
    assert "first divergence: frame 2" in messages["wrong:: 100% a,b\nsecond line"]
    assert messages["crash $(touch x) 'q'"].startswith("decoder failed (exit 3)")
    assert messages["hang"].startswith("timed out after 1 s")
    text = summary.read_text()
    assert text.startswith("earlier step\n\n## suite ci ("), text
    assert "| plain pass |" in text


def test_github_annotations_leave_a_report_on_standard_output_alone(framesig, suite):
    done = run(framesig, suite, "--lava", env={"GITHUB_ACTIONS": "true"})
    assert all(LAVA_LINE.match(line) for line in done.stdout.splitlines())
    assert len(annotations(done.stderr)) == len(STREAMS) - 1


def test_a_step_summary_that_cannot_be_written_is_named_and_the_reports_still_are(
        framesig, suite, tmp_path):
    done = run(framesig, suite, "--json", str(tmp_path / "r.json"),
               env={"GITHUB_ACTIONS": "true", "GITHUB_STEP_SUMMARY": str(tmp_path)})
    assert done.returncode == 2
    assert f"cannot add to the step summary {tmp_path}: Is a directory" in done.stderr
    assert len(json.loads((tmp_path / "r.json").read_text())["streams"]) == len(STREAMS)


def test_outside_github_actions_nothing_of_it(framesig, suite, tmp_path):
    summary = tmp_path / "summary.md"
    done = run(framesig, suite, env={"GITHUB_STEP_SUMMARY": str(summary)})
    assert annotations(done.stdout + done.stderr) == [] and not summary.exists()


class Text(HTMLParser):
    def __init__(self):
        super().__init__()
        self.text = ""

    def handle_data(self, data):
        self.text += data


def test_junit_properties_times_and_stream_pages(framesig, suite, tmp_path):
    done = run(framesig, suite, "--junit", str(tmp_path / "r.xml"), "--pages", "pages")
    assert done.returncode == 1, done.stderr
    testsuite = ElementTree.parse(tmp_path / "r.xml").getroot().find("testsuite")
    properties = {}
    for p in testsuite.find("properties"):
        properties.setdefault(p.get("name"), []).append(p.get("value"))
    version = subprocess.run([framesig, "--version"], capture_output=True, text=True).stdout
    assert properties["decoder"] == [f"d{n}" for n in range(len(STREAMS))]
    assert properties["host"] == [socket.gethostname()]
    assert properties["os"][0].startswith(f"{platform.system()} {platform.release()}")
    assert properties["cpu"][0].startswith(platform.machine())
    assert properties["framesig_version"] == [version.split()[-1]]
    assert "remote" not in properties
    assert testsuite.get("hostname") == socket.gethostname()
    assert re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d", testsuite.get("timestamp"))
    cases = testsuite.findall("testcase")
    assert [c.get("name") for c in cases] == [s[0] for s in STREAMS]
    for case, (name, _, result, _) in zip(cases, STREAMS):
        assert float(case.get("time")) >= 0
        out = case.find("system-out")
        if result in ("pass", "fail"):
            page = re.fullmatch(r"\[\[ATTACHMENT\|(.+)\]\]", out.text).group(1)
            assert page.startswith("pages/") and page.endswith(".html")
            parser = Text()
            parser.feed((tmp_path / page).read_text())
            assert name.splitlines()[0] in parser.text
        # the problem comes before system-out, as the JUnit schema has it
        tags = [child.tag for child in case]
        assert tags == sorted(tags, key=lambda t: t == "system-out")
