/*
 * Parses unsigned IDs and leading doubles from text views, and turns DBF doubles into IDs with a
 * range check. Both unsigned parsers share one template: it trims blanks and tabs, allows one '+',
 * and requires the whole remainder to be digits that from_chars reads without overflow.
 */
#include "network/NetworkNumbers.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

namespace network_numbers {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

template <class U>
bool ParseUnsigned(std::string_view text, U& value) {
  text = TrimBlanks(text);
  // from_chars does not accept '+', so one is stripped here; a second sign, as in "+-5", then
  // fails the digit check.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // Requiring a digit first refuses a '-' and empty text before from_chars sees them.
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  U parsed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // Trailing text or overflow fails: "12x" stops short of the end, and 18446744073709551616 is out
  // of range for 64 bits. value is changed only on success.
  if (error != std::errc() || end != text.data() + text.size()) return false;
  value = parsed;
  return true;
}

}  // namespace

bool ParseUInt64(std::string_view text, std::uint64_t& value) { return ParseUnsigned(text, value); }

bool ParseUInt32(std::string_view text, std::uint32_t& value) { return ParseUnsigned(text, value); }

double ParseLeadingDouble(std::string_view text) {
  while (!text.empty() && (IsBlank(text.front()) || text.front() == '\n' || text.front() == '\r' ||
                           text.front() == '\v' || text.front() == '\f')) {
    text.remove_prefix(1);
  }
  // The '+' is kept when a '-' follows, so "+-1" reaches from_chars unreadable and gives 0.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Text after the number is allowed, so "3.5km" gives 3.5.
  static_cast<void>(end);
  if (error == std::errc::result_out_of_range) {
    // Overflow or underflow: strtod gives +-HUGE_VAL or the tiny value.
    return std::strtod(std::string(text).c_str(), nullptr);
  }
  // Text with no number at its front, such as "abc" or an empty text, gives 0.
  return error == std::errc() ? value : 0.0;
}

bool DoubleToUInt64(double value, std::uint64_t& result) {
  // 18446744073709551616.0 is 2^64, exactly representable.
  if (!(value >= 0.0) || !(value < 18446744073709551616.0)) return false;
  result = static_cast<std::uint64_t>(value);
  return true;
}

}  // namespace network_numbers
