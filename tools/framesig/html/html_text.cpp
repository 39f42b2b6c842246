/*
 * Makes text fit for HTML content and for ids, byte by byte; Escape leaves the bytes of multibyte
 * UTF-8 characters unchanged.
 */
#include "html_text.h"

namespace framesig::html {

std::string Escape(const std::string &text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Different texts can share a slug: "a b" and "a-b" both give "a-b".
std::string Slug(const std::string &text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    out += plain ? c : '-';
  }
  return out;
}

}  // namespace framesig::html
