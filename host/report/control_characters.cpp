#include "report/control_characters.h"

#include <stdint.h>
#include <stdio.h>

namespace framesig::host {

namespace {

// The lead byte of a multi-byte UTF-8 sequence: its marker bits, the
// sequence's length and the smallest code point that needs that length.
struct Utf8Form {
  unsigned char mask;
  unsigned char bits;
  size_t length;
  uint32_t min;
};
constexpr Utf8Form kUtf8Forms[] = {
    {0xE0, 0xC0, 2, 0x80},
    {0xF0, 0xE0, 3, 0x800},
    {0xF8, 0xF0, 4, 0x10000},
};
constexpr uint32_t kLastCodePoint = 0x10FFFF;
constexpr uint32_t kFirstSurrogate = 0xD800;
constexpr uint32_t kLastSurrogate = 0xDFFF;

// A UTF-8 sequence found in a text: its length (0 when the byte there
// starts none) and the code point it encodes.
struct Utf8Char {
  size_t length;
  uint32_t code;
};

Utf8Char DecodeAt(const std::string &text, size_t i) {
  const unsigned char lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x80) {
    return {1, lead};
  }
  for (const Utf8Form &form : kUtf8Forms) {
    if ((lead & form.mask) != form.bits) {
      continue;
    }
    if (i + form.length > text.size()) {
      return {0, 0};
    }
    uint32_t code = lead & static_cast<unsigned char>(~form.mask);
    for (size_t k = 1; k < form.length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) {
        return {0, 0};
      }
      code = (code << 6) | (next & 0x3Fu);
    }
    const bool surrogate = code >= kFirstSurrogate && code <= kLastSurrogate;
    if (code < form.min || code > kLastCodePoint || surrogate) {
      return {0, 0};
    }
    return {form.length, code};
  }
  return {0, 0};
}

struct CodeRange {
  uint32_t first;
  uint32_t last;
};

// The one list of controls (see the header).
constexpr CodeRange kControls[] = {
    {0x0000, 0x001F},  // C0
    {0x007F, 0x009F},  // DEL and C1
    {0x2028, 0x2029},  // line and paragraph separators
    {0x202A, 0x202E},  // bidirectional embeddings and overrides
    {0x2066, 0x2069},  // bidirectional isolates
};

bool IsControl(uint32_t code) {
  for (const CodeRange &range : kControls) {
    if (code >= range.first && code <= range.last) {
      return true;
    }
  }
  return false;
}

std::string Escape(const Utf8Char &c, unsigned char byte) {
  char text[16];
  if (c.length == 0) {
    snprintf(text, sizeof text, "\\x%02x", byte);
    return text;
  }
  switch (c.code) {
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    default:
      break;
  }
  if (c.code < 0x80) {
    snprintf(text, sizeof text, "\\x%02x", static_cast<unsigned>(c.code));
  } else {
    snprintf(text, sizeof text, "\\u%04x", static_cast<unsigned>(c.code));
  }
  return text;
}

// text with each control that keep() refuses, and each byte that is not
// UTF-8, given by show(char, byte).
std::string Rewrite(const std::string &text, bool (*keep)(uint32_t),
                    std::string (*show)(const Utf8Char &, unsigned char)) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const Utf8Char c = DecodeAt(text, i);
    if (c.length == 0 || (IsControl(c.code) && !keep(c.code))) {
      out += show(c, static_cast<unsigned char>(text[i]));
    } else {
      out.append(text, i, c.length);
    }
    i += c.length == 0 ? 1 : c.length;
  }
  return out;
}

bool KeepAll(uint32_t) {
  return true;
}

bool KeepNone(uint32_t) {
  return false;
}

bool KeepTabAndLineFeed(uint32_t code) {
  return code == '\t' || code == '\n';
}

std::string Replacement(const Utf8Char &, unsigned char) {
  return kReplacementCharacter;
}

}  // namespace

std::string ValidUtf8(const std::string &text) {
  return Rewrite(text, KeepAll, Replacement);
}

std::string EscapeControls(const std::string &text) {
  return Rewrite(text, KeepNone, Escape);
}

std::string ReplaceControls(const std::string &text) {
  return Rewrite(text, KeepTabAndLineFeed, Replacement);
}

}  // namespace framesig::host
