/*
 * Table-driven tests for the string and number helpers: natural comparison, double formatting,
 * printf-style formatting, type-name cleanup, splitting, unsigned parsing, case-insensitive
 * search, whitespace reduction, near-equality, LogSum, element-wise range arithmetic and the
 * shared string constants. The parameterised suites supply a PrintTo for readable failure reports
 * and a naming function that turns each case into a gtest name. Other suites loop over local
 * tables under SCOPED_TRACE, so a failure names its case.
 */
#include "core/StringUtils.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/StringConstants.h"

namespace {

// ---- StringNaturalCompare ------------------------------------------------

struct CompareCase {
  std::string a;
  std::string b;
  // The expected value is -1, 0 or 1 for a compared with b.
  int expected;
};

// Readable cases in failure reports.
std::string Escaped(const std::string& text) {
  // Only printable ASCII other than space is kept. Everything else, space included, becomes \xNN,
  // so "a b" shows as "a\x20b".
  std::string out;
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte >= 0x21 && byte < 0x7F) out += ch;
    else out += FormatString("\\x%02X", byte);
  }
  return out;
}

// gtest uses this overload when it prints a failing parameter.
void PrintTo(const CompareCase& c, std::ostream* os) {
  *os << '"' << Escaped(c.a) << "\" vs \"" << Escaped(c.b) << '"';
}

// A text in a test name: letters, digits and '_' as they are, every other
// character as a short word between '_' ("item 7" -> "item_Sp_7").
std::string Spelled(const std::string& text) {
  // gtest rejects an empty parameter name, so an empty text gets a word of its own.
  if (text.empty()) return "Empty";
  std::string name;
  // This is true right after a word, so that the next kept character is separated from it by '_'.
  bool afterWord = false;
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    std::string word;
    switch (ch) {
      case ' ': word = "Sp"; break;
      case '\t': word = "Tab"; break;
      case '\r': word = "CR"; break;
      case '\n': word = "LF"; break;
      case '\v': word = "VT"; break;
      case '\f': word = "FF"; break;
      case '.': word = "Dot"; break;
      case '-': word = "Dash"; break;
      default: {
        const bool kept = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') ||
                          (ch >= '0' && ch <= '9') || ch == '_';
        // Any other byte becomes 'x' plus two hex digits; 0xE9 becomes "xE9".
        if (!kept) word = FormatString("x%02X", byte);
      }
    }
    if (word.empty()) {
      if (afterWord) name += '_';
      name += ch;
      afterWord = false;
    } else {
      // The '_' is skipped at the start and after an existing '_'. For "item 7" this gives "item",
      // then "_Sp", then "_7".
      if (!name.empty() && name.back() != '_') name += '_';
      name += word;
      afterWord = true;
    }
  }
  return name;
}

std::string CompareCaseName(const ::testing::TestParamInfo<CompareCase>& info) {
  // A case reads, for example, "x2_vs_x10".
  return Spelled(info.param.a) + "_vs_" + Spelled(info.param.b);
}

class NaturalCompareTest : public ::testing::TestWithParam<CompareCase> {};

// Three overloads are checked: C strings, std::string and std::string_view.
TEST_P(NaturalCompareTest, GivesExpectedOrderBothWays) {
  const CompareCase& c = GetParam();
  EXPECT_EQ(StringNaturalCompare(c.a.c_str(), c.b.c_str()), c.expected);
  // Antisymmetry: swapping the texts negates the result.
  EXPECT_EQ(StringNaturalCompare(c.b.c_str(), c.a.c_str()), -c.expected);
  EXPECT_EQ(StringNaturalCompare(c.a, c.b), c.expected);
  EXPECT_EQ(StringNaturalCompare(std::string_view(c.a), std::string_view(c.b)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NaturalCompareTest,
    ::testing::Values(
        // Worked examples.
        CompareCase{"item 7", "item7", 0}, CompareCase{"Link_9", "link_10", -1},
        CompareCase{"", "", 0}, CompareCase{"", " ", 0}, CompareCase{"x2", "x10", -1},
        CompareCase{"x010", "x02", -1}, CompareCase{"x01", "x1", -1}, CompareCase{"Car", "CAR", 0},
        CompareCase{"car", "CAR", 0}, CompareCase{"A_Node", "a_node", 0},
        CompareCase{"ab", "abc", -1}, CompareCase{"ab", "ab\xE9", 1},
        CompareCase{"ab\xE9", "abc", -1},
        // White space is ignored everywhere.
        CompareCase{"a b", "ab", 0}, CompareCase{" \t-path\r\n", "-PATH", 0},
        CompareCase{"a\vb\fc", "abc", 0},
        // Numbers.
        CompareCase{"1", "2", -1}, CompareCase{"10", "9", 1}, CompareCase{"100", "100", 0},
        CompareCase{"123", "124", -1}, CompareCase{"2000", "1999", 1},
        CompareCase{"a10b2", "a10b10", -1}, CompareCase{"a10b", "a10c", -1},
        // After a point without a leading zero the digits compare as a whole number.
        CompareCase{"0.5", "0.45", -1}, CompareCase{"007", "07", -1}, CompareCase{"0", "00", -1},
        CompareCase{"img12.png", "img10.png", 1}, CompareCase{"Fleet 2", "fleet10", -1},
        CompareCase{"18446744073709551615", "18446744073709551616", -1},
        CompareCase{"99999999999999999999999", "100000000000000000000000", -1},
        // Characters.
        CompareCase{"a", "b", -1}, CompareCase{"A", "b", -1}, CompareCase{"_", "a", 1},
        CompareCase{"Z", "_", -1}, CompareCase{"1", "a", -1},
        CompareCase{"-uselogs", "-USELOGS", 0}, CompareCase{"-nopause", "-path", -1},
        CompareCase{"\x80", "", -1}, CompareCase{"\xFF", "\x80", 1}),
    CompareCaseName);

// A null pointer compares as an empty text.
TEST(NaturalCompare, NullTextsCountAsEmpty) {
  EXPECT_EQ(StringNaturalCompare(nullptr, ""), 0);
  EXPECT_EQ(StringNaturalCompare(nullptr, "a"), -1);
}

TEST(NaturalCompare, MixedArgumentKindsAndViews) {
  const std::string text = "Fleet10";
  const std::string_view view = "fleet 10 and more";
  EXPECT_EQ(StringNaturalCompare(text, "FLEET10"), 0);
  EXPECT_EQ(StringNaturalCompare("fleet9", text), -1);
  // "fleet 10" equals "Fleet10" because the space is ignored. The view is not zero-terminated, so
  // its length must be honoured.
  EXPECT_EQ(StringNaturalCompare(view.substr(0, 8), text), 0);  // not zero-terminated
  // "fleet 1" is shorter than "fleet10", so it sorts first.
  EXPECT_EQ(StringNaturalCompare(view.substr(0, 7), "fleet10"), -1);
  // The view holds five bytes, yet it equals "AB", so comparison stops at the first zero byte.
  EXPECT_EQ(StringNaturalCompare(std::string_view("ab\0zz", 5), "AB"), 0);
}

// All 144 ordered pairs are checked, so callers may compare the result directly with -1, 0 and 1.
TEST(NaturalCompare, ResultIsAlwaysMinusOneZeroOrOne) {
  const std::vector<std::string> texts = {"",    " ",  "a", "A",      "a1",  "a01",
                                          "a10", "a2", "b", "ab\xE9", "z9z", "Z10"};
  for (const auto& a : texts) {
    for (const auto& b : texts) {
      const int r = StringNaturalCompare(a, b);
      EXPECT_TRUE(r == -1 || r == 0 || r == 1) << a << " / " << b;
    }
  }
}

// Keys that compare equal under the criterion are one map key, and emplace keeps the one inserted
// first. Car comes before CAR and car, and "x 2" merges with "x2".
TEST(NaturalCompare, SortCriterionOrdersAndMergesKeys) {
  std::map<std::string, int, StringNaturalSortCriterion> keys;
  for (const char* key : {"x10", "x2", "Car", "CAR", "car", "x 2", "x1"}) keys.emplace(key, 0);
  std::vector<std::string> order;
  for (const auto& [key, value] : keys) order.push_back(key);
  // Keys that differ only in case or white space are one key; the first inserted stays.
  EXPECT_EQ(order, (std::vector<std::string>{"Car", "x1", "x2", "x10"}));
  // The criterion is a strict less-than: equal keys give false in both directions.
  EXPECT_TRUE(StringNaturalSortCriterion{}("x2", "x10"));
  EXPECT_FALSE(StringNaturalSortCriterion{}("x10", "x2"));
  EXPECT_FALSE(StringNaturalSortCriterion{}("car", "CAR"));
}

// ---- DoubleToString ------------------------------------------------------

struct DoubleCase {
  double value;
  int precision;
  bool scientific;
  std::string expected;
};

// %.17g shows the exact double, not a rounded one.
void PrintTo(const DoubleCase& c, std::ostream* os) {
  *os << FormatString("%.17g p%d%s", c.value, c.precision, c.scientific ? " sci" : "");
}

// The value's shortest text, its precision and the form: "-1.25", precision 1
// -> "Minus1_25_p1"; 1e300, precision 2, scientific -> "1e300_p2_sci".
std::string DoubleCaseName(const ::testing::TestParamInfo<DoubleCase>& info) {
  const DoubleCase& c = info.param;
  // 32 bytes are enough, because the shortest round-trip form of a double is at most 24
  // characters, for example "-2.2250738585072014e-308".
  char text[32];
  const char* end = std::to_chars(text, text + sizeof text, c.value).ptr;
  std::string name;
  for (const char* at = text; at != end; ++at) {
    if (*at == '-') name += "Minus";
    else if (*at == '.') name += '_';
    else if (*at != '+') name += *at;
  }
  return name + "_p" + std::to_string(c.precision) + (c.scientific ? "_sci" : "");
}

class DoubleToStringTest : public ::testing::TestWithParam<DoubleCase> {};

TEST_P(DoubleToStringTest, FormatsAsExpected) {
  const DoubleCase& c = GetParam();
  EXPECT_EQ(DoubleToString(c.value, c.precision, c.scientific), c.expected)
      << c.value << " precision " << c.precision << (c.scientific ? " sci" : "");
}

// The value 99999999.99 of either sign prints as "NA" at any precision and in either form, while
// 99999999.98 prints normally. The -1.25 and 0.125 cases are exact halves that round to even,
// giving "-1.2" and "0.12".
INSTANTIATE_TEST_SUITE_P(
    Table, DoubleToStringTest,
    ::testing::Values(
        DoubleCase{99999999.99, 3, false, "NA"}, DoubleCase{99999999.99, 3, true, "NA"},
        DoubleCase{-99999999.99, 3, false, "NA"}, DoubleCase{-99999999.99, 2, true, "NA"},
        // Within 2e-7 of 99999999.9899999 is "NA" as well.
        DoubleCase{99999999.9899999, 2, false, "NA"}, DoubleCase{99999999.98999995, 4, true, "NA"},
        DoubleCase{99999999.98, 3, false, "99999999.980"},
        // No switch to the scientific form: only the flag decides.
        DoubleCase{1e-9, 3, false, "0.000"}, DoubleCase{12.5, 2, true, "1.25e+01"},
        DoubleCase{123456789.0, 1, false, "123456789.0"}, DoubleCase{245.0, 2, false, "245.00"},
        DoubleCase{0.0, 4, false, "0.0000"}, DoubleCase{0.0, 2, true, "0.00e+00"},
        DoubleCase{-1.25, 1, false, "-1.2"}, DoubleCase{0.125, 2, false, "0.12"},
        DoubleCase{1234.5678, 3, true, "1.235e+03"}, DoubleCase{1e-9, 3, true, "1.000e-09"},
        DoubleCase{3.0, 0, false, "3"}, DoubleCase{1e300, 2, true, "1.00e+300"},
        DoubleCase{1.0 / 3.0, 16, false, "0.3333333333333333"}),
    DoubleCaseName);

TEST(DoubleToString, LongResultIsWhole) {
  // The fixed form writes all 301 integer digits of 1e300 plus ".00", 304 characters in total. The
  // digits after the leading "10" are not those of an exact power of ten, so only the length and
  // both ends are checked.
  const std::string text = DoubleToString(1e300, 2, false);
  EXPECT_EQ(text.size(), 304U);
  EXPECT_EQ(text.substr(0, 2), "10");
  EXPECT_EQ(text.substr(text.size() - 3), ".00");
}

// ---- FormatString --------------------------------------------------------

TEST(FormatString, FormatsLikePrintf) {
  EXPECT_EQ(FormatString("Failed to open '%s' file!", "a.csv"), "Failed to open 'a.csv' file!");
  EXPECT_EQ(FormatString("%llu_%llu", 12ULL, 34ULL), "12_34");
  EXPECT_EQ(FormatString("%.5fms", 1.5), "1.50000ms");
  EXPECT_EQ(FormatString("%d%%", 50), "50%");
  EXPECT_EQ(FormatString("%s", ""), "");
  // A doubled '%' gives a literal '%', so this builds the format "%.3f" for a later call.
  EXPECT_EQ(FormatString("%%.%df", 3), "%.3f");
}

TEST(FormatString, ResultLongerThanFirstBufferIsWhole) {
  // The first buffer holds 2 * 2 + 50 = 54 characters.
  const std::string longText(5000, 'x');
  // 5000 characters cannot fit the first buffer, so the whole text must come back from the retry.
  const std::string result = FormatString("%s", longText.c_str());
  EXPECT_EQ(result, longText);
  // Needed length exactly at the first buffer size and one below it.
  EXPECT_EQ(FormatString("%s", std::string(54, 'y').c_str()), std::string(54, 'y'));
  EXPECT_EQ(FormatString("%s", std::string(53, 'y').c_str()), std::string(53, 'y'));
}

// ---- CleanTypeName -------------------------------------------------------

TEST(CleanTypeName, RemovesClassAndStruct) {
  struct Case {
    std::string in;
    std::string out;
  };
  // Every "class " and "struct " is removed in place, including inside template arguments and when
  // repeated. An empty name stays empty.
  for (const Case& c :
       {Case{"class Fleet", "Fleet"}, Case{"struct SPoint3DStruct", "SPoint3DStruct"},
        Case{"Fleet", "Fleet"}, Case{"class A<struct B>", "A<B>"}, Case{"class class X", "X"},
        Case{"", ""}}) {
    SCOPED_TRACE(c.in);
    std::string name = c.in;
    CleanTypeName(name);
    EXPECT_EQ(name, c.out);
  }
}

// ---- SplitString ---------------------------------------------------------

TEST(SplitString, Table) {
  struct Case {
    std::string text;
    std::string delimiter;
    std::vector<std::string> pieces;
  };
  // An empty text or an empty delimiter gives no pieces. Leading, trailing and adjacent delimiters
  // give empty pieces, so "," yields two. A multi-character delimiter is matched whole, so
  // "a::b:c::" keeps "b:c".
  const Case cases[] = {
      {",a,,b,", ",", {"", "a", "", "b", ""}},
      {"", ",", {}},
      {"abc", "", {}},
      {"abc", ",", {"abc"}},
      {"2018-01-01 00:00:00", " ", {"2018-01-01", "00:00:00"}},
      {"a::b:c::", "::", {"a", "b:c", ""}},
      {"12_34", "_", {"12", "34"}},
      {",", ",", {"", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " / " + c.delimiter);
    // Starting with "stale" shows that SplitString clears the vector rather than appending to it,
    // and the returned count equals the number of pieces.
    std::vector<std::string> out = {"stale"};
    EXPECT_EQ(SplitString(out, c.text, c.delimiter), c.pieces.size());
    EXPECT_EQ(out, c.pieces);
    EXPECT_EQ(SplitString(c.text, c.delimiter), c.pieces);
  }
}

// ---- StringToUInt64 ------------------------------------------------------

TEST(StringToUInt64, Table) {
  struct Case {
    std::string text;
    std::uint64_t value;
  };
  // Leading whitespace is skipped and parsing stops at the first non-digit. Leading zeros are
  // allowed, and the largest uint64 value is read exactly.
  for (const Case& c :
       {Case{"0", 0}, Case{"42", 42}, Case{"  17abc", 17}, Case{"\t3000000", 3000000},
        Case{"18446744073709551615", std::numeric_limits<std::uint64_t>::max()}, Case{"007", 7}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StringToUInt64(c.text), c.value);
  }
}

// ---- FindStringNoCase ----------------------------------------------------

TEST(FindStringNoCase, Table) {
  struct Case {
    std::string text;
    std::string sought;
    int position;
  };
  // The result is the index of the first match, or -1. An empty search text matches at 0, even in
  // an empty text. The explicit classic locale and the default overload must agree.
  for (const Case& c :
       {Case{"n/a", "NA", -1}, Case{"Na", "NA", 0}, Case{"Banana", "NA", 2}, Case{"NaN", "na", 0},
        Case{"abc", "", 0}, Case{"", "", 0}, Case{"", "a", -1}, Case{"ab", "abc", -1},
        Case{"xTRUEx", "true", 1}, Case{"abcabc", "CAB", 2}}) {
    SCOPED_TRACE(c.text + " / " + c.sought);
    EXPECT_EQ(FindStringNoCase(c.text, c.sought, std::locale::classic()), c.position);
    EXPECT_EQ(FindStringNoCase(c.text, c.sought), c.position);
  }
}

// ---- ReduceWhitespace ----------------------------------------------------

TEST(ReduceWhitespace, Table) {
  struct Case {
    std::string text;
    std::string result;
  };
  // Leading and trailing runs of the characters in the third argument are trimmed, and each inner
  // run becomes one copy of the second argument.
  for (const Case& c :
       {Case{"  2018-01-01 \t 00:00:00 ", "2018-01-01 00:00:00"}, Case{" \t \t", ""}, Case{"", ""},
        Case{"a", "a"}, Case{"a  b\t\tc", "a b c"}, Case{"\ta b\t", "a b"}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReduceWhitespace(c.text, " ", " \t"), c.result);
  }
  EXPECT_EQ(ReduceWhitespace("a  b c", "_", " "), "a_b_c");
  // The run of two spaces is replaced by the two-space fill, so the text comes out unchanged.
  EXPECT_EQ(ReduceWhitespace("a  b", "  ", " "), "a  b");
}

// ---- IsNearlyEqual and LogSum --------------------------------------------

TEST(IsNearlyEqual, Table) {
  // The tolerance is inclusive, and a negative tolerance acts as its magnitude. A NaN anywhere
  // gives false.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(IsNearlyEqual(1.0, 1.0, 0.0));
  EXPECT_TRUE(IsNearlyEqual(1.0, 1.5, 0.5));
  EXPECT_TRUE(IsNearlyEqual(1.0, 1.5, -0.5));
  EXPECT_FALSE(IsNearlyEqual(1.0, 1.6, 0.5));
  EXPECT_FALSE(IsNearlyEqual(nan, 1.0, 10.0));
  EXPECT_FALSE(IsNearlyEqual(1.0, 1.0, nan));
}

TEST(LogSum, Table) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The values match 10·log10(10^(a/10) + 10^(b/10)). For 60 and 60 that is 60 + 10·log10(2) ≈
  // 63.0103; for 70 and 60 it is 70 + 10·log10(1.1) ≈ 70.4139.
  EXPECT_NEAR(LogSum(60.0, 60.0), 63.0103, 5e-5);
  EXPECT_NEAR(LogSum(70.0, 60.0), 70.4139, 5e-5);
  // A zero input returns the other value. A negative or NaN input on either side gives 0.
  EXPECT_EQ(LogSum(0.0, 55.0), 55.0);
  EXPECT_EQ(LogSum(55.0, 0.0), 55.0);
  EXPECT_EQ(LogSum(-3.0, 55.0), 0.0);
  EXPECT_EQ(LogSum(55.0, -3.0), 0.0);
  EXPECT_EQ(LogSum(0.0, 0.0), 0.0);
  EXPECT_EQ(LogSum(nan, 55.0), 0.0);
  EXPECT_EQ(LogSum(55.0, nan), 0.0);
}

// ---- Element-wise arithmetic ---------------------------------------------

TEST(VectorOperations, ElementWiseAndInPlace) {
  std::vector<double> a = {1.0, 2.0, 3.0};
  // b has a fourth element that is never read: the second input is read only for as many elements
  // as the first range has.
  const std::vector<double> b = {4.0, 5.0, 6.0, 99.0};
  std::vector<double> out(3, 0.0);

  // The return value is the end of the written output.
  EXPECT_EQ(VectorAdd(a.begin(), a.end(), b.begin(), out.begin()), out.end());
  EXPECT_EQ(out, (std::vector<double>{5.0, 7.0, 9.0}));
  VectorSubtract(a.begin(), a.end(), b.begin(), out.begin());
  EXPECT_EQ(out, (std::vector<double>{-3.0, -3.0, -3.0}));
  VectorMultiply(a.begin(), a.end(), b.begin(), out.begin());
  EXPECT_EQ(out, (std::vector<double>{4.0, 10.0, 18.0}));
  // Only the first three elements of b are divided by a's.
  VectorDivide(b.begin(), b.begin() + 3, a.begin(), out.begin());
  EXPECT_EQ(out, (std::vector<double>{4.0, 2.5, 2.0}));

  // The destination may be an input.
  VectorAdd(a.begin(), a.end(), b.begin(), a.begin());
  EXPECT_EQ(a, (std::vector<double>{5.0, 7.0, 9.0}));

  EXPECT_EQ(MultiplyRange(a.begin(), a.end(), a.begin(), 2.0), a.end());
  EXPECT_EQ(a, (std::vector<double>{10.0, 14.0, 18.0}));
  EXPECT_EQ(DivideRange(a.begin(), a.end(), out.begin(), 4.0), out.end());
  EXPECT_EQ(out, (std::vector<double>{2.5, 3.5, 4.5}));

  // Division by zero follows floating-point rules.
  const double zero[] = {0.0, 1.0};
  double result[2] = {};
  DivideRange(zero, zero + 2, result, 0.0);
  EXPECT_TRUE(std::isnan(result[0]));
  EXPECT_TRUE(std::isinf(result[1]));

  // An empty range writes nothing.
  EXPECT_EQ(MultiplyRange(a.begin(), a.begin(), out.begin(), 3.0), out.begin());
}

// ---- Shared string constants --------------------------------

TEST(StringConstants, AllSixtyTwoInOrder) {
  // Every shared constant in its declared order, compared with its literal text.
  const std::vector<std::string> constants = {UndefinedString,
                                              NotAvailableString,
                                              CommaSeparator,
                                              AllString,
                                              BaseInputsDirectory,
                                              BaseWeekDirectory,
                                              BaseDataDirectory,
                                              BaseWeekSetupDirectory,
                                              TimeTableDirectory,
                                              FleetPolTablesDirectory,
                                              BaselineTrafficDirectory,
                                              SiteActiveTrafficDirectory,
                                              BaselinePollutionDirectory,
                                              SiteActivePollutionDirectory,
                                              BaselineADMSDirectory,
                                              SiteActiveADMSDirectory,
                                              SummaryDirectory,
                                              BinFilesDirectory,
                                              JSONsDirectory,
                                              VehicleUnits,
                                              PCUUnits,
                                              SecondsUnits,
                                              SpeedUnits,
                                              FleetsFileName,
                                              LinksFileName,
                                              NodesFileName,
                                              SpeedFlowCurvesFileName,
                                              VehiclesFileName,
                                              WeeklyTrafficFileName,
                                              WeeklyScalingFileName,
                                              MonthlyScalingFileName,
                                              AnnualScalingFileName,
                                              NetworkFileName,
                                              RegionFileName,
                                              SimulationSettingsFileName,
                                              ADMSSettingsFileName,
                                              TimetableFileName,
                                              BaseTrafficTableFileName,
                                              PollutantUnitsSummaryFileName,
                                              PollutantUnitsHourlyFileName,
                                              PollutantUnitsADMSFileName,
                                              SiteDuplicationsFileName,
                                              BaseTableSuffix,
                                              SimTableSuffix,
                                              ProcessedFleetsSuffix,
                                              SummaryFileName,
                                              LogFileName,
                                              ExeExtension,
                                              BinExtension,
                                              CsvExtension,
                                              JsonExtension,
                                              TxtExtension,
                                              EitExtension,
                                              GptExtension,
                                              HfcExtension,
                                              SptExtension,
                                              TftExtension,
                                              VgtExtension,
                                              BdsExtension,
                                              ShpExtension,
                                              DbfExtension,
                                              PathSeparator};
  const std::vector<std::string> expected = {"UNDEFINED!",
                                             "NA",
                                             ",",
                                             "All",
                                             "BaseInputs",
                                             "BaseWeek",
                                             "BaseData",
                                             "BaseWeek",
                                             "TimeTable",
                                             "FleetPolTables",
                                             "BaselineTraffic",
                                             "SiteActiveTraffic",
                                             "BaselinePollution",
                                             "SiteActivePollution",
                                             "BaselineADMS",
                                             "SiteActiveADMS",
                                             "Summary",
                                             "BinFiles",
                                             "JSONs",
                                             "veh",
                                             "pcu",
                                             "secs",
                                             "km/h",
                                             "Fleets",
                                             "Links",
                                             "Nodes",
                                             "Speed_flow_curves",
                                             "Vehicles",
                                             "Weekly_traffic",
                                             "Weekly_scaling",
                                             "Monthly_scaling",
                                             "Annual_scaling",
                                             "Network",
                                             "Region",
                                             "Simulation_settings",
                                             "ADMS_settings",
                                             "Timetable",
                                             "Base_traffic_table",
                                             "Pollutant_units_summary",
                                             "Pollutant_units_hourly",
                                             "Pollutant_units_ADMS",
                                             "Site_duplications",
                                             "_base_table.csv",
                                             "_sim_table.csv",
                                             "_processed_fleets.json",
                                             "summary.csv",
                                             "log.txt",
                                             ".exe",
                                             ".bin",
                                             ".csv",
                                             ".json",
                                             ".txt",
                                             ".eit",
                                             ".gpt",
                                             ".hfc",
                                             ".spt",
                                             ".tft",
                                             ".vgt",
                                             ".bds",
                                             ".shp",
                                             ".dbf",
                                             "/"};
  // The count is checked first, so a missing or extra constant is reported as a count mismatch
  // instead of a long element diff.
  ASSERT_EQ(constants.size(), 62U);
  EXPECT_EQ(constants, expected);
}

TEST(StringConstants, PathsComposeByConcatenation) {
  // Each chain starts from a std::string, so + appends the constants one after another.
  const std::string project = "/data/proj";
  EXPECT_EQ(project + PathSeparator + BaseInputsDirectory + PathSeparator + VehiclesFileName +
                SimTableSuffix,
            "/data/proj/BaseInputs/Vehicles_sim_table.csv");
  EXPECT_EQ(project + PathSeparator + BaseInputsDirectory + PathSeparator + FleetsFileName +
                SimTableSuffix,
            "/data/proj/BaseInputs/Fleets_sim_table.csv");
  EXPECT_EQ(
      project + PathSeparator + BaseInputsDirectory + PathSeparator + NodesFileName + ShpExtension,
      "/data/proj/BaseInputs/Nodes.shp");
  // NodesFileName is wrapped in std::string because two character arrays cannot be added.
  EXPECT_EQ(std::string(NodesFileName) + DbfExtension, "Nodes.dbf");
  EXPECT_EQ(project + PathSeparator + LogFileName, "/data/proj/log.txt");
  // Constants 6 and 8 name one folder.
  EXPECT_STREQ(BaseWeekDirectory, BaseWeekSetupDirectory);
  // Usable in constant expressions (constructed before any global object).
  static_assert(sizeof(UndefinedString) == 11);
  // sizeof gives 11, the 10 letters of "UNDEFINED!" plus the zero byte. So UndefinedString is a
  // constant character array, usable at compile time.
  static_assert(UndefinedString[0] == 'U');
}

}  // namespace
