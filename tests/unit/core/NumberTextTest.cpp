#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/FileParser.h"
#include "core/NumberListText.h"
#include "core/NumberText.h"
#include "core/StringUtils.h"
#include "tests/common/NumberReference.h"

namespace {

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof(double)) == 0; }

// Decimal texts of every size, precision and form, as the writers and people write them.
std::vector<std::string> RandomNumberTexts(std::uint64_t seed, int count) {
  std::vector<std::string> texts;
  const auto next = [&seed]() {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return seed >> 11;
  };
  for (int i = 0; i < count; ++i) {
    const double unit = static_cast<double>(next()) / 9007199254740992.0;
    const double value = unit * std::pow(10.0, static_cast<int>(next() % 40) - 20) *
                         ((next() & 1) != 0 ? -1.0 : 1.0);
    const int precision = static_cast<int>(next() % 20);
    std::string text = FormatString((next() % 3) == 0 ? "%.*e" : "%.*f", precision, value);
    // Cut some at a random place: a leading number is read up to where it stops.
    if (next() % 5 == 0) text.resize(1 + next() % text.size());
    texts.push_back(text);
  }
  return texts;
}

}  // namespace

// Wherever no rule of the tables says otherwise, a number reads bit for bit as strtod reads it.
TEST(NumberTextTest, LeadingNumbersAreStrtodBitForBit) {
  for (const std::string& text : RandomNumberTexts(20240611, 20000)) {
    const double expected = std::strtod(text.c_str(), nullptr);
    ASSERT_TRUE(SameBits(ReadLeadingDouble(text), expected)) << text;
  }
  // Digits beyond what a double holds, halfway cases and the ends of the range.
  for (const char* text :
       {"9007199254740993", "90071992.54740993", "0.1000000000000000055511151231257827",
        "2.2250738585072011e-308", "2.2250738585072014e-308", "4.9e-324", "1.7976931348623157e308",
        "123456789012345678901234567890", "0.000000000000000000000000000001"}) {
    EXPECT_TRUE(SameBits(ReadLeadingDouble(text), std::strtod(text, nullptr))) << text;
  }
}

// The list scanner's fast path gives what the one reader gives, for every piece.
TEST(NumberTextTest, NumberListsReadEachPieceAsTheOneReader) {
  std::vector<std::string> pieces = RandomNumberTexts(77, 5000);
  for (const char* text : {"0", "-0", ".5", "-.5", "7.", "12345678.87654321", "99999999.99999999",
                           "NA", "+5", " 4.5", "nan", "-inf", "0x1A", "1.5x", "1e400", "-", "."}) {
    pieces.emplace_back(text);
  }
  std::string joined;
  for (const std::string& piece : pieces) joined += (joined.empty() ? "" : ",") + piece;
  std::vector<double> values;
  AppendNumberList(joined, values);
  std::size_t nonEmpty = 0;
  for (const std::string& piece : pieces) {
    if (piece.empty()) continue;
    ASSERT_LT(nonEmpty, values.size());
    EXPECT_TRUE(SameBits(values[nonEmpty], ReadLeadingDouble(piece))) << piece;
    EXPECT_TRUE(SameBits(values[nonEmpty], rtc_test::ExpectedNumber(piece))) << piece;
    ++nonEmpty;
  }
  EXPECT_EQ(values.size(), nonEmpty);
}

// Where the number readers of the tables, the state files and the network texts once disagreed,
// the table cells' rule holds everywhere.
TEST(NumberTextTest, TheTablesRuleWhereStrtodDiffers) {
  const double infinity = std::numeric_limits<double>::infinity();
  struct Case {
    const char* text;
    double value;        // with the default 0
    double withDefault;  // with the default 7
  };
  const Case cases[] = {
      {"+1.5", 1.5, 1.5},   // "+" skipped
      {"+-1", 0.0, 0.0},    // but not before a sign
      {"  2.5", 2.5, 2.5},  // white space skipped
      {"0x10", 0.0, 0.0},   // hexadecimal: its leading "0"
      {"1e400", 0.0, 7.0},  // too large: the default
      {"-1e400", 0.0, 7.0},
      {"1e-400", 0.0, 0.0},  // too small: strtod's value
      {"4.9e-324", 4.9e-324, 4.9e-324},
      {"NA", 0.0, 7.0},  // the marker, anywhere, any case
      {"NaN", 0.0, 7.0},
      {"12na", 0.0, 7.0},
      {"inf", infinity, infinity},  // infinity words stay infinite
      {"-Infinity", -infinity, -infinity},
      {"", 0.0, 0.0},  // no number: 0 whatever the default
      {"abc", 0.0, 0.0},
      {"12abc", 12.0, 12.0},  // the leading number
      {"1,5", 1.0, 1.0},
  };
  FileParser parser;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_TRUE(SameBits(ReadLeadingDouble(c.text), c.value));
    EXPECT_TRUE(SameBits(ReadLeadingDouble(c.text, 7.0), c.withDefault));
    // A table cell reads the same (the line holds the text as its only field).
    parser.Separators = ";";
    parser.SetLine(std::string(c.text) + ";");
    parser.ParseLine();
    EXPECT_TRUE(SameBits(parser.GetFieldAsDouble(0, 7.0), c.withDefault));
  }
  EXPECT_EQ(ReadLeadingDouble(" \t\n 2.5"), 2.5);
  // Without a marker text nothing is taken for one.
  EXPECT_TRUE(std::isnan(ReadLeadingDouble("NaN", 0.0, "")));
}

TEST(NumberTextTest, WholeNumbersAndNumberTexts) {
  struct IntCase {
    const char* text;
    std::int32_t value;
  };
  for (const IntCase& c :
       {IntCase{"42", 42}, IntCase{" +7", 7}, IntCase{"-12x", -12}, IntCase{"12.9", 12},
        IntCase{"2147483648", 0}, IntCase{"-2147483648", -2147483647 - 1}, IntCase{"NA", 0},
        IntCase{"x1", 0}}) {
    EXPECT_EQ(ReadLeadingInt32(c.text), c.value) << c.text;
  }

  std::uint64_t value = 99;
  EXPECT_TRUE(ParseUInt64(" +18446744073709551615\t", value));
  EXPECT_EQ(value, std::numeric_limits<std::uint64_t>::max());
  for (const char* bad : {"", "-1", "18446744073709551616", "1 2", "1a", "+"}) {
    value = 5;
    EXPECT_FALSE(ParseUInt64(bad, value)) << bad;
    EXPECT_EQ(value, 5u) << bad;
  }
  std::uint32_t small = 0;
  EXPECT_FALSE(ParseUInt32("4294967296", small));
  EXPECT_TRUE(ParseUInt32("4294967295", small));
  EXPECT_EQ(StringToUInt64(" 99999999999999999999x"), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(StringToUInt64("+12_3"), 12u);
  EXPECT_EQ(StringToUInt64("-12"), 0u);

  // The checked reading of the same digits: an overflow or a minus sign is no unsigned number.
  struct UnsignedCase {
    const char* text;
    bool read;
    std::uint64_t value;
  };
  for (const UnsignedCase& c :
       {UnsignedCase{" +12_3", true, 12}, UnsignedCase{"x", true, 0},
        UnsignedCase{"18446744073709551615", true, std::numeric_limits<std::uint64_t>::max()},
        UnsignedCase{"18446744073709551616", false, 0}, UnsignedCase{"-12", false, 0},
        UnsignedCase{" -0", false, 0}}) {
    value = 99;
    EXPECT_EQ(ReadLeadingUInt64(c.text, value), c.read) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    if (c.read) {
      EXPECT_EQ(value, StringToUInt64(c.text)) << c.text;
    }
  }

  std::int32_t whole = 99;
  EXPECT_TRUE(ReadLeadingInt32(" na", "NA", whole));
  EXPECT_EQ(whole, 0);
  EXPECT_FALSE(ReadLeadingInt32("4294967296", "NA", whole));
  EXPECT_EQ(whole, 0);
  EXPECT_EQ(WholeNumberText(true, 4294967295, "x"), "4294967295");
  EXPECT_EQ(WholeNumberText(false, 0, "4294967296"), "4294967296");

  for (const char* text : {"7", " 7 ", "+1e3", "-.5", "1.", "1e-400", "0"})
    EXPECT_TRUE(IsNumberText(text)) << text;
  for (const char* text : {"", " ", "12a", "1,5", "inf", "nan", "0x10", "1e400", "+-1", ".", "-"}) {
    EXPECT_FALSE(IsNumberText(text)) << text;
  }

  std::uint64_t id = 0;
  EXPECT_TRUE(DoubleToUInt64(12.9, id));
  EXPECT_EQ(id, 12u);
  EXPECT_FALSE(DoubleToUInt64(-1.0, id));
  EXPECT_FALSE(DoubleToUInt64(18446744073709551616.0, id));
  EXPECT_FALSE(DoubleToUInt64(std::nan(""), id));
  EXPECT_TRUE(FitsInt32(2147483647.9));
  EXPECT_FALSE(FitsInt32(2147483648.0));
  EXPECT_FALSE(FitsInt32(std::nan("")));
}

// Two signs before the digits ("+-1") are a mistake in the table: no whole-number reader may take
// them for the 0 of a text without a number, nor for the number after the second sign. A lone
// sign is no number at all (0, where the reader gives 0 for "x"); a real number reads as strtod
// reads it in every case.
TEST(NumberTextTest, TwoSignsAreNoWholeNumber) {
  struct Case {
    const char* text;
    bool readInt;  // ReadLeadingInt32 takes it
    std::int32_t intValue;
    bool readUnsigned;  // ReadLeadingUInt64 takes it
    std::uint64_t unsignedValue;
    bool parsedUnsigned;  // ParseUInt64 takes it
    bool isNumber;        // IsNumberText
  };
  const Case cases[] = {
      {"+-1", false, 0, false, 0, false, false},      {"++1", false, 0, false, 0, false, false},
      {"-+1", false, 0, false, 0, false, false},      {"--1", false, 0, false, 0, false, false},
      {" \t+-12x", false, 0, false, 0, false, false}, {"+-", false, 0, false, 0, false, false},
      {"+", true, 0, true, 0, false, false},          {"-", true, 0, false, 0, false, false},
      {"+1", true, 1, true, 1, true, true},           {" +7", true, 7, true, 7, true, true},
      {"-1", true, -1, false, 0, false, true},        {"1", true, 1, true, 1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::int32_t whole = 99;
    EXPECT_EQ(ReadLeadingInt32(c.text, whole), c.readInt);
    EXPECT_EQ(whole, c.intValue);
    EXPECT_EQ(ReadLeadingInt32(c.text), c.intValue);
    whole = 99;
    EXPECT_EQ(ReadLeadingInt32(c.text, "NA", whole), c.readInt);
    EXPECT_EQ(whole, c.intValue);
    std::uint64_t value = 99;
    EXPECT_EQ(ReadLeadingUInt64(c.text, value), c.readUnsigned);
    EXPECT_EQ(value, c.unsignedValue);
    EXPECT_EQ(StringToUInt64(c.text), c.unsignedValue);
    value = 99;
    EXPECT_EQ(ParseUInt64(c.text, value), c.parsedUnsigned);
    EXPECT_EQ(IsNumberText(c.text), c.isNumber);
    EXPECT_TRUE(SameBits(ReadLeadingDouble(c.text), std::strtod(c.text, nullptr)));
  }
}
