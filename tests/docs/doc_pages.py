"""The README and the pages of docs/, read as a reader sees them: fenced
blocks with the line they start on, and headings outside the blocks."""

from __future__ import annotations

import pathlib
import re
from dataclasses import dataclass

SOURCE_DIR = pathlib.Path(__file__).resolve().parents[2]
FENCE = re.compile(r"^(\s*)```(.*)$")


def pages():
    return [SOURCE_DIR / "README.md", *sorted((SOURCE_DIR / "docs").glob("*.md"))]


@dataclass
class Block:
    page: pathlib.Path
    line: int  # 1-based line of the opening fence
    info: list[str]  # the fence's info string in words: ["sh"], ["sh", "norun"]
    text: str

    @property
    def where(self):
        return f"{self.page.relative_to(SOURCE_DIR)}:{self.line}"


def blocks(page):
    """Every fenced block of a page; a block indented under a list item loses
    that indentation."""
    found, opened, indent, body = [], None, "", []
    for number, line in enumerate(page.read_text().split("\n"), 1):
        fence = FENCE.match(line)
        if opened is None and fence:
            opened, indent, body = (number, fence.group(2).split()), fence.group(1), []
        elif opened is not None and fence and not fence.group(2).strip():
            found.append(Block(page, opened[0], opened[1], "".join(body)))
            opened = None
        elif opened is not None:
            body.append((line[len(indent):] if line.startswith(indent) else line) + "\n")
    assert opened is None, f"{page}:{opened[0]}: a fence that is never closed"
    return found


def prose(page):
    """The page's text with its fenced blocks left out, line for line."""
    lines, inside = [], False
    for line in page.read_text().split("\n"):
        if FENCE.match(line):
            inside = not inside
            lines.append("")
        else:
            lines.append("" if inside else line)
    return lines
