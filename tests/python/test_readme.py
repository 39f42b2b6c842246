"""The Python page's quick start and pytest example (docs/python.md) run as
written, from a copy of the repository's samples."""

from __future__ import annotations

import os
import re
import shutil
import subprocess
import sys

import pytest

from conftest import SAMPLES, SOURCE_DIR

pytest.importorskip("numpy")
pytest.importorskip("av", reason="PyAV (python3-av) is not installed")


def python_page_blocks():
    text = (SOURCE_DIR / "docs" / "python.md").read_text()
    return re.findall(r"```python\n(.*?)```", text, re.S)


@pytest.fixture
def workdir(tmp_path):
    """A directory laid out like the repository root, as far as the examples
    look: their files go there, not into the source tree."""
    shutil.copytree(SAMPLES, tmp_path / "samples")
    return tmp_path


def run_python(args, cwd):
    # The package is found where this test found it, from any directory.
    path = [os.path.abspath(entry) for entry in os.environ.get("PYTHONPATH", "").split(os.pathsep)
            if entry]
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(path))
    return subprocess.run([sys.executable, *args], cwd=cwd, capture_output=True, text=True,
                          env=env)


def test_quick_start_runs_and_passes(workdir):
    quick_start = python_page_blocks()[0]
    assert len(quick_start.splitlines()) <= 10
    done = run_python(["-c", quick_start], workdir)
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines()[-1] == "True ['match', 'match', 'match']"
    assert (workdir / "clip.yuvs").read_bytes() == (SAMPLES / "clip_nv12.yuvs").read_bytes()


def test_pytest_example_passes(workdir):
    (workdir / "test_clip.py").write_text(python_page_blocks()[1])
    done = run_python(["-m", "pytest", "-q", "-p", "no:cacheprovider", "test_clip.py"], workdir)
    assert done.returncode == 0, done.stdout + done.stderr
    assert "2 passed" in done.stdout
