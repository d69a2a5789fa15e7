/*
 * Escapes bytes one at a time: those with a short form are handled in the switch, whose continue
 * skips the range test, and the rest are copied or written in hex.
 */
#include "VisibleText.h"

namespace kestrava {

std::string VisibleText(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\\':
        text += "\\\\";
        continue;
      case '"':
        text += "\\\"";
        continue;
      case '\r':
        text += "\\r";
        continue;
      case '\n':
        text += "\\n";
        continue;
      case '\t':
        text += "\\t";
        continue;
      case '\0':
        text += "\\0";
        continue;
      default:
        break;
    }
    if (byte >= 0x20 && byte < 0x7F) {
      text += c;
    } else {
      // Taken from the unsigned byte, each index stays within 0 to 15: 0x1B gives \x1b.
      text += "\\x";
      text += kHex[byte >> 4];
      text += kHex[byte & 0xF];
    }
  }
  return text;
}

std::string Quoted(std::string_view bytes) { return '"' + VisibleText(bytes) + '"'; }

}  // namespace kestrava
