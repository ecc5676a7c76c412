// The table values' own writer against the general one that it stands in for:
// the same bytes for random values of every size, exact ties of binary
// fractions (rounded to even, as printf rounds), signed zeros and tiny
// negatives, the not-set mark and its neighbours, and non-finite values.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "apps/outshape/ValueText.h"
#include "core/StringUtils.h"

namespace {

// The first value of `values` whose text differs at (precision, scientific), as a message.
std::string FirstDifference(const std::vector<double>& values, int precision, bool scientific) {
  std::string expected;
  std::string actual;
  for (const double value : values) {
    expected.clear();
    actual.clear();
    AppendDoubleText(expected, value, precision, scientific);
    AppendValueText(actual, value, precision, scientific);
    if (expected != actual) {
      char bits[64];
      std::snprintf(bits, sizeof bits, "%a", value);
      return std::string(bits) + " at " + std::to_string(precision) + ": " + expected +
             " != " + actual;
    }
  }
  return "";
}

void ExpectSameText(const std::vector<double>& values) {
  for (int precision = -1; precision <= 12; ++precision) {
    for (const bool scientific : {false, true}) {
      EXPECT_EQ(FirstDifference(values, precision, scientific), "");
    }
  }
}

TEST(ValueText, RandomValuesOfEverySize) {
  std::mt19937_64 random(20210101);
  std::uniform_real_distribution<double> exponent(-12.0, 12.0);
  std::uniform_real_distribution<double> flow(0.0, 2500.0);
  std::uniform_int_distribution<std::uint64_t> bits;
  std::vector<double> values;
  for (int i = 0; i < 200000; ++i) {
    const double sign = (i & 1) != 0 ? -1.0 : 1.0;
    values.push_back(sign * std::pow(10.0, exponent(random)));
    values.push_back(flow(random));
    // Any finite double.
    const double any = std::bit_cast<double>(bits(random));
    if (std::isfinite(any)) values.push_back(any);
  }
  ExpectSameText(values);
}

TEST(ValueText, TiesOfBinaryFractionsRoundToEven) {
  std::vector<double> values;
  for (int denominator = 2; denominator <= 4096; denominator *= 2) {
    for (int numerator = 0; numerator <= 3000; ++numerator) {
      values.push_back(static_cast<double>(numerator) / denominator);
      values.push_back(-static_cast<double>(numerator) / denominator);
      values.push_back(12345678.0 + static_cast<double>(numerator) / denominator);
    }
  }
  // Decimal halves that binary cannot hold fall on either side.
  for (const double value : {0.005, 0.015, 0.025, 1.005, 2.675, 1.45, 0.045, 1234.565})
    values.push_back(value);
  ExpectSameText(values);
}

TEST(ValueText, EdgesOfTheFastRangeAndSpecialValues) {
  const double notSet = 99999999.99;
  const std::vector<double> values = {
      0.0,
      -0.0,
      -0.001,
      -0.004999,
      1e-300,
      -4.9e-324,
      std::numeric_limits<double>::denorm_min(),
      notSet,
      -notSet,
      notSet - 1e-7,
      notSet + 1e-7,
      std::nextafter(notSet, 0.0),
      99999998.999,
      99999999.0,
      98999999.994999,
      999999999.995,
      1e9,
      std::nextafter(1e9, 0.0),
      -1e9,
      1e15,
      1e300,
      std::numeric_limits<double>::max(),
      std::numeric_limits<double>::infinity(),
      -std::numeric_limits<double>::infinity(),
      std::numeric_limits<double>::quiet_NaN(),
  };
  ExpectSameText(values);
  std::string text;
  AppendValueText(text, notSet, 2, false);
  AppendValueText(text, -0.0, 2, false);
  AppendValueText(text, 0.125, 2, false);
  AppendValueText(text, 0.375, 2, false);
  EXPECT_EQ(text, "NA-0.000.120.38");
}

}  // namespace
