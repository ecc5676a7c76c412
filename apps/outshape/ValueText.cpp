#include "apps/outshape/ValueText.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/StringUtils.h"

namespace {

__extension__ using UInt128 = unsigned __int128;

constexpr std::uint64_t PowersOfTen[] = {1,      10,      100,      1000,      10000,
                                         100000, 1000000, 10000000, 100000000, 1000000000};
constexpr double DoublePowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
constexpr int MaxFastPrecision = 9;
// Below it no value is near the not-set mark (99999999.99), and |value| x 10^precision
// stays below 10^17.
constexpr double FastLimit = 99999999.0;
// The furthest write: the sign, 8 digits, the point, 1 decimal and the 8 characters of the
// other decimals.
static_assert(1 + 8 + 1 + 1 + 8 <= FastValueTextRoom);
constexpr char DigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// round(magnitude x 10^precision) with ties to even, from the exact binary value, as printf
// rounds: magnitude = m x 2^e exactly, so m x 10^precision (below 2^83) is an exact integer
// that is divided by 2^-e with its remainder compared to one half.
std::uint64_t ExactScaledRound(double magnitude, int precision) {
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const auto biased = static_cast<int>(bits >> 52);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  int exponent = -1074;
  if (biased != 0) {
    mantissa |= std::uint64_t{1} << 52;
    exponent = biased - 1075;
  }
  const UInt128 product = static_cast<UInt128>(mantissa) * PowersOfTen[precision];
  if (exponent >= 0) return static_cast<std::uint64_t>(product << exponent);
  const int shift = -exponent;
  // The product is below 2^83, so at such shifts it is below one half.
  if (shift > 83) return 0;
  auto quotient = static_cast<std::uint64_t>(product >> shift);
  const UInt128 remainder = product & ((static_cast<UInt128>(1) << shift) - 1);
  const UInt128 half = static_cast<UInt128>(1) << (shift - 1);
  if (remainder > half || (remainder == half && (quotient & 1) != 0)) ++quotient;
  return quotient;
}

// The same, mostly from the rounded product: it lies within scaled x 2^-53 of the exact one,
// so unless it is that close to a half, both round to the same whole number.
std::uint64_t ScaledRound(double magnitude, int precision) {
  const double scaled = magnitude * DoublePowersOfTen[precision];
  const double whole = std::floor(scaled);
  const double fraction = scaled - whole;
  if (std::fabs(fraction - 0.5) > scaled * 0x1p-51) {
    return static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
  }
  return ExactScaledRound(magnitude, precision);
}

// The number of digits of a whole number below 10^8 (at least 1).
int DigitCount(std::uint64_t number) {
  return 1 + (number >= 10) + (number >= 100) + (number >= 1000) + (number >= 10000) +
         (number >= 100000) + (number >= 1000000) + (number >= 10000000);
}

// Two digits as the two characters of a 16-bit word in memory order.
std::uint64_t DigitPair(std::uint64_t twoDigits) {
  std::uint16_t pair = 0;
  std::memcpy(&pair, DigitPairs + 2 * twoDigits, 2);
  return pair;
}

// The last `count` (1 to 8) of the eight digits of a number below 10^8, zero-padded, at
// `out`, which takes eight characters (those after the digits are left for the caller to
// overwrite). The four pairs come from independent divisions, not one long chain, and are
// put together in a register: small stores read back whole would stall.
void WriteLastDigits(char* out, std::uint64_t number, int count) {
  const std::uint64_t high = number / 10000;
  const std::uint64_t low = number % 10000;
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t word = DigitPair(high / 100) | DigitPair(high % 100) << 16 |
                         DigitPair(low / 100) << 32 | DigitPair(low % 100) << 48;
    word >>= 8 * (8 - count);
    std::memcpy(out, &word, 8);
  } else {
    char padded[8];
    const std::uint64_t pairs[] = {high / 100, high % 100, low / 100, low % 100};
    for (int i = 0; i < 4; ++i) std::memcpy(padded + 2 * i, DigitPairs + 2 * pairs[i], 2);
    for (int i = 0; i < count; ++i) out[i] = padded[8 - count + i];
  }
}

// The text of round(magnitude x 10^precision) / 10^precision: the whole digits, then the
// point and `Precision` decimals.
template <int Precision>
char* WriteDigits(char* out, std::uint64_t scaled) {
  constexpr std::uint64_t Unit = PowersOfTen[Precision];
  const std::uint64_t whole = scaled / Unit;
  const int count = DigitCount(whole);
  WriteLastDigits(out, whole, count);
  out += count;
  if constexpr (Precision > 0) {
    const std::uint64_t fraction = scaled % Unit;
    *out++ = '.';
    if constexpr (Precision > 8) {
      *out++ = static_cast<char>('0' + fraction / 100000000);
      WriteLastDigits(out, fraction % 100000000, 8);
      out += 8;
    } else {
      WriteLastDigits(out, fraction, Precision);
      out += Precision;
    }
  }
  return out;
}

char* WriteDigits(char* out, std::uint64_t scaled, int precision) {
  switch (precision) {
    case 0: return WriteDigits<0>(out, scaled);
    case 1: return WriteDigits<1>(out, scaled);
    case 2: return WriteDigits<2>(out, scaled);
    case 3: return WriteDigits<3>(out, scaled);
    case 4: return WriteDigits<4>(out, scaled);
    case 5: return WriteDigits<5>(out, scaled);
    case 6: return WriteDigits<6>(out, scaled);
    case 7: return WriteDigits<7>(out, scaled);
    case 8: return WriteDigits<8>(out, scaled);
    default: return WriteDigits<9>(out, scaled);
  }
}

}  // namespace

char* WriteFastValueText(char* out, double value, int precision, bool scientific) {
  const double magnitude = std::fabs(value);
  if (scientific || precision < 0 || precision > MaxFastPrecision || !(magnitude < FastLimit))
    return nullptr;
  if (std::signbit(value)) *out++ = '-';
  return WriteDigits(out, ScaledRound(magnitude, precision), precision);
}

void AppendValueText(std::string& out, double value, int precision, bool scientific) {
  char buffer[FastValueTextRoom];
  const char* end = WriteFastValueText(buffer, value, precision, scientific);
  if (end == nullptr) {
    AppendDoubleText(out, value, precision, scientific);
    return;
  }
  out.append(buffer, static_cast<std::size_t>(end - buffer));
}
