#include "core/DoubleText.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <utility>

#include "core/StringConstants.h"
#include "core/StringUtils.h"

namespace {

__extension__ using Uint128 = unsigned __int128;

constexpr std::uint64_t Power(std::uint64_t base, int exponent) {
  std::uint64_t result = 1;
  for (int i = 0; i < exponent; ++i) result *= base;
  return result;
}

// The fast form holds fewer than 10^19 units of its last decimal (it fits 64 bits).
constexpr std::uint64_t FastLimit = Power(10, 19);

struct DigitPairTable {
  char Digits[200];
  constexpr DigitPairTable() : Digits{} {
    for (int i = 0; i < 100; ++i) {
      Digits[2 * i] = static_cast<char>('0' + i / 10);
      Digits[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
  }
};
constexpr DigitPairTable DigitPairs;

void WriteTwoDigits(char* at, std::uint64_t value) {
  std::memcpy(at, DigitPairs.Digits + 2 * value, 2);
}

// The decimal digits of `value` written to end at `end`; answers where they start.
char* WriteDigitsBefore(char* end, std::uint64_t value) {
  while (value >= 100) {
    end -= 2;
    WriteTwoDigits(end, value % 100);
    value /= 100;
  }
  if (value >= 10) {
    end -= 2;
    WriteTwoDigits(end, value);
  } else {
    *--end = static_cast<char>('0' + value);
  }
  return end;
}

// The largest left shift s at which a normal mantissa (at least 2^52) times 5^Decimals x 2^s can
// still be below the limit; -1 when even s = 0 is past it (5 decimals and more).
template <int Decimals>
constexpr int MaxWholeShift() {
  const Uint128 smallest = (Uint128{1} << 52) * Power(5, Decimals);
  int shift = -1;
  while ((smallest << (shift + 1)) < FastLimit) ++shift;
  return shift;
}

// The value |v| x 10^Decimals rounded to a whole number, to nearest with ties to even, exactly:
// v = m x 2^e, so |v| x 10^d = m x 5^d x 2^(e + d), a whole number times a power of two. False
// when it is 10^19 or more.
template <int Decimals>
[[gnu::always_inline]] inline bool ScaleToUnits(std::uint64_t bits, std::uint64_t& units) {
  const auto exponentBits = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  int exponent = -1074;  // subnormal
  if (exponentBits != 0) {
    mantissa |= std::uint64_t{1} << 52;
    exponent = exponentBits - 1075;
  }
  constexpr std::uint64_t power5 = Power(5, Decimals);  // m x 5^17 < 2^93
  const int shift = exponent + Decimals;
  if (shift >= 0) {
    // Only a normal value gets here (a subnormal's shift is -1074 + d), so m >= 2^52: past
    // MaxWholeShift the value is at least 10^19 units whatever m is. Up to it, m < 2^53 keeps
    // m x 5^d x 2^shift below twice the limit, 2 x 10^19 < 2^65: the product cannot pass 128
    // bits, and the test against the limit sees it whole.
    constexpr int maxShift = MaxWholeShift<Decimals>();
    static_assert(maxShift < 0 || ((Uint128{1} << 53) * power5 << maxShift) < Uint128{1} << 65);
    if (shift > maxShift) return false;
    const Uint128 whole = (Uint128{mantissa} * power5) << shift;
    if (whole >= FastLimit) return false;
    units = static_cast<std::uint64_t>(whole);
    return true;
  }
  const int drop = -shift;
  if (drop >= 128) {
    units = 0;  // below half a unit: m x 5^d < 2^93
    return true;
  }
  // Rounding without a branch: whether the dropped part is above or below half a unit is as
  // good as random.
  if (Decimals <= 4 && drop < 64) {
    // m x 5^4 < 2^63: the common case in 64 bits.
    const std::uint64_t product = mantissa * power5;
    const std::uint64_t whole = product >> drop;
    const std::uint64_t remainder = product & ((std::uint64_t{1} << drop) - 1);
    const std::uint64_t half = std::uint64_t{1} << (drop - 1);
    units = whole + (static_cast<std::uint64_t>(remainder > half) |
                     (static_cast<std::uint64_t>(remainder == half) & whole & 1));
    return true;
  }
  const Uint128 product = Uint128{mantissa} * power5;
  const Uint128 whole = product >> drop;
  const Uint128 remainder = product - (whole << drop);
  const Uint128 half = Uint128{1} << (drop - 1);
  const Uint128 rounded = whole + (static_cast<Uint128>(remainder > half) |
                                   (static_cast<Uint128>(remainder == half) & whole & 1));
  if (rounded >= FastLimit) return false;
  units = static_cast<std::uint64_t>(rounded);
  return true;
}

// The four decimal digits of every number below 10^4 as the byte values 0 to 9, the first digit
// in the lowest byte: 40 KB, two look-ups for eight digits.
struct DigitQuadTable {
  std::uint32_t Digits[10000];
  constexpr DigitQuadTable() : Digits{} {
    for (std::uint32_t i = 0; i < 10000; ++i) {
      Digits[i] = (i / 1000) | ((i / 100 % 10) << 8) | ((i / 10 % 10) << 16) | ((i % 10) << 24);
    }
  }
};
constexpr DigitQuadTable DigitQuads;

// The eight decimal digits of n < 10^8 in the same form, in one 64-bit number.
[[gnu::always_inline]] inline std::uint64_t EightDigits(std::uint64_t n) {
  return DigitQuads.Digits[n / 10000] | (std::uint64_t{DigitQuads.Digits[n % 10000]} << 32);
}

// Inlined into the loop of WriteFixedRun: a call per value would cost a good part of the value.
template <int Decimals>
[[gnu::always_inline]] inline char* WriteFixed(char* out, double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  if (((bits >> 52) & 0x7ff) == 0x7ff) return nullptr;  // NaN, infinity
  std::uint64_t units = 0;
  if (!ScaleToUnits<Decimals>(bits, units)) return nullptr;
  if ((bits >> 63) != 0) *out++ = '-';
  if constexpr (Decimals <= 7 && std::endian::native == std::endian::little) {
    if (units < 100000000) {
      // All digits at once: the whole part without its leading zeros (one digit at least),
      // then the decimals. Each copy writes eight bytes; the room allows for it.
      const std::uint64_t digits = EightDigits(units);
      const std::uint64_t unitsDigit = std::uint64_t{1} << (8 * (7 - Decimals));
      const int leading = std::countr_zero(digits | unitsDigit) >> 3;
      const std::uint64_t text = digits + 0x3030303030303030ULL;
      const std::uint64_t whole = text >> (8 * leading);
      std::memcpy(out, &whole, sizeof whole);
      out += 8 - Decimals - leading;
      if constexpr (Decimals > 0) {
        *out++ = '.';
        const std::uint64_t fraction = text >> (8 * (8 - Decimals));
        std::memcpy(out, &fraction, sizeof fraction);
        out += Decimals;
      }
      return out;
    }
  }
  constexpr std::uint64_t unit = Power(10, Decimals);
  const std::uint64_t whole = units / unit;
  char digits[20];
  const char* const start = WriteDigitsBefore(digits + sizeof digits, whole);
  const auto wholeLength = static_cast<std::size_t>(digits + sizeof digits - start);
  std::memcpy(out, start, wholeLength);
  out += wholeLength;
  if constexpr (Decimals > 0) {
    std::uint64_t fraction = units - whole * unit;
    *out++ = '.';
    char* at = out + Decimals;
    for (int i = 0; i < Decimals / 2; ++i) {
      at -= 2;
      WriteTwoDigits(at, fraction % 100);
      fraction /= 100;
    }
    if constexpr (Decimals % 2 == 1) *--at = static_cast<char>('0' + fraction);
    out += Decimals;
  }
  return out;
}

template <int Decimals>
char* WriteFixedRun(char* at, const double* values, std::size_t count, char separator,
                    std::size_t& written) {
  std::size_t i = 0;
  for (; i < count; ++i) {
    if (DoubleTextFormat::IsNotSetMarker(values[i])) break;
    char* const end = WriteFixed<Decimals>(at, values[i]);
    if (end == nullptr) break;
    at = end;
    *at++ = separator;
  }
  written = i;
  return at;
}

struct FastWriterPair {
  DoubleTextFormat::FastWriter One;
  DoubleTextFormat::FastRunWriter Run;
};

template <int... Decimals>
constexpr std::array<FastWriterPair, sizeof...(Decimals)> MakeFastWriters(
    std::integer_sequence<int, Decimals...> /*decimals*/) {
  return {FastWriterPair{&WriteFixed<Decimals>, &WriteFixedRun<Decimals>}...};
}

constexpr auto FastWriters =
    MakeFastWriters(std::make_integer_sequence<int, DoubleTextFormat::FastDecimals + 1>());

}  // namespace

char* WriteWholeNumber(char* at, std::uint64_t value) {
  if constexpr (std::endian::native == std::endian::little) {
    if (value < 100000000) {
      // As the fixed form without decimals: eight digits, the leading zeros dropped.
      const std::uint64_t digits = EightDigits(value);
      const int leading = std::countr_zero(digits | (std::uint64_t{1} << 56)) >> 3;
      const std::uint64_t text = (digits + 0x3030303030303030ULL) >> (8 * leading);
      std::memcpy(at, &text, sizeof text);
      return at + 8 - leading;
    }
  }
  return std::to_chars(at, at + 20, value).ptr;
}

DoubleTextFormat::DoubleTextFormat(int precision, bool scientific)
    : m_precision(precision < 0 ? 0 : precision),
      m_scientific(scientific),
      m_fast(scientific ? nullptr : GetFastWriter(m_precision)),
      m_run(scientific || m_precision > FastDecimals
                ? nullptr
                : FastWriters[static_cast<std::size_t>(m_precision)].Run) {}

DoubleTextFormat::FastWriter DoubleTextFormat::GetFastWriter(int decimals) {
  if (decimals < 0 || decimals > FastDecimals) return nullptr;
  return FastWriters[static_cast<std::size_t>(decimals)].One;
}

bool DoubleTextFormat::IsNotSetMarkerNear(double value) {
  constexpr double notSet = 99999999.99;
  constexpr double smallLimit = 1e-7;
  return value == notSet || value == -notSet ||
         IsNearlyEqual(value, notSet - smallLimit, 2.0 * smallLimit);
}

void DoubleTextFormat::AppendGeneral(std::string& out, double value) const {
  if (IsNotSetMarker(value)) {
    out += NotAvailableString;
    return;
  }
  // to_chars with a precision gives exactly printf's "%.*f" / "%.*e" text, without building a
  // temporary. The fixed form of the largest double needs 309 digits before the fraction.
  const auto format = m_scientific ? std::chars_format::scientific : std::chars_format::fixed;
  char buffer[400];
  if (m_precision <= 64) {
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, m_precision);
    if (result.ec == std::errc()) out.append(buffer, static_cast<std::size_t>(result.ptr - buffer));
    return;
  }
  const std::size_t start = out.size();
  out.resize(start + 400 + static_cast<std::size_t>(m_precision));
  const auto result =
      std::to_chars(out.data() + start, out.data() + out.size(), value, format, m_precision);
  out.resize(result.ec == std::errc() ? static_cast<std::size_t>(result.ptr - out.data()) : start);
}
