"""Headless Chromium for the page tests: a page measured in the browser
after its scripts ran, and a screenshot of it.

The measuring script is added to a copy of the page, runs after the page's
own script, and replaces the document with its findings, so that the DOM the
browser prints is the findings alone, however long the page."""

from __future__ import annotations

import html.parser
import json
import os
import pathlib
import shutil
import subprocess
import tempfile

import pytest

# A guard against a browser that hangs, far above what a page takes.
HANG_SECONDS = 120
MEASURE = (pathlib.Path(__file__).parent / "measure.js").read_text()


def chromium():
    for name in (os.environ.get("FRAMESIG_CHROMIUM"), "chromium", "chromium-browser"):
        if name and shutil.which(name):
            return name
    pytest.skip("no chromium on PATH (nor $FRAMESIG_CHROMIUM): install Debian's chromium "
                "to load the HTML pages")


def run_browser(args, width, height):
    with tempfile.TemporaryDirectory() as profile:
        flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--hide-scrollbars", f"--user-data-dir={profile}",
                 f"--window-size={width},{height}"]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")  # Chromium will not start its sandbox as root
        return subprocess.run([chromium(), *flags, *args], capture_output=True, text=True,
                              timeout=HANG_SECONDS)


class _Findings(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.inside = False
        self.text = ""

    def handle_starttag(self, tag, attrs):
        self.inside = tag == "pre" and ("id", "measured") in attrs

    def handle_data(self, data):
        if self.inside:
            self.text += data


def measure(page, width=1600, height=1000):
    """What measure.js finds in the page, as a window of width x height
    pixels shows it."""
    page = pathlib.Path(page)
    text = page.read_text(encoding="utf-8")
    assert text.count("</body>") == 1
    measured = page.with_suffix(".measured.html")
    measured.write_text(text.replace("</body>", f"<script>{MEASURE}</script></body>"),
                        encoding="utf-8")
    done = run_browser(["--dump-dom", measured.as_uri()], width, height)
    assert done.returncode == 0, done.stderr
    parser = _Findings()
    parser.feed(done.stdout)
    assert parser.text, f"the browser found nothing in {page}: {done.stdout[:500]}"
    return json.loads(parser.text)


def screenshot(page, name, width=1600, height=1000):
    """Keeps a picture of the page for a person to judge; returns its path."""
    folder = pathlib.Path(os.environ.get("FRAMESIG_SCREENSHOT_DIR", tempfile.gettempdir()))
    folder.mkdir(parents=True, exist_ok=True)
    png = folder / f"{name}.png"
    done = run_browser([f"--screenshot={png}", pathlib.Path(page).as_uri()], width, height)
    assert done.returncode == 0 and png.exists(), done.stderr
    return png
