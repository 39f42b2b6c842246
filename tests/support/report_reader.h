// The JSON and XML reports as trees, read by Python's json and
// xml.etree parsers, and the text outputs' controls, found by its
// unicodedata (report_tree.py run by /usr/bin/python3): what framesig
// writes is checked by code that shares nothing with it.
#ifndef FRAMESIG_TESTS_REPORT_READER_H
#define FRAMESIG_TESTS_REPORT_READER_H

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace framesig_test {

struct JsonValue {
  enum class Type { kNull, kBool, kNumber, kString, kArray, kObject };
  Type type = Type::kNull;
  bool boolean = false;
  double number = 0;
  std::string string;
  std::vector<JsonValue> items;
  std::vector<std::pair<std::string, JsonValue>> members;

  // The member named key, or a null value.
  const JsonValue &operator[](const std::string &key) const;
  bool Has(const std::string &key) const;
};

// Parses a whole JSON document (strict UTF-8, no NaN or Infinity, no
// duplicate keys). On an error returns false with the parser's *error.
bool ParseJson(const std::string &text, JsonValue *value, std::string *error);

struct XmlElement {
  std::string name;
  std::map<std::string, std::string> attributes;  // values with entities decoded
  std::string text;                               // character data directly inside
  std::vector<XmlElement> children;

  // Depth-first search for the first element with this name.
  const XmlElement *Find(const std::string &element) const;
};

// Parses a well-formed XML document. On an error returns false with the
// parser's *error.
bool ParseXml(const std::string &text, XmlElement *root, std::string *error);

// What a terminal would act on in a text output instead of showing it, as
// Python's unicodedata classes characters: a line "LINE U+XXXX NAME" per
// control (tab included), line or paragraph separator or bidirectional
// formatting character between the line feeds, "LINE byte 0xHH" per byte
// that is not UTF-8; empty when there is none.
std::string RawControls(const std::string &text);

// Whether the parsers can run; tests that read reports skip without them.
bool HaveReportParsers();

#define FRAMESIG_REQUIRE_REPORT_PARSERS()                                           \
  do {                                                                              \
    if (!::framesig_test::HaveReportParsers()) {                                    \
      GTEST_SKIP() << "/usr/bin/python3 with its json and xml modules is missing: " \
                      "the reports cannot be read";                                 \
    }                                                                               \
  } while (0)

}  // namespace framesig_test

#endif  // FRAMESIG_TESTS_REPORT_READER_H
