// Reading JSON that comes from outside the run (the suite reports a merge
// reads): parsed no deeper than a report ever is, and checked member by
// member against the types it must have, each refusal naming the JSON path.
#ifndef FRAMESIG_HOST_SUITE_JSON_READING_H
#define FRAMESIG_HOST_SUITE_JSON_READING_H

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace framesig::host {

using OrderedJson = nlohmann::ordered_json;

// Far deeper than any report framesig writes, and shallow enough for every
// recursive walk of the parsed value (copy, dump, compare).
constexpr int kMaxJsonDepth = 64;

// Parses text. Returns false with the reason: where the syntax breaks (its
// line and column, and the JSON path of the value being read), or the JSON
// path of the first array or object nested deeper than kMaxJsonDepth.
bool ParseJson(const std::string &text, OrderedJson *json, std::string *error);

// nlohmann's message of a syntax error without its exception's id: "parse
// error at line 1, column 5: ...".
std::string SyntaxError(const nlohmann::json::exception &e);

// The JSON types a member may have, or-ed.
enum JsonType : unsigned {
  kJsonNull = 1u << 0,
  kJsonBool = 1u << 1,
  kJsonCount = 1u << 2,    // an integer, 0 or more
  kJsonInteger = 1u << 3,  // an integer of either sign
  kJsonNumber = 1u << 4,
  kJsonString = 1u << 5,
  kJsonObject = 1u << 6,
  kJsonArray = 1u << 7,
};

// Whether value has one of types; false with "where: expected ..." if not.
bool ExpectType(const OrderedJson &value, const std::string &where, unsigned types,
                std::string *error);

// "where: expected a count or null".
std::string TypeError(const std::string &where, unsigned types);
// "where: missing (expected a count or null)", of a member not there.
std::string MissingError(const std::string &where, unsigned types);

// One member of an object: its key and the types it may have.
struct JsonMember {
  const char *key;
  unsigned types;
  bool required;
};

// Checks the listed members of object (an object) where they are present,
// and that the required ones are; other members are left alone.
bool ExpectMembers(const OrderedJson &object, const std::string &where,
                   const std::vector<JsonMember> &members, std::string *error);

// Checks that every item of array (an array) has one of types.
bool ExpectItems(const OrderedJson &array, const std::string &where, unsigned types,
                 std::string *error);

// The JSON path of a member: "$.streams" and "name" give "$.streams.name",
// a key that is no plain name is quoted: "$.decoders[\"my decoder\"]".
std::string Member(const std::string &path, const std::string &key);
// The JSON path of an array's item: "$.streams[3]".
std::string Element(const std::string &path, size_t index);

}  // namespace framesig::host

#endif  // FRAMESIG_HOST_SUITE_JSON_READING_H
