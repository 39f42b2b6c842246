"""The manual pages made from the commands' help, and the bash completion,
sourced into a real bash as bash-completion loads it."""

from __future__ import annotations

import os
import re
import shutil
import subprocess
from pathlib import Path
from typing import List

import pytest

CLI = str(Path(os.environ["FRAMESIG_CLI"]).resolve()) if os.environ.get("FRAMESIG_CLI") else ""
MAN_DIR = Path(os.environ.get("FRAMESIG_MAN_DIR", ""))
COMPLETION = Path(os.environ.get("FRAMESIG_COMPLETION", "")).resolve()
BASH_COMPLETION = Path("/usr/share/bash-completion/bash_completion")

# page -> the command's words
PAGES = {
    "framesig": [],
    "framesig-record": ["record"],
    "framesig-check": ["check"],
    "framesig-info": ["info"],
    "framesig-suite": ["suite"],
    "framesig-report-merge": ["report", "merge"],
}


def help_text(words: List[str]) -> str:
    return subprocess.run([CLI, *words, "--help"], capture_output=True, text=True,
                          check=True).stdout


@pytest.mark.parametrize("page", sorted(PAGES))
def test_every_command_has_a_page_with_every_option_of_its_help(page):
    if not CLI or not os.environ.get("FRAMESIG_MAN_DIR"):
        pytest.skip("the manual pages are not built (a cross build)")
    if shutil.which("man") is None:
        pytest.skip("man is not installed (man-db)")
    path = MAN_DIR / f"{page}.1"
    assert path.is_file()
    shown = subprocess.run(["man", "--warnings", "-l", str(path)], capture_output=True,
                           text=True, env={**os.environ, "MANWIDTH": "200", "MAN_KEEP_FORMATTING": ""})
    assert shown.returncode == 0, shown.stderr
    assert shown.stderr == ""
    text = re.sub(r".\x08", "", shown.stdout)
    assert f"{page} - " in text
    options = set(re.findall(r"^ {2}(--?[a-z][-a-z]*)", help_text(PAGES[page]), re.M))
    assert options
    for option in options:
        assert option in text, option
    assert re.search(r"\b143\b", text)


def complete(line: str, cwd: Path) -> List[str]:
    """What bash offers at the end of line, with framesig's completion loaded
    as bash-completion loads it."""
    words = line.split(" ")
    script = "\n".join([
        f"source {BASH_COMPLETION}",
        f"source {COMPLETION}",
        "COMP_WORDS=(" + " ".join(f"'{word}'" for word in words) + ")",
        f"COMP_CWORD={len(words) - 1}",
        f"COMP_LINE='{line}'",
        f"COMP_POINT={len(line)}",
        "_framesig",
        'printf "%s\\n" "${COMPREPLY[@]}"',
        "complete -p framesig >&2",
    ])
    env = {**os.environ, "PATH": f"{Path(CLI).parent}:{os.environ['PATH']}"}
    done = subprocess.run(["bash", "--norc", "--noprofile", "-c", script], capture_output=True,
                          text=True, cwd=cwd, env=env)
    assert done.returncode == 0, done.stderr
    assert "complete -F _framesig framesig" in done.stderr
    return sorted(word for word in done.stdout.splitlines() if word)


@pytest.mark.parametrize("line, offered", [
    ("framesig ", ["check", "compare", "help", "history", "info", "record", "report", "suite"]),
    ("framesig ch", ["check"]),
    ("framesig help su", ["suite"]),
    ("framesig check --re", ["--ref"]),
    ("framesig record --f", ["--force", "--format", "--frames"]),
    ("framesig check --kind ", ["crc", "md5", "misr"]),
    ("framesig check --size ", []),
    ("framesig check --ref cl", ["clip.yuvs"]),
    ("framesig record -o cl", ["clip.yuvs"]),
    ("framesig report ", ["merge"]),
    ("framesig report merge --al", ["--allow-partial"]),
    ("framesig suite --sh", ["--shard", "--shards"]),
    ("framesig suite --json ", ["clip.yuvs"]),
])
def test_completion_offers_the_commands_options_and_values(line, offered, tmp_path):
    if not CLI:
        pytest.skip("the framesig command is not built")
    if not BASH_COMPLETION.is_file() or shutil.which("bash") is None:
        pytest.skip("bash-completion is not installed")
    (tmp_path / "clip.yuvs").write_text("")
    assert complete(line, tmp_path) == offered
