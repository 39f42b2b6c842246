"""Reads what the HTML report tests compare, with Python's own parsers.

  html_page_check.py json REPORT      causes counted in a JSON check or suite report
  html_page_check.py dom PAGE         marks and rows counted in a page or a browser's DOM dump
  html_page_check.py png IMAGE W H    whether a screenshot has that size and is not blank

A suite's streams are also counted by their result and the badge their
section shows ("section-error-fail 1"): from the JSON, the badge a stream of
that result has; from the page, the badge its section does have.

Each prints "key value" lines, sorted, for the test to compare.
"""
import collections
import html.parser
import json
import sys


def stream_causes(report, counts):
    for frame in report.get("frames", []):
        cause = frame.get("cause")
        if cause is None:
            cause = "skipped" if frame.get("verdict") == "skipped" else "other"
            if frame.get("verdict") in ("match", "mismatch"):
                cause = frame["verdict"]
        counts[cause] += 1
        counts["frame-marks"] += 1
    dropped = report.get("dropped") or []
    counts["dropped"] += len(dropped)
    counts["dropped-marks"] += len(dropped)


def json_counts(path):
    with open(path, encoding="utf-8") as f:
        report = json.load(f)
    counts = collections.Counter()
    if "streams" in report:
        for stream in report["streams"]:
            counts["rows"] += 1
            counts["result-" + stream["result"]] += 1
            badge = "pass" if stream["result"] == "pass" else "fail"
            counts["section-%s-%s" % (stream["result"], badge)] += 1
            if stream.get("report"):
                stream_causes(stream["report"], counts)
    else:
        stream_causes(report, counts)
    return counts


class MarkCounter(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.counts = collections.Counter()
        self.row_result = None      # the result of the overview row being read
        self.row_results = {}       # section id -> its row's result
        self.section = None         # the id of the stream section being read
        self.section_badges = {}    # section id -> "pass" or "fail"

    def handle_starttag(self, tag, attrs):
        attributes = dict(attrs)
        classes = (attributes.get("class") or "").split()
        if tag == "a" and self.row_result is not None and "href" in attributes:
            self.row_results[attributes["href"].lstrip("#")] = self.row_result
        if tag == "section" and "stream" in classes:
            self.section = attributes.get("id")
        if (tag == "span" and "result" in classes and self.section is not None
                and self.section not in self.section_badges):
            self.section_badges[self.section] = "pass" if "pass" in classes else "fail"
        if "data-cause" in attributes:
            self.counts[attributes["data-cause"]] += 1
        if "data-frame" in attributes:
            self.counts["frame-marks"] += 1
        if "data-ref" in attributes and attributes.get("data-cause") == "dropped":
            self.counts["dropped-marks"] += 1
        if tag == "tr" and "data-stream" in attributes:
            self.counts["rows"] += 1
            self.counts["result-" + attributes.get("data-result", "")] += 1
            self.row_result = attributes.get("data-result", "")

    handle_startendtag = handle_starttag

    def handle_endtag(self, tag):
        if tag == "tr":
            self.row_result = None
        if tag == "section":
            self.section = None

    def close(self):
        super().close()
        for section, badge in self.section_badges.items():
            if section in self.row_results:
                self.counts["section-%s-%s" % (self.row_results[section], badge)] += 1


def dom_counts(path):
    parser = MarkCounter()
    with open(path, encoding="utf-8") as f:
        parser.feed(f.read())
    parser.close()
    return parser.counts


def png_check(path, width, height):
    from PIL import Image

    image = Image.open(path).convert("RGB")
    colours = image.getcolors(maxcolors=1 << 24) or []
    return {"width": image.size[0], "height": image.size[1],
            "size-ok": int(image.size == (int(width), int(height))),
            "colours": len(colours)}


def main():
    mode, path = sys.argv[1], sys.argv[2]
    if mode == "json":
        counts = json_counts(path)
    elif mode == "dom":
        counts = dom_counts(path)
    else:
        counts = png_check(path, sys.argv[3], sys.argv[4])
    for key in sorted(counts):
        if counts[key]:
            print(key, counts[key])


if __name__ == "__main__":
    main()
