#include "core/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <system_error>

namespace {

constexpr bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr char ToUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether `text` holds `marker` anywhere, without regard to case (ASCII letters; the marker is
// plain text).
bool HoldsMarker(std::string_view text, std::string_view marker) {
  if (marker.empty() || marker.size() > text.size()) return false;
  for (std::size_t at = 0; at + marker.size() <= text.size(); ++at) {
    std::size_t k = 0;
    while (k < marker.size() && ToUpper(text[at + k]) == ToUpper(marker[k])) ++k;
    if (k == marker.size()) return true;
  }
  return false;
}

// The number text: leading white space skipped, and a "+" unless a "-" follows it.
std::string_view NumberPart(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && IsSpace(text[pos])) ++pos;
  if (pos + 1 < text.size() && text[pos] == '+' && text[pos + 1] != '-') ++pos;
  return text.substr(pos);
}

constexpr bool IsSign(char c) { return c == '+' || c == '-'; }

// Whether two signs start the text after its white space ("+-1", "++1", "-+1", "--1"). No
// digit follows the first sign, so the digits read as no number, 0; in a whole-number field
// that 0 would stand for the sign mistake as a valid value.
bool StartsWithTwoSigns(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && IsSpace(text[pos])) ++pos;
  return pos + 1 < text.size() && IsSign(text[pos]) && IsSign(text[pos + 1]);
}

}  // namespace

double ReadLeadingDouble(std::string_view text, double defaultValue,
                         std::string_view notAvailable) {
  if (HoldsMarker(text, notAvailable)) return defaultValue;
  const std::string_view number = NumberPart(text);
  double value = 0.0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  if (result.ec == std::errc::invalid_argument) return 0.0;  // no number starts the text
  if (result.ec == std::errc::result_out_of_range) {
    // Too small a magnitude reads as strtod reads it (zero or the nearest tiny value); only a
    // number too large to represent falls back to the default.
    const std::string copy(number.data(), static_cast<std::size_t>(result.ptr - number.data()));
    const double converted = std::strtod(copy.c_str(), nullptr);
    return std::isfinite(converted) && std::fabs(converted) < 1.0 ? converted : defaultValue;
  }
  return value;
}

std::int32_t ReadLeadingInt32(std::string_view text, std::string_view notAvailable) {
  if (HoldsMarker(text, notAvailable)) return 0;
  std::int32_t value = 0;
  return ReadLeadingInt32(text, value) ? value : 0;
}

bool ReadLeadingInt32(std::string_view text, std::string_view notAvailable, std::int32_t& value) {
  value = 0;
  return HoldsMarker(text, notAvailable) || ReadLeadingInt32(text, value);
}

bool ReadLeadingInt32(std::string_view text, std::int32_t& value) {
  value = 0;
  if (StartsWithTwoSigns(text)) return false;
  const std::string_view number = NumberPart(text);
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    value = 0;
    return false;
  }
  if (result.ec != std::errc()) value = 0;
  return true;
}

bool IsNumberText(std::string_view text) {
  const char* begin = text.data();
  const char* const end = begin + text.size();
  while (begin != end && IsSpace(*begin)) ++begin;
  if (begin != end && *begin == '+') {
    ++begin;
    if (begin != end && (*begin == '-' || *begin == '+')) return false;
  }
  if (begin == end) return false;
  // A stream extraction reads neither "inf" nor "nan", nor hexadecimal.
  const char first = (*begin == '-' && begin + 1 != end) ? begin[1] : *begin;
  if (first != '.' && !IsDigit(first)) return false;
  double value = 0.0;
  const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
  if (error == std::errc::result_out_of_range) {
    // The stream fails on a number too large for a double but reads one too small as zero or
    // a tiny value, so "1e-400" is a number.
    const std::string number(begin, stop);
    if (!std::isfinite(std::strtod(number.c_str(), nullptr))) return false;
  } else if (error != std::errc()) {
    return false;
  }
  const char* rest = stop;
  while (rest != end && IsSpace(*rest)) ++rest;
  return rest == end;
}

namespace {

// What an input string stream does: skip white space, read digits (an optional "+" first).
// False when the digits overflow (`value` then the largest value), or a "-" or two signs start
// the number (`value` then 0).
bool ReadUnsignedDigits(std::string_view text, std::uint64_t& value) {
  std::size_t pos = 0;
  while (pos < text.size() && IsSpace(text[pos])) ++pos;
  value = 0;
  if (pos < text.size() && text[pos] == '-') return false;
  if (StartsWithTwoSigns(text)) return false;
  if (pos < text.size() && text[pos] == '+') ++pos;
  constexpr std::uint64_t maxValue = std::numeric_limits<std::uint64_t>::max();
  for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
    const auto digit = static_cast<std::uint64_t>(text[pos] - '0');
    if (value > (maxValue - digit) / 10) {
      value = maxValue;
      return false;
    }
    value = value * 10 + digit;
  }
  return true;
}

}  // namespace

std::uint64_t StringToUInt64(std::string_view text) {
  // Overflow saturates; a "-" or two signs read as no digit, 0.
  std::uint64_t value = 0;
  static_cast<void>(ReadUnsignedDigits(text, value));
  return value;
}

bool ReadLeadingUInt64(std::string_view text, std::uint64_t& value) {
  if (ReadUnsignedDigits(text, value)) return true;
  value = 0;
  return false;
}

std::string WholeNumberText(bool fits, std::int64_t value, std::string_view text) {
  return fits ? std::to_string(value) : std::string(text);
}

namespace {

template <class U>
bool ParseWholeUnsigned(std::string_view text, U& value) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || !IsDigit(text.front())) return false;
  U parsed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  value = parsed;
  return true;
}

}  // namespace

bool ParseUInt64(std::string_view text, std::uint64_t& value) {
  return ParseWholeUnsigned(text, value);
}

bool ParseUInt32(std::string_view text, std::uint32_t& value) {
  return ParseWholeUnsigned(text, value);
}

bool DoubleToUInt64(double value, std::uint64_t& result) {
  // 18446744073709551616.0 is 2^64, exactly representable.
  if (!(value >= 0.0) || !(value < 18446744073709551616.0)) return false;
  result = static_cast<std::uint64_t>(value);
  return true;
}
