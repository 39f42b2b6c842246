"""Shared fixtures of the MD5 kind's tests: the command and ffmpeg."""
import os
import shutil
import subprocess

import pytest


@pytest.fixture(scope="session")
def framesig():
    path = os.environ.get("FRAMESIG_CLI", "")
    if not path:
        pytest.skip("FRAMESIG_CLI is not set: run these tests through CTest")
    return path


@pytest.fixture(scope="session")
def ffmpeg():
    path = shutil.which("ffmpeg")
    if path is None:
        pytest.skip("ffmpeg is not installed: install Debian's ffmpeg (.ci/run does) to use it as "
                    "the MD5 kind's oracle")
    return path


def run(*args, check=True):
    """Runs a command; returns its CompletedProcess (text)."""
    done = subprocess.run([str(a) for a in args], capture_output=True, text=True)
    if check and done.returncode != 0:
        raise AssertionError(f"{args} exited {done.returncode}: {done.stderr}")
    return done


def hash_column(framemd5_text):
    """The hash column of a framemd5 file's rows."""
    return [line.rsplit(",", 1)[1].strip()
            for line in framemd5_text.splitlines() if line and not line.startswith("#")]
