/*
 * Checks the decimal text written by DoubleTextFormat, DoubleToString and WriteWholeNumber against
 * independent answers from the C library's printf and std::to_chars. For each precision, a
 * generator builds a large value set: exact ties and their neighbours, values near the fast form's
 * limit, and random values. The main test compares every one of them in both fixed and scientific
 * form. Further tests pin down the fast writer's three outcomes, the NA marker, and how
 * WriteFastRun writes a run, reports how many values it took, and leaves the caller to finish the
 * rest with Append.
 */
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/DoubleText.h"
#include "core/StringUtils.h"

namespace {

// printf's text, the independent answer (glibc rounds the exact binary value, ties to even).
std::string PrintfText(double value, int precision, bool scientific) {
  // 512 bytes covers the longest text asked for here: %.20f of the largest double has 309 integer
  // digits, plus sign, point and 20 decimals. snprintf truncates rather than overrunning if a text
  // were longer.
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, scientific ? "%.*e" : "%.*f", precision, value);
  return buffer;
}

// Values of every kind the fixed form must get right: exact ties of the last decimal and their
// neighbours, whole numbers, subnormals, the edges of the fast form (10^19 units of the last
// decimal), random bit patterns and random values over many magnitudes, both signs.
std::vector<double> GeneratedValues(int precision) {
  // Fixed cases: signed zeros, binary ties such as 2.5, the double nearest 2^64 - 1, the smallest
  // normal, both signs of the smallest subnormal, the largest double, and infinities and NaNs of
  // both signs.
  std::vector<double> values = {0.0,
                                -0.0,
                                0.5,
                                1.5,
                                2.5,
                                -2.5,
                                1e-7,
                                2500.0,
                                123456789012345678.0,
                                18446744073709551615.0,
                                std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::denorm_min(),
                                -std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN(),
                                -std::numeric_limits<double>::quiet_NaN()};
  for (int a = -600; a <= 600; ++a) {
    // a / 2^(p+1) equals a·5^(p+1) / 10^(p+1). For odd a it ends in an exact 5 just past the last
    // printed decimal, a true tie that must go to the even digit: p = 0, a = 5 gives 2.5, printed
    // "2". The neighbours one ulp either side must round away from the tie.
    const double tie = std::ldexp(a, -(precision + 1));
    values.insert(values.end(), {tie, std::nextafter(tie, 1e300), std::nextafter(tie, -1e300)});
  }
  // 1e19 / 10^p has about 10^19 units of the last decimal. The edge and the 199 doubles just below
  // it, with both signs, probe where the fast form must stop.
  double edge = 1e19 / std::pow(10.0, precision);
  for (int i = 0; i < 200; ++i) {
    values.insert(values.end(), {edge, -edge});
    edge = std::nextafter(edge, 0.0);
  }
  // Seeded from the precision, so each precision gets its own reproducible random set.
  std::mt19937_64 random(static_cast<std::uint64_t>(precision) + 1);
  std::uniform_real_distribution<double> flows(-3000.0, 3000.0);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < 2000; ++i) {
    // Raw 64-bit patterns reach every exponent, including subnormals, infinities and NaNs.
    values.push_back(std::bit_cast<double>(random()));
    values.push_back(flows(random));
    // Values rounded to 1e-4 are stored slightly off their short decimal, which tests rounding
    // close to decimal boundaries.
    values.push_back(std::round(flows(random) * 1e4) / 1e4);
    // random() % 44 - 22 gives exponents from -22 to 21, so magnitudes run from 10^-22 up to just
    // under 10^21.
    values.push_back(unit(random) * std::pow(10.0, static_cast<double>(random() % 44) - 22.0));
    // 53-bit integers scaled by 2^0 down to 2^-89 are exact in binary and have long but finite
    // decimal expansions.
    values.push_back(
        std::ldexp(static_cast<double>(random() >> 11), -static_cast<int>(random() % 90)));
  }
  return values;
}

}  // namespace

// Only the first five mismatches per precision are reported, but the counter takes every one, so
// EXPECT_EQ still fails on any later mismatch.
TEST(DoubleTextFormat, EveryValueAsPrintfWritesIt) {
  for (const bool scientific : {false, true}) {
    for (int precision = 0; precision <= 20; ++precision) {
      SCOPED_TRACE(testing::Message() << "precision " << precision << " scientific " << scientific);
      const DoubleTextFormat format(precision, scientific);
      int mismatches = 0;
      for (const double value : GeneratedValues(precision)) {
        // The not-set marker prints as NA, not as printf's digits, so it has no printf answer to
        // compare with.
        if (DoubleTextFormat::IsNotSetMarker(value)) continue;
        std::string text;
        format.Append(text, value);
        const std::string expected = PrintfText(value, precision, scientific);
        if (text != expected && ++mismatches <= 5) {
          ADD_FAILURE() << std::hexfloat << value << ": " << text << " != " << expected;
        }
        // The one-value form says the same.
        if (text != DoubleToString(value, precision, scientific) && ++mismatches <= 5) {
          ADD_FAILURE() << std::hexfloat << value << ": DoubleToString differs";
        }
      }
      EXPECT_EQ(mismatches, 0);
    }
  }
}

// GetFastWriter gives nullptr for decimal counts it has no fast form for (18 and -1 here). A
// writer it does give either returns the end of its text in the FastTextRoom buffer or returns
// nullptr, leaving that value to the general form.
TEST(DoubleTextFormat, TheFastFormTakesTheCommonValuesAndLeavesTheRest) {
  char buffer[DoubleTextFormat::FastTextRoom];
  const auto text = [&buffer](int decimals, double value) {
    const DoubleTextFormat::FastWriter write = DoubleTextFormat::GetFastWriter(decimals);
    if (write == nullptr) return std::string("(none)");
    const char* const end = write(buffer, value);
    return end == nullptr ? std::string("(general)")
                          : std::string(static_cast<const char*>(buffer), end);
  };
  EXPECT_EQ(text(4, 2123.45678), "2123.4568");
  // The value rounds to zero at four decimals but keeps its minus sign, as printf does.
  EXPECT_EQ(text(4, -0.00001), "-0.0000");
  EXPECT_EQ(text(2, 0.125), "0.12");  // a tie goes to the even digit
  // 0.125 and 0.375 are exact in binary, so each is a true tie at two decimals: the first goes
  // down to the even 2, this one up to the even 8.
  EXPECT_EQ(text(2, 0.375), "0.38");
  EXPECT_EQ(text(0, 2.5), "2");
  // 0.1 is stored slightly above one tenth, so 17 decimals show the binary value rather than the
  // short decimal.
  EXPECT_EQ(text(17, 0.1), "0.10000000000000001");
  // The literal rounds to the double 10^19, which at 0 decimals is exactly 10^19 units.
  EXPECT_EQ(text(0, 9999999999999999999.0), "(general)");  // 10^19 units and more
  EXPECT_EQ(text(4, std::numeric_limits<double>::quiet_NaN()), "(general)");
  EXPECT_EQ(text(18, 1.0), "(none)");
  EXPECT_EQ(text(-1, 1.0), "(none)");
  // The longest fast text fits its room.
  EXPECT_EQ(text(17, -99.99999999999999), "-99.99999999999998579");
}

// A value whose units of the last decimal are m x 5^d x 2^s with s >= 0: at 16 and 17 decimals
// and s of 36 to 40 that product has more than 128 bits for a large mantissa m. Such values are
// far past the fast form's limit: it must leave each of them to the general form, whatever the
// low bits of the product, and the text stays printf's.
TEST(DoubleTextFormat, ValuesWhoseUnitsPass128BitsTakeTheGeneralForm) {
  // top is the largest 53-bit mantissa. Together with the other fixed mantissas and the random
  // ones, it supplies the m of the comment above.
  constexpr std::uint64_t top = (std::uint64_t{1} << 53) - 1;
  std::vector<std::uint64_t> mantissas = {top,
                                          top - 1,
                                          top - 2,
                                          std::uint64_t{1} << 52,
                                          (std::uint64_t{1} << 52) + 1,
                                          0x1ad7f29abcaf48ULL,
                                          0x1fffffff000000ULL};
  std::mt19937_64 random(1617);
  // Setting bit 52 makes each random mantissa a full 53-bit normal significand.
  for (int i = 0; i < 200; ++i) mantissas.push_back((random() >> 11) | (std::uint64_t{1} << 52));
  char buffer[DoubleTextFormat::FastTextRoom];
  for (const int decimals : {16, 17}) {
    const DoubleTextFormat format(decimals, false);
    const DoubleTextFormat::FastWriter write = DoubleTextFormat::GetFastWriter(decimals);
    ASSERT_NE(write, nullptr);
    // Shifts 34 to 42 bracket the 36-to-40 range described above on both sides.
    for (int shift = 34; shift <= 42; ++shift) {
      for (const std::uint64_t mantissa : mantissas) {
        for (const double sign : {1.0, -1.0}) {
          // v = m x 2^e with e = shift - decimals.
          const double value = sign * std::ldexp(static_cast<double>(mantissa), shift - decimals);
          SCOPED_TRACE(testing::Message() << decimals << " decimals, shift " << shift << ", "
                                          << std::hexfloat << value);
          // The fast writer must refuse each of these values by returning nullptr, whatever the
          // low bits of the product.
          EXPECT_EQ(write(buffer, value), nullptr);
          std::string text;
          format.Append(text, value);
          EXPECT_EQ(text, PrintfText(value, decimals, false));
        }
      }
    }
  }
}

// Both signs of 99999999.99 and two values just below it print as NA in either form, while
// 99999999.98, a hundredth lower, still prints as a number.
TEST(DoubleTextFormat, TheNotSetMarkerIsNA) {
  for (const bool scientific : {false, true}) {
    const DoubleTextFormat format(3, scientific);
    for (const double value : {99999999.99, -99999999.99, 99999999.9899999, 99999999.98999995}) {
      std::string text;
      format.Append(text, value);
      EXPECT_EQ(text, "NA") << value;
    }
    std::string text;
    format.Append(text, 99999999.98);
    // With three decimals in scientific form, 99999999.98 rounds up to 1.000e+08.
    EXPECT_EQ(text, scientific ? "1.000e+08" : "99999999.980");
  }
}

// Each WriteFastRun call writes values, each followed by ';', until it stops, and sets written to
// the count it took. The loop writes the next value with Append plus ';' and resumes after it.
// 1e30 and NaN lie beyond the fast form, as the tests above show. The joined text must equal
// Append applied to every value.
TEST(DoubleTextFormat, ARunWritesWhatAppendWritesAndStopsWhereItCannot) {
  const std::vector<double> values = {
      1.5,         -0.00004, 2500.12345,
      0.03125,     1e30,     7.0,
      99999999.99, 3.25,     std::numeric_limits<double>::quiet_NaN()};
  for (const int precision : {0, 4, 7, 12, 17, 18}) {
    SCOPED_TRACE(precision);
    const DoubleTextFormat format(precision, false);
    std::string text;
    std::size_t next = 0;
    while (next < values.size()) {
      // Sized for every value at FastTextRoom plus its separator.
      std::vector<char> room(values.size() * (DoubleTextFormat::FastTextRoom + 1));
      std::size_t written = 0;
      char* const end = format.WriteFastRun(room.data(), values.data() + next, values.size() - next,
                                            ';', written);
      // end marks how far the run wrote; the separators are already part of that text.
      text.append(room.data(), end);
      next += written;
      if (next < values.size()) {
        format.Append(text, values[next++]);  // the general way
        text += ';';
      }
    }
    std::string expected;
    for (const double value : values) {
      format.Append(expected, value);
      expected += ';';
    }
    EXPECT_EQ(text, expected);
  }
}

// Covers the values around each power of ten up to 10^8, plus UINT64_MAX and random values.
TEST(WholeNumberText, AsToCharsWritesIt) {
  std::vector<std::uint64_t> values = {
      0,    1,     9,        10,       99,        100,       1000,
      9999, 10000, 12345678, 99999999, 100000000, 123456789, 18446744073709551615ULL};
  std::mt19937_64 random(3);
  // Shifting right by 0 to 63 bits spreads the random values over every digit count.
  for (int i = 0; i < 2000; ++i) values.push_back(random() >> (random() % 64));
  for (const std::uint64_t value : values) {
    // 20 chars hold the 20 digits of UINT64_MAX; no terminator is written, and the strings are
    // built from the returned end pointers.
    char text[20];
    char expected[20];
    const char* const end = WriteWholeNumber(text, value);
    const char* const expectedEnd = std::to_chars(expected, expected + sizeof expected, value).ptr;
    EXPECT_EQ(std::string(static_cast<const char*>(text), end),
              std::string(static_cast<const char*>(expected), expectedEnd));
  }
}
