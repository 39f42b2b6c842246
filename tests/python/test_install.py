"""The package as `cmake --install --component python` installs it next to
the installed library: it imports from the prefix alone and finds its
libframesig.so there."""

from __future__ import annotations

import os
import subprocess
import sys
from pathlib import Path

import pytest

IMPORT_AND_SIGN = """
import framesig
layout = framesig.Layout("nv12", 16, 16)
print(framesig.__file__)
print("%08X" % framesig.crc(bytes(layout.frame_bytes), layout))
"""


@pytest.fixture(scope="module")
def prefix(tmp_path_factory):
    build_dir = os.environ.get("FRAMESIG_BUILD_DIR")
    cmake = os.environ.get("FRAMESIG_CMAKE", "cmake")
    if not build_dir:
        pytest.skip("FRAMESIG_BUILD_DIR names no build tree (CTest sets it)")
    prefix = tmp_path_factory.mktemp("prefix")
    for component in ("library", "standin-log", "python"):
        subprocess.run([cmake, "--install", build_dir, "--prefix", str(prefix), "--component",
                        component], check=True, capture_output=True)
    return prefix


def test_installed_package_imports_and_signs(prefix, tmp_path):
    packages = list(prefix.glob("lib*/python3*/dist-packages"))
    assert len(packages) == 1, packages
    env = {key: value for key, value in os.environ.items() if key != "LD_LIBRARY_PATH"}
    env["PYTHONPATH"] = str(packages[0])
    done = subprocess.run([sys.executable, "-c", IMPORT_AND_SIGN], cwd=tmp_path, env=env,
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    location, crc = done.stdout.splitlines()
    assert Path(location).is_relative_to(prefix)
    assert {p.name for p in (packages[0] / "framesig").iterdir()} >= {
        "__init__.py", "av.py", "py.typed", "_framesig.pyi"}
    built = subprocess.run([sys.executable, "-c", IMPORT_AND_SIGN], capture_output=True,
                           text=True, env=dict(os.environ)).stdout.splitlines()[1]
    assert crc == built
