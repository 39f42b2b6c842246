// Strict readers of the JSON and XML reports, so that the tests check that
// what framesig writes is well-formed and can look at its values.
#ifndef FRAMESIG_TESTS_REPORT_SYNTAX_H
#define FRAMESIG_TESTS_REPORT_SYNTAX_H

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

// Parses a whole JSON document (RFC 8259, UTF-8). On a syntax error returns
// false with *error naming the offset.
bool ParseJson(const std::string &text, JsonValue *value, std::string *error);

struct XmlElement {
  std::string name;
  std::map<std::string, std::string> attributes;  // values with entities decoded
  std::string text;                               // character data directly inside
  std::vector<XmlElement> children;

  // Depth-first search for the first element with this name.
  const XmlElement *Find(const std::string &element) const;
};

// Parses a well-formed XML 1.0 document without a DTD. On an error returns
// false with *error naming the offset.
bool ParseXml(const std::string &text, XmlElement *root, std::string *error);

}  // namespace framesig_test

#endif  // FRAMESIG_TESTS_REPORT_SYNTAX_H
