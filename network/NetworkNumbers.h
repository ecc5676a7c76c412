#pragma once

// Number readers of the network's tables and geometry texts. Identifiers are
// read whole and range-checked, so that an ID too large for its field (or a
// negative one) is refused instead of being wrapped onto another node.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/StringConstants.h"

namespace network_numbers {

// Blanks and tabs around the digits are allowed, as is one leading "+".
// False for an empty text, a sign "-", any other character or a value that
// does not fit 64 (32) bits.
[[nodiscard]] bool ParseUInt64(std::string_view text, std::uint64_t& value);
[[nodiscard]] bool ParseUInt32(std::string_view text, std::uint32_t& value);

// The longest number at the front of the text (leading white space skipped),
// 0 when none starts it; like atof, but without its undefined overflow.
[[nodiscard]] double ParseLeadingDouble(std::string_view text);

// A double read from a DBF or a table as a whole unsigned 64-bit number:
// false for NaN, negative values and values of 2^64 and more; the fraction is
// dropped.
[[nodiscard]] bool DoubleToUInt64(double value, std::uint64_t& result);

}  // namespace network_numbers

namespace network_text {

// A JSON string may hold "\u0000"; the model's texts end at the first NUL.
inline std::string UpToNul(const char* text, std::size_t length) {
  const void* nul = std::memchr(text, '\0', length);
  return std::string(
      text, nul == nullptr ? length
                           : static_cast<std::size_t>(static_cast<const char*>(nul) - text));
}

// The setters of names and curve names: "UNDEFINED!", then the text when it
// is not empty.
inline void AssignOrUndefined(std::string& target, const std::string& text) {
  target = UndefinedString;
  if (!text.empty()) target = text;
}

}  // namespace network_text
