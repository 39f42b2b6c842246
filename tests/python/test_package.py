"""The package imports and works without numpy and PyAV, which only
framesig.av needs."""

from __future__ import annotations

import os
import re
import subprocess
import sys
import typing

import pytest

import framesig
from conftest import SOURCE_DIR

WITHOUT_NUMPY_AND_PYAV = """
import sys
sys.modules["numpy"] = None  # any import of it fails
sys.modules["av"] = None
import framesig
layout = framesig.Layout("i420", 16, 8)
print("%08X" % framesig.crc(bytearray(range(256))[: layout.frame_bytes], layout))
try:
    import framesig.av
except ImportError as error:
    print("ImportError:", "python3-av" in str(error))
"""


def test_framesig_works_without_numpy_and_pyav(command, tmp_path):
    done = subprocess.run([sys.executable, "-c", WITHOUT_NUMPY_AND_PYAV], capture_output=True,
                          text=True, env=dict(os.environ))
    assert done.returncode == 0, done.stderr
    crc_line, import_line = done.stdout.splitlines()
    raw = bytes(range(256))[: 16 * 8 * 3 // 2]
    expected = command.record(raw, command.geometry("i420", 16, 8, stride=16, plane_height=8),
                              tmp_path)
    assert crc_line == "%08X" % expected[0]
    assert import_line == "ImportError: True"


LOGGED_CHECK = """
import framesig
{set_mask}
layout = framesig.Layout("nv12", 16, 16)
framesig.crc(bytes(layout.frame_bytes), layout)
"""


@pytest.mark.parametrize("set_mask, logged", [
    ("", []),  # the library is silent unless asked
    ("framesig.set_log_mask(framesig.LogMask.INFO)", ["CRCresCROP"]),
    ("framesig.set_log_mask(framesig.LogMask.INFO | framesig.LogMask.DEBUG)",
     ["CRCresCROP", "Searching in file for"]),
])
def test_the_log_mask_decides_what_the_library_logs(set_mask, logged):
    done = subprocess.run([sys.executable, "-c", LOGGED_CHECK.format(set_mask=set_mask)],
                          capture_output=True, text=True, env=dict(os.environ))
    assert done.returncode == 0, done.stderr
    assert [text for text in ("CRCresCROP", "Searching in file for") if text in done.stderr] == \
        logged


def test_the_format_type_names_every_format_of_the_host_table():
    assert typing.get_args(framesig.Format) == framesig.FORMATS


def test_version_is_the_one_the_header_and_the_command_carry(command):
    header = (SOURCE_DIR / "include" / "framesig.h").read_text()
    numbers = [re.search(rf"^#define FRAMESIG_VERSION_{part} (\d+)$", header, re.M).group(1)
               for part in ("MAJOR", "MINOR", "PATCH")]
    assert framesig.__version__ == ".".join(numbers)
    assert "__version__" in framesig.__all__
    assert command.run(["--version"]).stdout == f"framesig {framesig.__version__}\n"
