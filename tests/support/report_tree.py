"""Reads a JSON or XML report with Python's own parsers and prints its tree
in a line format that the C++ tests read without parsing JSON or XML; or
lists what a terminal would act on in a text output.

    report_tree.py json|xml|text FILE

Every string is printed as the hexadecimal digits of its UTF-8 bytes ("-"
for an empty string).
JSON: "n" null, "t"/"f" booleans, "d VALUE" numbers, "s HEX" strings,
"a COUNT" arrays followed by their items, "o COUNT" objects followed by a
"k HEX" line and the value of each member.
XML: "e NAME ATTRIBUTES CHILDREN TEXT" per element (TEXT: the character data
directly inside it), then a "NAME VALUE" line per attribute, then its
children.
text: a line "LINE U+XXXX NAME" for every character of the text, between
its line feeds, that is a control, a line or paragraph separator or a
bidirectional embedding, override or isolate (as Python's unicodedata
classes it), and "LINE byte 0xHH" for every byte that is not UTF-8; nothing
when there is none.
A document that does not parse is an error: exit status 1 and the reason on
standard error.
"""
import json
import sys
import unicodedata
import xml.etree.ElementTree as ElementTree

ACTED_ON_CATEGORIES = {"Cc", "Zl", "Zp"}
BIDI_FORMATTING = {"LRE", "RLE", "LRO", "RLO", "PDF", "LRI", "RLI", "FSI", "PDI"}


def hexed(text):
    return text.encode("utf-8").hex()


def refuse_constant(name):
    raise ValueError("not JSON: " + name)


class Members(list):
    """An object's (key, value) pairs, in the document's order."""


def refuse_duplicates(pairs):
    keys = [key for key, _ in pairs]
    if len(keys) != len(set(keys)):
        raise ValueError("duplicate key in an object")
    return Members(pairs)


def print_json(value, out):
    if value is None:
        out.append("n")
    elif value is True or value is False:
        out.append("t" if value else "f")
    elif isinstance(value, (int, float)):
        out.append("d " + repr(value))
    elif isinstance(value, str):
        out.append("s " + (hexed(value) or "-"))
    elif isinstance(value, Members):
        out.append("o %d" % len(value))
        for key, item in value:
            out.append("k " + hexed(key))
            print_json(item, out)
    else:
        out.append("a %d" % len(value))
        for item in value:
            print_json(item, out)


def print_xml(element, out):
    text = (element.text or "") + "".join(child.tail or "" for child in element)
    out.append("e %s %d %d %s" % (hexed(element.tag), len(element.attrib), len(element),
                                  hexed(text) or "-"))
    for name, value in element.attrib.items():
        out.append("%s %s" % (hexed(name), hexed(value) or "-"))
    for child in element:
        print_xml(child, out)


def print_text(data, out):
    for number, line in enumerate(data.split(b"\n"), 1):
        text = line.decode("utf-8", errors="surrogateescape")
        for character in text:
            code = ord(character)
            if 0xDC80 <= code <= 0xDCFF:
                out.append("%d byte 0x%02x" % (number, code - 0xDC00))
            elif (unicodedata.category(character) in ACTED_ON_CATEGORIES
                  or unicodedata.bidirectional(character) in BIDI_FORMATTING):
                out.append("%d U+%04X %s" % (number, code,
                                             unicodedata.name(character, "(control)")))


def main():
    kind, path = sys.argv[1], sys.argv[2]
    with open(path, "rb") as report:
        data = report.read()
    out = []
    try:
        if kind == "json":
            # Strict UTF-8 first: json.loads would accept other encodings.
            value = json.loads(data.decode("utf-8"), parse_constant=refuse_constant,
                               object_pairs_hook=refuse_duplicates)
            print_json(value, out)
        elif kind == "text":
            print_text(data, out)
        else:
            print_xml(ElementTree.fromstring(data), out)
    except (ValueError, UnicodeError, ElementTree.ParseError) as error:
        sys.stderr.write("%s: %s\n" % (path, error))
        return 1
    sys.stdout.write("".join(line + "\n" for line in out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
