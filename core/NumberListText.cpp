#include "core/NumberListText.h"

#include <array>
#include <bit>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/NumberText.h"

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

#if !defined(__SSE2__)
// The portable scan's byte tests; with SSE2 the scan compares sixteen bytes at once instead.

// 0x80 in every byte of `word` that is zero, nothing elsewhere.
constexpr std::uint64_t ZeroBytes(std::uint64_t word) {
  constexpr std::uint64_t low7 = EachByte(0x7F);
  return ~(((word & low7) + low7) | word | low7);
}

// One bit per byte of a ZeroBytes result: bit i for byte i.
constexpr unsigned ByteBits(std::uint64_t zeroBytes) {
  return static_cast<unsigned>(((zeroBytes >> 7) * 0x0102040810204080ULL) >> 56);
}
#endif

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
    const std::uint64_t joined =
        ((first * Bytes.ToHighEnd[count]) & ~Bytes.HighBytes[fractionDigits]) |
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
    const std::uint64_t mantissa =
        EightDigitsValue(integerWord) * IntegerPowersOfTen[fractionDigits] +
        EightDigitsValue(fractionWord);
    if (mantissa > (std::uint64_t{1} << 53)) return false;
    magnitude =
        static_cast<double>(static_cast<std::int64_t>(mantissa)) / PowersOfTen[fractionDigits];
  }
  value = sign != 0 ? -magnitude : magnitude;
  return true;
}

}  // namespace

void AppendNumberListPadded(std::string_view text, std::vector<double>& out) {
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
      out.push_back(ReadLeadingDouble(std::string_view(p, static_cast<std::size_t>(stop - p))));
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
          value = ReadLeadingDouble(std::string_view(start, length));
        }
        out.push_back(value);
      }
      start = stop + 1;
    } while (ends != 0);
    p = start;
  }
}

void AppendNumberList(std::string_view text, std::vector<double>& out) {
  // The converter reads ahead: give it a copy with room behind, on the stack
  // when the text is short.
  if (text.empty()) return;
  std::array<char, 256 + NumberListReadAhead> local;
  if (text.size() <= 256) {
    std::memcpy(local.data(), text.data(), text.size());
    std::memset(local.data() + text.size(), 0, NumberListReadAhead);
    AppendNumberListPadded(std::string_view(local.data(), text.size()), out);
    return;
  }
  std::string padded;
  padded.reserve(text.size() + NumberListReadAhead);
  padded.assign(text);
  padded.append(NumberListReadAhead, '\0');
  AppendNumberListPadded(std::string_view(padded.data(), text.size()), out);
}
