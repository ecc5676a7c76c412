#include "network/TrafficRecordText.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// ---- Plain decimals, eight bytes at a time ----
// Words hold eight bytes of text, the first character in the lowest byte.

constexpr std::uint64_t EachByte(unsigned char c) { return 0x0101010101010101ULL * c; }

std::uint64_t LoadWord(const char* p) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, sizeof(word));
    return word;
  } else {
    std::uint64_t word = 0;
    for (int i = 7; i >= 0; --i) word = (word << 8) | static_cast<unsigned char>(p[i]);
    return word;
  }
}

// 0x80 in every byte of `word` that is zero, nothing elsewhere.
constexpr std::uint64_t ZeroBytes(std::uint64_t word) {
  constexpr std::uint64_t low7 = EachByte(0x7F);
  return ~(((word & low7) + low7) | word | low7);
}

// One bit per byte of a ZeroBytes result: bit i for byte i.
constexpr unsigned ByteBits(std::uint64_t zeroBytes) {
  return static_cast<unsigned>(((zeroBytes >> 7) * 0x0102040810204080ULL) >> 56);
}

// Bit i of `commas` (of `points`) set when byte i of the 64 bytes at `p` is a
// comma (a point).
void ScanBlock(const char* p, std::uint64_t& commas, std::uint64_t& points) {
  commas = 0;
  points = 0;
#if defined(__SSE2__)
  const __m128i comma = _mm_set1_epi8(',');
  const __m128i point = _mm_set1_epi8('.');
  for (unsigned k = 0; k < 4; ++k) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    const auto commaMask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, comma)));
    const auto pointMask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, point)));
    commas |= static_cast<std::uint64_t>(commaMask) << (16 * k);
    points |= static_cast<std::uint64_t>(pointMask) << (16 * k);
  }
#else
  for (unsigned k = 0; k < 8; ++k) {
    const std::uint64_t word = LoadWord(p + 8 * k);
    commas |= static_cast<std::uint64_t>(ByteBits(ZeroBytes(word ^ EachByte(',')))) << (8 * k);
    points |= static_cast<std::uint64_t>(ByteBits(ZeroBytes(word ^ EachByte('.')))) << (8 * k);
  }
#endif
}

// True when every byte of `word` is a decimal digit.
constexpr bool AllDigits(std::uint64_t word) {
  return (((word - EachByte('0')) | (word + EachByte(0x46))) & EachByte(0x80)) == 0;
}

// Eight digits, the first character in the lowest byte, as a number.
constexpr std::uint64_t EightDigitsValue(std::uint64_t digits) {
  digits = ((digits & EachByte(0x0F)) * 2561) >> 8;
  digits = ((digits & 0x00FF00FF00FF00FFULL) * 6553601) >> 16;
  return ((digits & 0x0000FFFF0000FFFFULL) * 42949672960001ULL) >> 32;
}

// Tables by a count n of characters, 0 to 8. A word times ToHighEnd[n] has its
// first n characters in its last n bytes and nothing else (0 for n = 0);
// HighBytes[n] is the mask of the last n bytes; ZeroFill[n] holds '0' in the
// first 8 - n bytes.
struct ByteTables {
  std::uint64_t ToHighEnd[9];
  std::uint64_t HighBytes[9];
  std::uint64_t ZeroFill[9];
};

constexpr ByteTables MakeByteTables() {
  ByteTables tables{};
  for (unsigned n = 0; n <= 8; ++n) {
    const std::uint64_t low = n == 0 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * (8 - n))) - 1;
    tables.ToHighEnd[n] = n == 0 ? 0 : std::uint64_t{1} << (8 * (8 - n));
    tables.HighBytes[n] = ~low;
    tables.ZeroFill[n] = EachByte('0') & low;
  }
  return tables;
}

constexpr ByteTables Bytes = MakeByteTables();
constexpr double PowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
constexpr std::uint64_t IntegerPowersOfTen[] = {1,      10,      100,      1000,     10000,
                                                100000, 1000000, 10000000, 100000000};

// The first `count` (0 to 8) characters of `word` as digits at its high end,
// '0' before them.
constexpr std::uint64_t RightAligned(std::uint64_t word, std::size_t count) {
  return word * Bytes.ToHighEnd[count] | Bytes.ZeroFill[count];
}

// "[-][digits][.[digits]]" with at most eight digits before and eight after
// the point and a mantissa of at most 2^53: mantissa and power of ten are both
// exact doubles, so one division gives the correctly rounded value, the same
// as strtod's. `point` is the index of the first '.' from `piece` (any value
// of `length` or more when the piece has none). Reads 18 bytes from `piece`,
// whatever `length` is.
bool ConvertPlainDecimal(const char* piece, std::size_t length, std::size_t point, double& value) {
  const std::size_t sign = *piece == '-' ? 1 : 0;
  const char* const digits = piece + sign;
  const std::size_t width = length - sign;
  const bool hasPoint = point < length;
  const std::size_t integerDigits = hasPoint ? point - sign : width;
  const std::size_t fractionDigits = hasPoint ? width - integerDigits - 1 : 0;
  const std::size_t count = integerDigits + fractionDigits;
  const std::uint64_t first = LoadWord(digits);
  const std::uint64_t second = LoadWord(digits + integerDigits + 1);
  double magnitude = 0.0;
  if (count - 1 < 8) {
    // Both parts in one word: the integer digits, then the fraction's.
    const std::uint64_t joined = ((first * Bytes.ToHighEnd[count]) & ~Bytes.HighBytes[fractionDigits]) |
                                 second * Bytes.ToHighEnd[fractionDigits] | Bytes.ZeroFill[count];
    if (!AllDigits(joined)) return false;
    magnitude = static_cast<double>(static_cast<std::int64_t>(EightDigitsValue(joined))) /
                PowersOfTen[fractionDigits];
  } else {
    if (count == 0 || integerDigits > 8 || fractionDigits > 8) return false;
    // Up to eight integer digits (in `first`) and eight fraction digits.
    const std::uint64_t integerWord = RightAligned(first, integerDigits);
    const std::uint64_t fractionWord = RightAligned(second, fractionDigits);
    if (!AllDigits(integerWord) || !AllDigits(fractionWord)) return false;
    const std::uint64_t mantissa = EightDigitsValue(integerWord) * IntegerPowersOfTen[fractionDigits] +
                                   EightDigitsValue(fractionWord);
    if (mantissa > (std::uint64_t{1} << 53)) return false;
    magnitude = static_cast<double>(static_cast<std::int64_t>(mantissa)) / PowersOfTen[fractionDigits];
  }
  value = sign != 0 ? -magnitude : magnitude;
  return true;
}

}  // namespace

void AppendCommaSeparatedDoublesPadded(std::string_view text, std::vector<double>& out) {
  const char* p = text.data();
  const char* const end = p + text.size();
  // Each round takes the pieces that end within 64 bytes from `p`; the end of
  // the text counts as a comma.
  while (p <= end) {
    std::uint64_t ends = 0;
    std::uint64_t points = 0;
    ScanBlock(p, ends, points);
    const auto left = static_cast<std::size_t>(end - p);
    if (left < 64) ends = (ends & ((std::uint64_t{1} << left) - 1)) | (std::uint64_t{1} << left);
    if (ends == 0) {  // a piece longer than 64 bytes
      const auto* comma = static_cast<const char*>(std::memchr(p, ',', left));
      const char* const stop = comma == nullptr ? end : comma;
      out.push_back(ParseDoubleLikeAtof(std::string_view(p, static_cast<std::size_t>(stop - p))));
      p = stop + 1;
      continue;
    }
    const char* start = p;
    do {
      const char* const stop = p + std::countr_zero(ends);
      ends &= ends - 1;
      const auto length = static_cast<std::size_t>(stop - start);
      if (length != 0) {
        const auto point = static_cast<std::size_t>(std::countr_zero(points >> (start - p)));
        double value = 0.0;
        if (!ConvertPlainDecimal(start, length, point, value)) {
          value = ParseDoubleLikeAtof(std::string_view(start, length));
        }
        out.push_back(value);
      }
      start = stop + 1;
    } while (ends != 0);
    p = start;
  }
}

void AppendCommaSeparatedDoubles(std::string_view text, std::vector<double>& out) {
  // The converter reads ahead: give it a copy with room behind, on the stack
  // when the text is short.
  if (text.empty()) return;
  std::array<char, 256 + ReadAheadBytes> local;
  if (text.size() <= 256) {
    std::memcpy(local.data(), text.data(), text.size());
    std::memset(local.data() + text.size(), 0, ReadAheadBytes);
    AppendCommaSeparatedDoublesPadded(std::string_view(local.data(), text.size()), out);
    return;
  }
  std::string padded;
  padded.reserve(text.size() + ReadAheadBytes);
  padded.assign(text);
  padded.append(ReadAheadBytes, '\0');
  AppendCommaSeparatedDoublesPadded(std::string_view(padded.data(), text.size()), out);
}

std::pair<std::uint64_t, std::uint64_t> ParseKeyPair(std::string_view text) {
  const std::pair<std::uint64_t, std::uint64_t> noKey{NoKeyHalf, NoKeyHalf};
  const char* p = text.data();
  const char* const end = p + text.size();
  // A run of digits from `p`; one of more than 19 digits may exceed 64 bits
  // and is read again, keeping the largest value once it does.
  const auto readRun = [&p, end](std::uint64_t& value) {
    const char* const first = p;
    value = 0;
    while (p != end && static_cast<unsigned char>(*p - '0') < 10) {
      value = value * 10 + static_cast<unsigned char>(*p++ - '0');
    }
    if (p - first <= 19) return;
    constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
    value = 0;
    for (const char* digit = first; digit != p; ++digit) {
      const auto next = static_cast<std::uint64_t>(*digit - '0');
      if (value > (largest - next) / 10) {
        value = largest;
        return;
      }
      value = value * 10 + next;
    }
  };
  std::pair<std::uint64_t, std::uint64_t> key{0, 0};
  readRun(key.first);
  if (p == end || *p != '_') return noKey;
  ++p;
  readRun(key.second);
  if (p != end) return noKey;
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
