"""Every shell example of the README and docs/ runs as written and succeeds.

The convention, for whoever writes the pages: a ```sh (or ```bash) block is a
runnable example. A page's examples run in the order of the page, as a
reader following it runs them: in a copy of the source tree, with the build
tree at build/default and the built framesig on PATH, each block in a shell of its own under
`bash -e -o pipefail` (files carry over from block to block, variables do
not). A block that needs another machine or a long build
(a device, the NDK, a benchmark) is fenced ```sh norun; a transcript of a
session is ```console. An example whose command is meant to fail says so
itself, e.g. `framesig check ... || echo "exit status $?"`.

CTest runs this once per page, named in FRAMESIG_DOC."""

from __future__ import annotations

import os
import pathlib
import shutil
import subprocess

import pytest

from doc_pages import SOURCE_DIR, blocks

RUNNABLE = {"sh", "bash"}
BUILD_DIR = pathlib.Path(os.environ.get("FRAMESIG_BUILD_DIR", SOURCE_DIR / "build" / "default"))
FRAMESIG = pathlib.Path(os.environ.get("FRAMESIG_CLI", BUILD_DIR / "tools" / "framesig" / "framesig"))
# A guard against a hung example, far above what any takes.
HANG_SECONDS = 300

# What a block needs beyond the command, by what it mentions.
TOOLS = {"ffmpeg": "ffmpeg", "ffprobe": "ffprobe", "gst-launch-1.0": "gst-launch-1.0",
         "gst-inspect-1.0": "gst-inspect-1.0", '"decoder": "gstreamer"': "gst-launch-1.0",
         "chromium": "chromium"}
PYTHON_MODULES = {"from gi.repository": "gi"}
BUILT = {"build/default/python": (BUILD_DIR / "python" / "framesig", "the Python package")}
GST_ELEMENTS = ("avdec_h264", "h264parse", "qtdemux", "videoconvert")


def page_blocks(page):
    return [block for block in blocks(page) if block.info and block.info[0] in RUNNABLE
            and "norun" not in block.info[1:]]


def examples():
    page = SOURCE_DIR / os.environ.get("FRAMESIG_DOC", "README.md")
    found = page_blocks(page)
    if not found:
        return [pytest.param(None, marks=pytest.mark.skip(reason=f"{page.name} has no runnable example"))]
    return [pytest.param(block, id=block.where) for block in found]


def missing_requirement(text):
    for mention, tool in TOOLS.items():
        if mention in text and shutil.which(tool) is None:
            return f"{tool} is not installed"
    if "framesigsink" in text and os.environ.get("FRAMESIG_ELEMENT", "1") != "1":
        return "this build has no element gst-launch-1.0 can load (none, or a sanitizer build)"
    for mention, (path, what) in BUILT.items():
        if mention in text and not path.exists():
            return f"this build has no {what} ({path})"
    for mention, module in PYTHON_MODULES.items():
        if mention in text and subprocess.run(["/usr/bin/python3", "-c", f"import {module}"],
                                               capture_output=True).returncode != 0:
            return f"Debian's python3 has no module {module}"
    for element in GST_ELEMENTS:
        if element in text and (shutil.which("gst-inspect-1.0") is None or subprocess.run(
                ["gst-inspect-1.0", element], capture_output=True).returncode != 0):
            return f"the GStreamer element {element} is not installed"
    return None


@pytest.fixture(scope="session")
def gst_registry(tmp_path_factory):
    # A registry of the examples' own, so that none reads or writes the user's.
    return tmp_path_factory.mktemp("gst") / "registry.bin"


@pytest.fixture(scope="module")
def root(tmp_path_factory):
    """A copy of the repository as a reader has it, so that no example
    writes into the source tree: the build tree linked where it lies."""
    folder = tmp_path_factory.mktemp("root") / "framesig"
    shutil.copytree(SOURCE_DIR, folder, symlinks=True,
                    ignore=lambda where, names: {".git", "build"} & set(names)
                    if pathlib.Path(where) == SOURCE_DIR else set())
    (folder / "build").mkdir()
    (folder / "build" / "default").symlink_to(BUILD_DIR, target_is_directory=True)
    return folder


@pytest.mark.parametrize("block", examples())
def test_example_runs_as_written(block, root, gst_registry):
    reason = missing_requirement(block.text)
    if reason:
        pytest.skip(f"{block.where}: {reason}")
    env = dict(os.environ, PATH=f"{FRAMESIG.parent}{os.pathsep}{os.environ['PATH']}",
               GST_REGISTRY=str(gst_registry))
    for variable in ("PYTHONPATH", "GST_PLUGIN_PATH"):  # as a reader's shell has them
        env.pop(variable, None)
    done = subprocess.run(["bash", "-e", "-o", "pipefail", "-c", block.text], cwd=root, env=env,
                          capture_output=True, text=True, timeout=HANG_SECONDS)
    assert done.returncode == 0, (
        f"{block.where}: the example exits {done.returncode}\n--- example\n{block.text}"
        f"--- stdout\n{done.stdout[-4000:]}--- stderr\n{done.stderr[-4000:]}")


def test_fences_follow_the_convention():
    """A misspelt marker would run a block meant not to run, or skip one."""
    page = SOURCE_DIR / os.environ.get("FRAMESIG_DOC", "README.md")
    odd = [f"{block.where}: ```{' '.join(block.info)}" for block in blocks(page)
           if block.info and block.info[0] in RUNNABLE and block.info[1:] not in ([], ["norun"])]
    assert odd == []
