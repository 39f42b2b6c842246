"""Every link between the README and the pages of docs/ leads somewhere: the
file exists, and an anchor names a heading of that page (as GitHub makes
anchors from headings)."""

from __future__ import annotations

import re

import pytest

from doc_pages import SOURCE_DIR, pages, prose

LINK = re.compile(r"\]\(([^)\s]+)\)")
HEADING = re.compile(r"^#+ (.*)$")


def anchor(heading):
    return re.sub(r"[^\w\- ]", "", heading.strip().lower()).replace(" ", "-")


def anchors(page):
    return {anchor(match.group(1)) for line in prose(page) if (match := HEADING.match(line))}


@pytest.mark.parametrize("page", pages(), ids=lambda page: str(page.relative_to(SOURCE_DIR)))
def test_links_resolve(page):
    broken = []
    for number, line in enumerate(prose(page), 1):
        for target in LINK.findall(line):
            if re.match(r"[a-z]+:", target):
                continue
            path, _, fragment = target.partition("#")
            linked = (page.parent / path).resolve() if path else page
            if not linked.exists():
                broken.append(f"{page.name}:{number}: {target}: no such file")
            elif fragment and linked.suffix == ".md" and fragment not in anchors(linked):
                broken.append(f"{page.name}:{number}: {target}: no such heading")
    assert broken == []


def test_every_page_is_in_the_index():
    index = (SOURCE_DIR / "docs" / "README.md").read_text()
    unlisted = [page.name for page in pages()[1:]
                if page.name != "README.md" and f"]({page.name})" not in index]
    assert unlisted == []
