#include "report/json_reading.h"

#include <ctype.h>

namespace framesig::host {

namespace {

using ParseEvent = OrderedJson::parse_event_t;

// The names of the types in messages, in the order they are listed.
struct TypeName {
  JsonType type;
  const char *name;
};
constexpr TypeName kTypeNames[] = {
    {kJsonBool, "true or false"}, {kJsonCount, "a count"},   {kJsonInteger, "an integer"},
    {kJsonNumber, "a number"},    {kJsonString, "a string"}, {kJsonObject, "an object"},
    {kJsonArray, "an array"},     {kJsonNull, "null"},
};

bool HasType(const OrderedJson &value, unsigned types) {
  return ((types & kJsonNull) != 0 && value.is_null()) ||
         ((types & kJsonBool) != 0 && value.is_boolean()) ||
         ((types & kJsonCount) != 0 && value.is_number_unsigned()) ||
         ((types & kJsonInteger) != 0 && value.is_number_integer()) ||
         ((types & kJsonNumber) != 0 && value.is_number()) ||
         ((types & kJsonString) != 0 && value.is_string()) ||
         ((types & kJsonObject) != 0 && value.is_object()) ||
         ((types & kJsonArray) != 0 && value.is_array());
}

std::string Expected(unsigned types) {
  std::string text;
  for (const TypeName &name : kTypeNames) {
    if ((types & name.type) != 0) {
      text += (text.empty() ? "" : " or ") + std::string(name.name);
    }
  }
  return "expected " + text;
}

// Follows the parser into the document so that the first array or object
// nested too deep, and the value being read where the syntax breaks, are
// named by their path. Past a value nested too deep nothing is kept, and the
// parser (which does not recurse) only reads on to the end.
class DocumentPath {
 public:
  bool Event(int depth, ParseEvent event, const OrderedJson &parsed) {
    if (tooDeep_) {
      return false;
    }
    switch (event) {
      case ParseEvent::object_start:
      case ParseEvent::array_start:
        if (depth >= kMaxJsonDepth) {
          tooDeep_ = true;
          where_ = Path();
          return false;
        }
        levels_.push_back({event == ParseEvent::array_start, 0, std::string()});
        break;
      case ParseEvent::key:
        levels_.back().key = parsed.get<std::string>();
        break;
      case ParseEvent::object_end:
      case ParseEvent::array_end:
        levels_.pop_back();
        Advance();
        break;
      case ParseEvent::value:
        Advance();
        break;
    }
    return true;
  }

  bool tooDeep() const { return tooDeep_; }
  const std::string &where() const { return where_; }

  // The value being read: an array's next item, an object's member whose
  // key has been read, or the object itself between its members.
  std::string Path() const {
    std::string path = "$";
    for (const Level &level : levels_) {
      if (level.array) {
        path = Element(path, level.index);
      } else if (!level.key.empty()) {
        path = Member(path, level.key);
      }
    }
    return path;
  }

 private:
  struct Level {
    bool array;
    size_t index;     // of the item being read, in an array
    std::string key;  // of the member being read, in an object; empty between members
  };

  // A value is read whole.
  void Advance() {
    if (levels_.empty()) {
      return;
    }
    if (levels_.back().array) {
      ++levels_.back().index;
    } else {
      levels_.back().key.clear();
    }
  }

  std::vector<Level> levels_;
  bool tooDeep_ = false;
  std::string where_;
};

}  // namespace

bool ParseJson(const std::string &text, OrderedJson *json, std::string *error) {
  DocumentPath guard;
  try {
    *json = OrderedJson::parse(text, [&guard](int depth, ParseEvent event, OrderedJson &parsed) {
      return guard.Event(depth, event, parsed);
    });
  } catch (const OrderedJson::exception &e) {
    const std::string where = guard.Path();
    *error = "not valid JSON: " + SyntaxError(e) + (where == "$" ? "" : " (in " + where + ")");
    return false;
  }
  if (guard.tooDeep()) {
    *json = OrderedJson();
    *error = guard.where() + ": nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    return false;
  }
  return true;
}

std::string SyntaxError(const nlohmann::json::exception &e) {
  const std::string what = e.what();
  const size_t id = what.find("] ");
  return what[0] == '[' && id != std::string::npos ? what.substr(id + 2) : what;
}

std::string TypeError(const std::string &where, unsigned types) {
  return where + ": " + Expected(types);
}

std::string MissingError(const std::string &where, unsigned types) {
  return where + ": missing (" + Expected(types) + ")";
}

bool ExpectType(const OrderedJson &value, const std::string &where, unsigned types,
                std::string *error) {
  if (!HasType(value, types)) {
    *error = TypeError(where, types);
    return false;
  }
  return true;
}

bool ExpectMembers(const OrderedJson &object, const std::string &where,
                   const std::vector<JsonMember> &members, std::string *error) {
  for (const JsonMember &member : members) {
    const auto it = object.find(member.key);
    if (it == object.end()) {
      if (member.required) {
        *error = MissingError(Member(where, member.key), member.types);
        return false;
      }
    } else if (!ExpectType(*it, Member(where, member.key), member.types, error)) {
      return false;
    }
  }
  return true;
}

bool ExpectItems(const OrderedJson &array, const std::string &where, unsigned types,
                 std::string *error) {
  for (size_t i = 0; i < array.size(); ++i) {
    if (!ExpectType(array[i], Element(where, i), types, error)) {
      return false;
    }
  }
  return true;
}

std::string Member(const std::string &path, const std::string &key) {
  bool plain = !key.empty() && !isdigit(static_cast<unsigned char>(key[0]));
  for (char c : key) {
    plain = plain && (isalnum(static_cast<unsigned char>(c)) || c == '_');
  }
  return plain ? path + "." + key
               : path + "[" +
                     OrderedJson(key).dump(-1, ' ', false, OrderedJson::error_handler_t::replace) +
                     "]";
}

std::string Element(const std::string &path, size_t index) {
  return path + "[" + std::to_string(index) + "]";
}

}  // namespace framesig::host
