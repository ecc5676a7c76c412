/*
 * Writes text as a JSON string. Each run of bytes that needs no escape is copied with one append,
 * and a short escape replaces each quote, backslash and control byte below 32. Bytes of 128 and
 * above pass through unchanged, so UTF-8 text keeps its bytes.
 */
#include "core/JSONText.h"

void AppendJSONString(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  out += '"';
  std::size_t runStart = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 32 && c != '"' && c != '\\') continue;
    out.append(text.data() + runStart, i - runStart);
    runStart = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 0xF];
        break;
    }
  }
  out.append(text.data() + runStart, text.size() - runStart);
  out += '"';
}
