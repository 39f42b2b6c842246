/*
 * Writes a document to a temporary file, has a Python script turn it into a flat run of
 * whitespace-separated tokens, and rebuilds a tree from those tokens by recursion. Both parsers
 * and the search for control characters go through Tree, which runs the script and leaves its
 * output in a string stream. The tree readers consume that stream strictly in order, each
 * recursive call starting where the last one stopped.
 */
#include "report_reader.h"

#include <stdlib.h>

#include <sstream>

#include "cli_run.h"
#include "temp_dir.h"

namespace framesig_test {

namespace {

constexpr const char kPython[] = "/usr/bin/python3";

// Decodes the hexadecimal digits report_tree.py prints for a string ("-" for
// an empty one).
std::string Unhex(const std::string &digits) {
  std::string text;
  if (digits == "-") {
    return text;
  }
  // Two digits make one byte, so "4869" gives 0x48 and 0x69, "Hi". Sending strings this way keeps
  // spaces and line feeds in them from splitting a token.
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    text += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
  }
  return text;
}

// Runs report_tree.py on text; its lines, or false with *error.
bool Tree(const char *kind, const std::string &text, std::istringstream *lines,
          std::string *error) {
  TempDir dir;
  const std::string file = dir.File(std::string("report.") + kind);
  WriteFile(file, text);
  const RunResult run = RunShell(std::string(kPython) + " " + ShellQuote(FRAMESIG_REPORT_TREE) +
                                 " " + kind + " " + ShellQuote(file));
  if (run.status != 0) {
    *error = run.err.empty() ? "report_tree.py did not run" : run.err;
    return false;
  }
  lines->str(run.out);
  return true;
}

// Reads one value in prefix order: a tag, then its content, with a count ahead of the items of an
// array or object. The tokens "a 2 t d 1.5" give an array of true and 1.5. An unknown tag leaves
// *value as it was passed in.
void ReadJson(std::istringstream &in, JsonValue *value) {
  std::string tag;
  in >> tag;
  if (tag == "t" || tag == "f") {
    value->type = JsonValue::Type::kBool;
    value->boolean = tag == "t";
  } else if (tag == "d") {
    std::string number;
    in >> number;
    value->type = JsonValue::Type::kNumber;
    value->number = strtod(number.c_str(), nullptr);
  } else if (tag == "s") {
    std::string digits;
    in >> digits;
    value->type = JsonValue::Type::kString;
    value->string = Unhex(digits);
  } else if (tag == "a" || tag == "o") {
    size_t count = 0;
    in >> count;
    value->type = tag == "a" ? JsonValue::Type::kArray : JsonValue::Type::kObject;
    for (size_t i = 0; i < count; ++i) {
      JsonValue item;
      if (tag == "a") {
        ReadJson(in, &item);
        value->items.push_back(item);
      } else {
        // The token ahead of the key replaces the "o" in tag; later rounds still take this branch
        // as long as that token is not "a".
        std::string key;
        in >> tag >> key;
        ReadJson(in, &item);
        value->members.emplace_back(Unhex(key), item);
      }
    }
  }
}

void ReadXml(std::istringstream &in, XmlElement *element) {
  std::string tag;
  std::string name;
  size_t attributes = 0;
  size_t children = 0;
  std::string text;
  in >> tag >> name >> attributes >> children >> text;
  element->name = Unhex(name);
  element->text = Unhex(text);
  for (size_t i = 0; i < attributes; ++i) {
    std::string key;
    std::string value;
    in >> key >> value;
    element->attributes[Unhex(key)] = Unhex(value);
  }
  for (size_t i = 0; i < children; ++i) {
    // The child is filled in place. The recursion appends only to the child's own children, so the
    // pointer stays valid throughout.
    element->children.emplace_back();
    ReadXml(in, &element->children.back());
  }
}

}  // namespace

const JsonValue &JsonValue::operator[](const std::string &key) const {
  // Static, so the returned reference outlives the call and lookups can be chained through a
  // missing key.
  static const JsonValue kNull;
  for (const auto &member : members) {
    if (member.first == key) {
      return member.second;
    }
  }
  return kNull;
}

bool JsonValue::Has(const std::string &key) const {
  for (const auto &member : members) {
    if (member.first == key) {
      return true;
    }
  }
  return false;
}

bool ParseJson(const std::string &text, JsonValue *value, std::string *error) {
  std::istringstream lines;
  // A failed run leaves *value as the caller had it.
  if (!Tree("json", text, &lines, error)) {
    return false;
  }
  *value = JsonValue();
  ReadJson(lines, value);
  return true;
}

const XmlElement *XmlElement::Find(const std::string &element) const {
  if (name == element) {
    return this;
  }
  for (const XmlElement &child : children) {
    const XmlElement *found = child.Find(element);
    if (found != nullptr) {
      return found;
    }
  }
  return nullptr;
}

bool ParseXml(const std::string &text, XmlElement *root, std::string *error) {
  std::istringstream lines;
  if (!Tree("xml", text, &lines, error)) {
    return false;
  }
  *root = XmlElement();
  ReadXml(lines, root);
  return true;
}

std::string RawControls(const std::string &text) {
  std::istringstream lines;
  std::string error;
  // A failure returns the error text, which Tree never leaves empty, so it cannot pass for a text
  // without controls.
  if (!Tree("text", text, &lines, &error)) {
    return error;
  }
  return lines.str();
}

bool HaveReportParsers() {
  // Python is started for this once per process; later calls reuse the answer.
  static const bool have =
      RunShell(std::string(kPython) + " -c 'import json, unicodedata, xml.etree.ElementTree'")
          .status == 0;
  return have;
}

}  // namespace framesig_test
