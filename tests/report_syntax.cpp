/*
 * Parses JSON and XML text held in memory into trees of JsonValue and XmlElement, and answers text
 * it refuses with a message and a byte offset. Each parser first checks that the whole text is
 * UTF-8, then descends recursively, with every step reading at the shared position pos_ and moving
 * it past what it consumed. A failing step reports through Fail, which uses pos_ as it stands, and
 * its callers stop at once. ParseJson and ParseXml empty the caller's tree before parsing, and a
 * failure can leave it partly filled. The lookup methods then walk the finished tree.
 */
#include "report_syntax.h"

#include <stdint.h>
#include <stdlib.h>

namespace framesig_test {

namespace {

// Decodes one UTF-8 sequence at text[*i]; false if it is not valid UTF-8.
bool NextCodePoint(const std::string &text, size_t *i, uint32_t *code) {
  // The caller must ensure that *i is below text.size(). Both *i and the sequence it points to are
  // left alone until every check has passed.
  const unsigned char lead = static_cast<unsigned char>(text[*i]);
  // Sequence length, payload bits of the lead byte, smallest code point.
  struct Form {
    // A form applies when lead & mask equals bits; the lead bits outside the mask are the payload.
    unsigned char mask;
    unsigned char bits;
    size_t length;
    uint32_t min;
  };
  const Form forms[] = {
      {0x80, 0x00, 1, 0}, {0xE0, 0xC0, 2, 0x80}, {0xF0, 0xE0, 3, 0x800}, {0xF8, 0xF0, 4, 0x10000}};
  size_t length = 0;
  uint32_t min = 0;
  for (const Form &form : forms) {
    if ((lead & form.mask) == form.bits) {
      length = form.length;
      min = form.min;
      *code = lead & static_cast<unsigned char>(~form.mask);
      break;
    }
  }
  // No form matches a continuation byte (0x80 to 0xBF) or a lead byte from 0xF8 up.
  if (length == 0) {
    return false;
  }
  // Tested before the loop, which would otherwise read past the end when a sequence is cut off.
  if (*i + length > text.size()) {
    return false;
  }
  // Each further byte adds six bits. For E2 82 AC the lead gives 2, then 2 * 64 + 2 = 0x82, then
  // 0x82 * 64 + 0x2C = 0x20AC.
  for (size_t k = 1; k < length; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[*i + k]);
    if ((next & 0xC0) != 0x80) {
      return false;
    }
    *code = (*code << 6) | (next & 0x3F);
  }
  // Refuses overlong forms, values beyond Unicode and surrogates. C0 80, for example, decodes to
  // 0, which is below the two-byte minimum of 0x80.
  if (*code < min || *code > 0x10FFFF || (*code >= 0xD800 && *code <= 0xDFFF)) {
    return false;
  }
  *i += length;
  return true;
}

// On failure *bad is the offset of the first byte of the bad sequence, because NextCodePoint moves
// i only on success. Empty text is valid.
bool ValidUtf8(const std::string &text, size_t *bad) {
  size_t i = 0;
  uint32_t code = 0;
  while (i < text.size()) {
    if (!NextCodePoint(text, &i, &code)) {
      *bad = i;
      return false;
    }
  }
  return true;
}

// The inverse of NextCodePoint: 0x20AC becomes E2 82 AC. It checks no range itself; both parsers
// pass at most 0x10FFFF, which the four-byte form can hold.
void AppendUtf8(uint32_t code, std::string *out) {
  if (code < 0x80) {
    *out += static_cast<char>(code);
  } else if (code < 0x800) {
    *out += static_cast<char>(0xC0 | (code >> 6));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    *out += static_cast<char>(0xE0 | (code >> 12));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (code >> 18));
    *out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Holds a reference to the text, so the text must outlive the parser. Nothing resets pos_ at the
// start of Document, so one parser serves one document.
class JsonParser {
 public:
  explicit JsonParser(const std::string &text) : text_(text) {}

  // Accepts exactly one value with optional blanks around it. The UTF-8 check comes first so that
  // String can copy bytes of 0x80 and above without decoding them.
  bool Document(JsonValue *value, std::string *error) {
    size_t bad = 0;
    if (!ValidUtf8(text_, &bad)) {
      pos_ = bad;
      return Fail("not UTF-8", error);
    }
    SkipSpace();
    if (!Value(value, error, 0)) {
      return false;
    }
    SkipSpace();
    return pos_ == text_.size() || Fail("text after the document", error);
  }

 private:
  // Bounds the recursion and thus the stack. The outermost value has depth 0, so 65 nested arrays
  // still parse if the innermost is empty; a value inside that one would have depth 65 and is
  // refused.
  static constexpr int kMaxDepth = 64;

  bool Fail(const char *what, std::string *error) {
    *error = std::string(what) + " at offset " + std::to_string(pos_);
    return false;
  }

  void SkipSpace() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                   text_[pos_] == '\n' || text_[pos_] == '\r')) {
      ++pos_;
    }
  }

  // Moves pos_ only on a full match, so callers can try one word after another. It does not look
  // at what follows: "truex" leaves the x for the caller to refuse.
  bool Literal(const char *word) {
    const std::string w(word);
    if (text_.compare(pos_, w.size(), w) == 0) {
      pos_ += w.size();
      return true;
    }
    return false;
  }

  // Chooses the kind of value by its first character. Callers skip blanks beforehand and pass a
  // fresh JsonValue, since the branches set only the fields they need.
  bool Value(JsonValue *value, std::string *error, int depth) {
    if (depth > kMaxDepth || pos_ >= text_.size()) {
      return Fail("missing value", error);
    }
    const char c = text_[pos_];
    if (c == '{') {
      return Object(value, error, depth);
    }
    if (c == '[') {
      return Array(value, error, depth);
    }
    if (c == '"') {
      value->type = JsonValue::Type::kString;
      return String(&value->string, error);
    }
    if (Literal("true")) {
      value->type = JsonValue::Type::kBool;
      value->boolean = true;
      return true;
    }
    // The boolean member is left as the fresh value has it.
    if (Literal("false")) {
      value->type = JsonValue::Type::kBool;
      return true;
    }
    if (Literal("null")) {
      value->type = JsonValue::Type::kNull;
      return true;
    }
    // Whatever matched nothing above ends here, so an unknown word is reported as a bad value.
    return Number(value, error);
  }

  bool Digits() {
    const size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
      ++pos_;
    }
    return pos_ > start;
  }

  // Checks the grammar by hand, because strtod alone would also take forms JSON forbids, such as
  // "inf", hexadecimal or a leading plus.
  bool Number(JsonValue *value, std::string *error) {
    const size_t start = pos_;
    if (pos_ < text_.size() && text_[pos_] == '-') {
      ++pos_;
    }
    // A leading zero must stand alone: "01" is read as 0, and the 1 left over makes the caller
    // fail.
    if (pos_ < text_.size() && text_[pos_] == '0') {
      ++pos_;
    } else if (!Digits()) {
      return Fail("bad value", error);
    }
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      if (!Digits()) {
        return Fail("bad fraction", error);
      }
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) {
        ++pos_;
      }
      if (!Digits()) {
        return Fail("bad exponent", error);
      }
    }
    value->type = JsonValue::Type::kNumber;
    value->number = strtod(text_.substr(start, pos_ - start).c_str(), nullptr);
    return true;
  }

  // Needs exactly four digits of either case: 00e9 gives 14 * 16 + 9 = 233. A wrong digit leaves
  // pos_ just after it, which is where the error is then reported.
  bool Hex4(uint32_t *code) {
    if (pos_ + 4 > text_.size()) {
      return false;
    }
    *code = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[pos_++];
      uint32_t digit = 0;
      if (c >= '0' && c <= '9') {
        digit = static_cast<uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        digit = static_cast<uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        digit = static_cast<uint32_t>(c - 'A' + 10);
      } else {
        return false;
      }
      *code = *code * 16 + digit;
    }
    return true;
  }

  // Called with pos_ just after the backslash. The end of the text is read as NUL, which matches
  // no escape and so fails.
  bool Escape(std::string *out, std::string *error) {
    const char c = pos_ < text_.size() ? text_[pos_++] : '\0';
    // The two strings run in parallel: the letter n is at index 5 of the first, and index 5 of the
    // second is the line feed.
    const std::string simple = "\"\\/bfnrt";
    const std::string decoded = "\"\\/\b\f\n\r\t";
    const size_t k = simple.find(c);
    if (c != '\0' && k != std::string::npos) {
      *out += decoded[k];
      return true;
    }
    uint32_t code = 0;
    if (c != 'u' || !Hex4(&code)) {
      return Fail("bad escape", error);
    }
    // A high surrogate counts only together with a low one directly after it. D83D DE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (code >= 0xD800 && code <= 0xDBFF) {
      uint32_t low = 0;
      if (!Literal("\\u") || !Hex4(&low) || low < 0xDC00 || low > 0xDFFF) {
        return Fail("unpaired surrogate", error);
      }
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    } else if (code >= 0xDC00 && code <= 0xDFFF) {
      return Fail("unpaired surrogate", error);
    }
    AppendUtf8(code, out);
    return true;
  }

  bool String(std::string *out, std::string *error) {
    ++pos_;  // the opening quote
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c == '"') {
        return true;
      }
      // Without the cast, bytes from 0x80 up would be negative where char is signed and be refused
      // as control characters.
      if (static_cast<unsigned char>(c) < 0x20) {
        return Fail("control character in a string", error);
      }
      if (c == '\\') {
        if (!Escape(out, error)) {
          return false;
        }
      } else {
        *out += c;
      }
    }
    return Fail("unterminated string", error);
  }

  bool Array(JsonValue *value, std::string *error, int depth) {
    value->type = JsonValue::Type::kArray;
    ++pos_;
    SkipSpace();
    // The empty array is handled before the loop, where a value is required after each comma; so
    // "[1,]" is refused.
    if (pos_ < text_.size() && text_[pos_] == ']') {
      ++pos_;
      return true;
    }
    while (true) {
      // The item is added first and filled in place. Nested calls grow only the item's own
      // containers, so the pointer to it stays good.
      value->items.emplace_back();
      SkipSpace();
      if (!Value(&value->items.back(), error, depth + 1)) {
        return false;
      }
      SkipSpace();
      if (pos_ < text_.size() && text_[pos_] == ',') {
        ++pos_;
      } else if (pos_ < text_.size() && text_[pos_] == ']') {
        ++pos_;
        return true;
      } else {
        return Fail("expected , or ]", error);
      }
    }
  }

  // Members keep the order of the text, and a repeated key is kept as a further member; lookups by
  // key then find the first one.
  bool Object(JsonValue *value, std::string *error, int depth) {
    value->type = JsonValue::Type::kObject;
    ++pos_;
    SkipSpace();
    if (pos_ < text_.size() && text_[pos_] == '}') {
      ++pos_;
      return true;
    }
    while (true) {
      SkipSpace();
      std::string key;
      if (pos_ >= text_.size() || text_[pos_] != '"' || !String(&key, error)) {
        return Fail("expected a member name", error);
      }
      SkipSpace();
      if (pos_ >= text_.size() || text_[pos_] != ':') {
        return Fail("expected :", error);
      }
      ++pos_;
      SkipSpace();
      value->members.emplace_back(key, JsonValue());
      if (!Value(&value->members.back().second, error, depth + 1)) {
        return false;
      }
      SkipSpace();
      if (pos_ < text_.size() && text_[pos_] == ',') {
        ++pos_;
      } else if (pos_ < text_.size() && text_[pos_] == '}') {
        ++pos_;
        return true;
      } else {
        return Fail("expected , or }", error);
      }
    }
  }

  const std::string &text_;
  size_t pos_ = 0;
};

// Handles elements, attributes, character data, references and comments inside elements. A
// DOCTYPE, CDATA section or later processing instruction fails as a bad element name. As with
// JsonParser, the text must outlive the parser.
class XmlParser {
 public:
  explicit XmlParser(const std::string &text) : text_(text) {}

  bool Document(XmlElement *root, std::string *error) {
    size_t bad = 0;
    if (!ValidUtf8(text_, &bad)) {
      pos_ = bad;
      return Fail("not UTF-8", error);
    }
    if (!CharactersAllowed(error)) {
      return false;
    }
    // The declaration is recognised only at offset 0; after a leading blank it would reach Element
    // and be refused.
    if (text_.compare(0, 5, "<?xml") == 0) {
      const size_t end = text_.find("?>");
      if (end == std::string::npos) {
        return Fail("unterminated declaration", error);
      }
      pos_ = end + 2;
    }
    SkipSpace();
    if (!Element(root, error, 0)) {
      return false;
    }
    SkipSpace();
    return pos_ == text_.size() || Fail("text after the root element", error);
  }

 private:
  // The root has depth 0, so 65 levels of elements are accepted and the 66th is refused.
  static constexpr int kMaxDepth = 64;

  bool Fail(const char *what, std::string *error) {
    *error = std::string(what) + " at offset " + std::to_string(pos_);
    return false;
  }

  // XML 1.0 allows no control characters but tab, line feed and return.
  bool CharactersAllowed(std::string *error) {
    for (size_t i = 0; i < text_.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(text_[i]);
      if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
        pos_ = i;
        return Fail("control character", error);
      }
    }
    return true;
  }

  void SkipSpace() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                   text_[pos_] == '\n' || text_[pos_] == '\r')) {
      ++pos_;
    }
  }

  // Only ASCII names are accepted. Digits, hyphen and dot may not come first, and a byte outside
  // these sets ends the name.
  static bool NameChar(char c, bool first) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
    return letter || (!first && ((c >= '0' && c <= '9') || c == '-' || c == '.'));
  }

  bool Name(std::string *name) {
    const size_t start = pos_;
    while (pos_ < text_.size() && NameChar(text_[pos_], pos_ == start)) {
      ++pos_;
    }
    *name = text_.substr(start, pos_ - start);
    return !name->empty();
  }

  // Called with pos_ on the ampersand. It stays there until the reference has been resolved, so
  // every error points at the start of the reference.
  bool Reference(std::string *out, std::string *error) {
    const size_t end = text_.find(';', pos_);
    if (end == std::string::npos) {
      return Fail("unterminated reference", error);
    }
    const std::string name = text_.substr(pos_ + 1, end - pos_ - 1);
    static const std::map<std::string, std::string> kEntities = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}};
    const auto entity = kEntities.find(name);
    if (entity != kEntities.end()) {
      *out += entity->second;
    } else if (name.size() > 1 && name[0] == '#') {
      // "#x41" is read as 41 in base 16 and "#65" as 65 in base 10; both append A.
      const bool hex = name[1] == 'x';
      const std::string digits = name.substr(hex ? 2 : 1);
      char *stop = nullptr;
      const unsigned long code = strtoul(digits.c_str(), &stop, hex ? 16 : 10);
      if (digits.empty() || *stop != '\0' || code == 0 || code > 0x10FFFF) {
        return Fail("bad character reference", error);
      }
      AppendUtf8(static_cast<uint32_t>(code), out);
    } else {
      return Fail("unknown entity", error);
    }
    pos_ = end + 1;
    return true;
  }

  bool Attribute(XmlElement *element, std::string *error) {
    std::string name;
    if (!Name(&name)) {
      return Fail("bad attribute name", error);
    }
    SkipSpace();
    if (pos_ >= text_.size() || text_[pos_] != '=') {
      return Fail("expected =", error);
    }
    ++pos_;
    SkipSpace();
    // NUL stands for the end of the text and fails the quote test below.
    const char quote = pos_ < text_.size() ? text_[pos_] : '\0';
    if (quote != '"' && quote != '\'') {
      return Fail("unquoted attribute value", error);
    }
    ++pos_;
    std::string value;
    // Only the quote that opened the value closes it; the other kind is ordinary text here.
    while (pos_ < text_.size() && text_[pos_] != quote) {
      if (text_[pos_] == '<') {
        return Fail("< in an attribute value", error);
      }
      if (text_[pos_] == '&') {
        if (!Reference(&value, error)) {
          return false;
        }
      } else {
        value += text_[pos_++];
      }
    }
    if (pos_ >= text_.size()) {
      return Fail("unterminated attribute value", error);
    }
    ++pos_;
    // emplace refuses a name already in the map, which is how a duplicate is detected; the first
    // value stays.
    if (!element->attributes.emplace(name, value).second) {
      return Fail("repeated attribute", error);
    }
    return true;
  }

  // Reads from just after the start tag through the matching end tag. Text on either side of a
  // child is joined: <a>x<b/>y</a> gives a the text "xy".
  bool Content(XmlElement *element, std::string *error, int depth) {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      // End tags and comments are tested before the plain < below, since they begin with it too.
      if (text_.compare(pos_, 2, "</") == 0) {
        pos_ += 2;
        std::string name;
        if (!Name(&name) || name != element->name) {
          return Fail("mismatched end tag", error);
        }
        SkipSpace();
        if (pos_ >= text_.size() || text_[pos_] != '>') {
          return Fail("expected >", error);
        }
        ++pos_;
        return true;
      }
      if (text_.compare(pos_, 4, "<!--") == 0) {
        const size_t end = text_.find("-->", pos_);
        if (end == std::string::npos) {
          return Fail("unterminated comment", error);
        }
        pos_ = end + 3;
      } else if (c == '<') {
        element->children.emplace_back();
        if (!Element(&element->children.back(), error, depth + 1)) {
          return false;
        }
      } else if (c == '&') {
        if (!Reference(&element->text, error)) {
          return false;
        }
      } else if (text_.compare(pos_, 3, "]]>") == 0) {
        return Fail("]]> in character data", error);
      } else {
        element->text += c;
        ++pos_;
      }
    }
    return Fail("missing end tag", error);
  }

  // Needs pos_ on the opening <. Element and Content call each other, with depth growing by one
  // per child.
  bool Element(XmlElement *element, std::string *error, int depth) {
    if (depth > kMaxDepth || pos_ >= text_.size() || text_[pos_] != '<') {
      return Fail("expected an element", error);
    }
    ++pos_;
    if (!Name(&element->name)) {
      return Fail("bad element name", error);
    }
    while (true) {
      // Remembered to see whether SkipSpace moved: a="1"b="2" is refused for want of a blank,
      // while > and /> need none and are tested first.
      const size_t before = pos_;
      SkipSpace();
      if (pos_ >= text_.size()) {
        return Fail("unterminated start tag", error);
      }
      if (text_.compare(pos_, 2, "/>") == 0) {
        pos_ += 2;
        // An element closed this way has no content, so Content is not called and no end tag is
        // expected.
        return true;
      }
      if (text_[pos_] == '>') {
        ++pos_;
        return Content(element, error, depth);
      }
      if (pos_ == before) {
        return Fail("expected a blank before an attribute", error);
      }
      if (!Attribute(element, error)) {
        return false;
      }
    }
  }

  const std::string &text_;
  size_t pos_ = 0;
};

}  // namespace

// A missing key yields a shared empty value instead of failing, so lookups can be chained through
// absent members. Has tells an absent member from a present one.
const JsonValue &JsonValue::operator[](const std::string &key) const {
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

// The reset matters: the parser appends to containers and leaves some fields untouched, so an old
// tree would show through.
bool ParseJson(const std::string &text, JsonValue *value, std::string *error) {
  *value = JsonValue();
  return JsonParser(text).Document(value, error);
}

// Searches depth first in document order, starting with this element itself. The result points
// into the tree and is good only while the tree stays unchanged; null means no match.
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

// Attributes, children and text are all added to what is there, so the root must start empty.
bool ParseXml(const std::string &text, XmlElement *root, std::string *error) {
  *root = XmlElement();
  return XmlParser(text).Document(root, error);
}

}  // namespace framesig_test
