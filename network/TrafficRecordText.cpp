#include "network/TrafficRecordText.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace traffic_text {

namespace {

// DoubleToString's not-set test: the marker itself, or within 2e-7 of
// 99999999.99 - 1e-7.
bool IsNotSetMarker(double value) {
  if (value == 99999999.99 || value == -99999999.99) return true;
  const double mark = 99999999.99 - 1e-7;
  return std::fabs(value - mark) <= 2e-7;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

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

void AppendDouble(std::string& out, double value, std::uint32_t precision, bool scientific) {
  if (IsNotSetMarker(value)) {
    out += "NA";
    return;
  }
  // to_chars with a precision gives exactly printf's "%.*f" / "%.*e" text.
  // The fixed form of the largest double needs 309 digits plus the fraction.
  std::array<char, 400> buffer{};
  const int digits = static_cast<int>(precision > 64 ? 64 : precision);
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                    scientific ? std::chars_format::scientific : std::chars_format::fixed, digits);
  if (result.ec == std::errc()) {
    out.append(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
  }
}

void AppendJSONDouble(std::string& out, double value) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  if (writer.Double(value)) {
    out.append(buffer.GetString(), buffer.GetSize());
  } else {
    out += "0.0";  // NaN and infinities have no JSON text
  }
}

double ParseDoubleLikeAtof(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  const char* first = text.data() + i;
  const char* last = text.data() + text.size();
  if (first == last) return 0.0;
  // from_chars takes no leading '+', nor hexadecimal, infinity or NaN words
  // in the forms atof knows; those rare texts go through strtod on a copy.
  double value = 0.0;
  const auto result = std::from_chars(first, last, value);
  if (result.ec == std::errc()) {
    const bool hexadecimal = result.ptr != last && (*result.ptr == 'x' || *result.ptr == 'X');
    if (!hexadecimal) return value;
  } else if (result.ec == std::errc::invalid_argument && *first != '+') {
    return 0.0;  // no number starts here
  }
  const std::string copy(first, last);
  return std::strtod(copy.c_str(), nullptr);
}

namespace {

// "[-]digits[.digits]" of at most 15 digits, ending at `end` or a comma.
// Mantissa and power of ten are then both exact doubles, so one division
// gives the correctly rounded value, the same as strtod's.
bool ParsePlainDecimal(const char*& position, const char* end, double& value) {
  static constexpr double powersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                           1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const auto isDigit = [](char c) { return static_cast<unsigned char>(c - '0') < 10; };
  const char* p = position;
  const bool negative = p != end && *p == '-';
  if (negative) ++p;
  // Unsigned arithmetic: more than 19 digits wrap, but those take the slow path.
  std::uint64_t mantissa = 0;
  const char* const integerStart = p;
  while (p != end && isDigit(*p)) mantissa = mantissa * 10 + static_cast<unsigned char>(*p++ - '0');
  const auto integerDigits = p - integerStart;
  std::ptrdiff_t fractionDigits = 0;
  if (p != end && *p == '.') {
    const char* const fractionStart = ++p;
    while (p != end && isDigit(*p)) mantissa = mantissa * 10 + static_cast<unsigned char>(*p++ - '0');
    fractionDigits = p - fractionStart;
  }
  const auto digits = integerDigits + fractionDigits;
  if (digits == 0 || digits > 15 || (p != end && *p != ',')) return false;
  const double magnitude = static_cast<double>(mantissa) / powersOfTen[fractionDigits];
  value = negative ? -magnitude : magnitude;
  position = p;
  return true;
}

// Eight ASCII bytes, first character in the lowest byte: the number of
// leading decimal digits (8 when all are digits).
int LeadingDigitCount(std::uint64_t bytes) {
  const std::uint64_t offsets = bytes - 0x3030303030303030ULL;
  const std::uint64_t notDigit = ((offsets + 0x7676767676767676ULL) | offsets) & 0x8080808080808080ULL;
  return notDigit == 0 ? 8 : std::countr_zero(notDigit) / 8;
}

// The value of the first `count` (1 to 7) ASCII digits of `bytes`.
std::uint64_t LeadingDigitsValue(std::uint64_t bytes, int count) {
  const auto shift = static_cast<unsigned>(8 * (8 - count));
  std::uint64_t value = (bytes << shift) | (0x3030303030303030ULL >> (64 - shift));
  value -= 0x3030303030303030ULL;
  value = (value * 10) + (value >> 8);
  value = (((value & 0x000000FF000000FFULL) * 0x000F424000000064ULL) +
           (((value >> 16) & 0x000000FF000000FFULL) * 0x0000271000000001ULL)) >> 32;
  return value & 0xFFFFFFFFULL;
}

// ParsePlainDecimal eight bytes at a time, without a branch per digit; it
// needs 17 bytes of text after the sign and hands anything unusual back.
bool ParsePlainDecimalWide(const char*& position, const char* end, double& value) {
  static constexpr double powersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
  static constexpr std::uint64_t integerPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
  if constexpr (std::endian::native != std::endian::little) {
    return ParsePlainDecimal(position, end, value);
  }
  const char* p = position;
  const bool negative = *p == '-';
  if (negative) ++p;
  if (end - p < 17) return ParsePlainDecimal(position, end, value);
  std::uint64_t bytes = 0;
  std::memcpy(&bytes, p, sizeof(bytes));
  const int integerDigits = LeadingDigitCount(bytes);
  if (integerDigits == 8) return ParsePlainDecimal(position, end, value);
  std::uint64_t mantissa = integerDigits == 0 ? 0 : LeadingDigitsValue(bytes, integerDigits);
  p += integerDigits;
  int fractionDigits = 0;
  if (*p == '.') {
    ++p;
    std::memcpy(&bytes, p, sizeof(bytes));
    fractionDigits = LeadingDigitCount(bytes);
    if (fractionDigits == 8) return ParsePlainDecimal(position, end, value);
    if (fractionDigits > 0) {
      mantissa = mantissa * integerPowers[fractionDigits] + LeadingDigitsValue(bytes, fractionDigits);
    }
    p += fractionDigits;
  }
  if (integerDigits + fractionDigits == 0 || *p != ',') return ParsePlainDecimal(position, end, value);
  const double magnitude = static_cast<double>(mantissa) / powersOfTen[fractionDigits];
  value = negative ? -magnitude : magnitude;
  position = p;
  return true;
}

}  // namespace

void AppendCommaSeparatedDoubles(std::string_view text, std::vector<double>& out) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end) {
    double value = 0.0;
    const char* stop = p;
    if (ParsePlainDecimalWide(stop, end, value)) {
      out.push_back(value);
    } else {
      const auto* comma = static_cast<const char*>(std::memchr(p, ',', static_cast<std::size_t>(end - p)));
      stop = comma == nullptr ? end : comma;
      if (stop != p) {
        out.push_back(ParseDoubleLikeAtof(std::string_view(p, static_cast<std::size_t>(stop - p))));
      }
    }
    if (stop == end) break;
    p = stop + 1;  // past the comma
  }
}

std::pair<std::uint64_t, std::uint64_t> ParseKeyPair(std::string_view text) {
  const std::pair<std::uint64_t, std::uint64_t> noKey{NoKeyHalf, NoKeyHalf};
  if (text.empty()) return noKey;
  const std::size_t separator = text.find('_');
  if (separator == std::string_view::npos) return noKey;
  if (text.find('_', separator + 1) != std::string_view::npos) return noKey;
  const auto readRun = [](std::string_view run, std::uint64_t& value) {
    value = 0;
    bool overflow = false;
    for (const char c : run) {
      if (c < '0' || c > '9') return false;
      const auto digit = static_cast<std::uint64_t>(c - '0');
      if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) overflow = true;
      if (!overflow) value = value * 10 + digit;
    }
    if (overflow) value = std::numeric_limits<std::uint64_t>::max();
    return true;
  };
  std::pair<std::uint64_t, std::uint64_t> key{0, 0};
  if (!readRun(text.substr(0, separator), key.first)) return noKey;
  if (!readRun(text.substr(separator + 1), key.second)) return noKey;
  return key;
}

bool IsNumberText(const std::string& text) {
  std::istringstream stream(text);
  double value = 0.0;
  stream >> value;
  if (stream.fail()) return false;
  stream >> std::ws;
  return stream.eof();
}

JSONObjectText::JSONObjectText(std::string& out, std::uint32_t level)
    : m_out(out), m_level(level < 1 ? 1 : level) {
  m_out.append(2 * static_cast<std::size_t>(m_level) - 2, ' ');
  m_out += '{';
}

std::string& JSONObjectText::Member(std::string_view name) {
  if (!m_firstMember) m_out += ',';
  m_firstMember = false;
  m_out += '\n';
  m_out.append(2 * static_cast<std::size_t>(m_level), ' ');
  AppendJSONString(m_out, name);
  m_out += ": ";
  return m_out;
}

void JSONObjectText::StringMember(std::string_view name, std::string_view value) {
  AppendJSONString(Member(name), value);
}

void JSONObjectText::UnsignedMember(std::string_view name, std::uint64_t value) {
  Member(name) += std::to_string(value);
}

void JSONObjectText::BoolMember(std::string_view name, bool value) {
  Member(name) += value ? "true" : "false";
}

void JSONObjectText::DoubleMember(std::string_view name, double value) {
  AppendJSONDouble(Member(name), value);
}

void JSONObjectText::StringArrayMember(std::string_view name,
                                       const std::vector<std::string>& items) {
  BeginArray(name);
  for (const auto& item : items) AppendJSONString(ArrayElement(), item);
  EndArray();
}

void JSONObjectText::BeginArray(std::string_view name) {
  Member(name) += '[';
  m_firstElement = true;
}

std::string& JSONObjectText::ArrayElement() {
  if (!m_firstElement) m_out += ',';
  m_firstElement = false;
  m_out += '\n';
  m_out.append(4 * static_cast<std::size_t>(m_level), ' ');
  return m_out;
}

void JSONObjectText::EndArray() {
  if (!m_firstElement) {
    m_out += '\n';
    m_out.append(2 * static_cast<std::size_t>(m_level), ' ');
  }
  m_out += ']';
  m_firstElement = true;
}

void JSONObjectText::Close() {
  m_out += '\n';
  m_out.append(2 * static_cast<std::size_t>(m_level) - 2, ' ');
  m_out += '}';
}

}  // namespace traffic_text
