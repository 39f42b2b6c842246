"""Reads the suite's reports with Python's own parsers, for the suite tests.

  suite_reports.py schema SCHEMA MANIFEST   exit 0 when MANIFEST is valid, else 1
  suite_reports.py json REPORT              the report without its times (and start times)
  suite_reports.py streams REPORT           "name result frames" per stream
  suite_reports.py reasons REPORT           "name result reason" per stream, the reason as JSON
  suite_reports.py shard REPORT             the report's shard
  suite_reports.py junit REPORT.xml         the suites and cases, without times
  suite_reports.py skipped REPORT.xml       the skipped counts and the skipped cases' messages
  suite_reports.py failures REPORT.xml      "name: message" per failed case, then its text's
                                            lines, each indented
  suite_reports.py markdown REPORT.md       the table's rows as "name result frames"
  suite_reports.py html PAGE.html           the headline's totals, the overview's rows as
                                            "name|result"
"""
import html.parser
import json
import sys
import xml.etree.ElementTree as ElementTree


def without_times(value):
    if isinstance(value, dict):
        return {k: without_times(v) for k, v in value.items() if k not in ("seconds", "started")}
    if isinstance(value, list):
        return [without_times(v) for v in value]
    return value


def schema(schema_path, manifest_path):
    import jsonschema
    with open(schema_path) as f:
        validator = jsonschema.Draft202012Validator(json.load(f))
    with open(manifest_path) as f:
        manifest = json.load(f)
    errors = list(validator.iter_errors(manifest))
    for error in errors:
        print(error.json_path, error.message)
    return 1 if errors else 0


def report_json(path):
    with open(path) as f:
        report = json.load(f)
    # Keys in order: the format is written in a fixed order.
    print(json.dumps(without_times(report), indent=1))
    return 0


def streams(path):
    with open(path) as f:
        report = json.load(f)
    for stream in report["streams"]:
        print(stream["name"], stream["result"], stream["frames"])
    return 0


def reasons(path):
    with open(path) as f:
        report = json.load(f)
    for stream in report["streams"]:
        print(stream["name"], stream["result"], json.dumps(stream["reason"]))
    return 0


def shard(path):
    with open(path) as f:
        print(json.dumps(json.load(f)["shard"]))
    return 0


def junit(path):
    root = ElementTree.parse(path).getroot()
    print(root.tag, root.get("tests"), root.get("failures"), root.get("errors"))
    for suite in root.findall("testsuite"):
        print("testsuite", suite.get("name"), suite.get("tests"), suite.get("failures"),
              suite.get("errors"))
        for case in suite.findall("testcase"):
            problems = [p.tag + ":" + (p.get("type") or p.get("message") or "") for p in case
                        if p.tag in ("failure", "error", "skipped")]
            print("testcase", case.get("classname"), case.get("name"),
                  problems[0] if problems else "pass")
    return 0


def skipped(path):
    root = ElementTree.parse(path).getroot()
    print("testsuites", root.get("skipped"))
    for suite in root.findall("testsuite"):
        print("testsuite", suite.get("name"), suite.get("skipped"))
        for case in suite.findall("testcase"):
            for element in case.findall("skipped"):
                print("skipped", case.get("name"), element.get("message"))
    return 0


def failures(path):
    root = ElementTree.parse(path).getroot()
    for case in root.iter("testcase"):
        for failure in case.findall("failure"):
            print(case.get("name") + ": " + failure.get("message"))
            for line in (failure.text or "").splitlines():
                print("  " + line)
    return 0


class OverviewRows(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.lines = []
        self.in_totals = False
        self.totals = ""

    def handle_starttag(self, tag, attrs):
        attributes = dict(attrs)
        if tag == "tr" and "data-stream" in attributes:
            self.lines.append(attributes["data-stream"] + "|" + attributes.get("data-result", ""))
        if tag == "p" and attributes.get("class") == "totals":
            self.in_totals = True

    def handle_endtag(self, tag):
        if tag == "p" and self.in_totals:
            self.in_totals = False
            self.lines.append("totals|" + self.totals)

    def handle_data(self, data):
        if self.in_totals:
            self.totals += data


def overview(path):
    parser = OverviewRows()
    with open(path, encoding="utf-8") as f:
        parser.feed(f.read())
    for line in parser.lines:
        print(line)
    return 0


def markdown(path):
    with open(path) as f:
        for line in f:
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if line.startswith("|") and len(cells) == 5 and cells[0] not in ("stream", "---"):
                print(cells[0], cells[2], cells[1])
    return 0


COMMANDS = {"schema": schema, "json": report_json, "streams": streams, "reasons": reasons,
            "shard": shard, "junit": junit, "skipped": skipped, "failures": failures,
            "markdown": markdown,
            "html": overview}

if __name__ == "__main__":
    sys.exit(COMMANDS[sys.argv[1]](*sys.argv[2:]))
