/*
 * Exercises ODMatrix, a square table of doubles addressed by pairs of 64-bit zone IDs. SetZones
 * maps each distinct zone to a dense index, and Cells holds the values row by row, so a cell sits
 * at origin index times zone count plus destination index. The tests load zones and values through
 * SetZones and SetValue or the CSV, JSON and binary readers, then check what the writers emit and
 * what reads back. Failed reads are checked for leaving the matrix empty and for the exact
 * messages they record, and the sorted total and cell views for their tie rules.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "StaticNetworkTestSupport.h"
#include "core/NumberText.h"
#include "network/ODMatrix.h"

namespace {

using static_network_test::DataPath;
using static_network_test::MessageLines;
using static_network_test::ScratchFolderTest;

// A binary matrix file: the 32-bit count, then the given doubles.
std::string BinaryText(std::uint32_t count, const std::vector<double>& values) {
  // The buffer holds the 4-byte count plus 8 bytes per value (four values make 4 + 32 = 36 bytes),
  // copied in the machine's own byte order.
  std::string bytes(sizeof(count) + values.size() * sizeof(double), '\0');
  std::memcpy(bytes.data(), &count, sizeof(count));
  // An empty vector's data() may be null, and memcpy from null is undefined even for zero bytes,
  // so the copy is skipped.
  if (!values.empty())
    std::memcpy(bytes.data() + sizeof(count), values.data(), values.size() * sizeof(double));
  return bytes;
}

TEST(ODMatrixTest, IsNumber) {
  struct Case {
    const char* text;
    bool number;
  };
  // The whole text must be one decimal number once spaces at either end are dropped. A trailing
  // letter, a comma, a second number, hexadecimal form, inf or nan each make it false.
  const Case cases[] = {{"7", true},
                        {" 7", true},
                        {"7 ", true},
                        {" 12 ", true},
                        {"1e3", true},
                        {"-2.5", true},
                        {".5", true},
                        {"+4", true},
                        {"", false},
                        {" ", false},
                        {"7x", false},
                        {"12a", false},
                        {"1,5", false},
                        {"1e", false},
                        {"inf", false},
                        {"nan", false},
                        {"0x10", false},
                        {"+-1", false},
                        {"7 8", false},
                        {"Key", false},
                        // Too small for a double still reads (as 0); too large does not.
                        {"1e-400", true},
                        {"-1e-400 ", true},
                        {"1e400", false}};
  for (const Case& c : cases) EXPECT_EQ(IsNumberText(c.text), c.number) << '"' << c.text << '"';
}

TEST(ODMatrixTest, SetZonesRules) {
  ODMatrix matrix;
  // The adjacent repeat folds into one zone, so three IDs give two zones and 2 x 2 = 4 cells.
  EXPECT_TRUE(matrix.SetZones(std::vector<std::uint64_t>{4, 4, 9}));
  EXPECT_EQ(matrix.GetZoneCount(), 2u);
  EXPECT_EQ(matrix.Cells.size(), 4u);
  EXPECT_TRUE(matrix.IsValid());

  // Zone 0 is refused, and the refusal leaves both Zones and Cells empty rather than half set.
  EXPECT_FALSE(matrix.SetZones(std::vector<std::uint64_t>{4, 0, 9}));
  EXPECT_TRUE(matrix.Zones.empty());
  EXPECT_TRUE(matrix.Cells.empty());
  EXPECT_FALSE(matrix.SetZones(std::vector<std::uint64_t>{}));
  // A repeat apart from its first place would give one zone two indexes.
  EXPECT_FALSE(matrix.SetZones(std::vector<std::uint64_t>{1, 2, 1}));
  EXPECT_TRUE(matrix.Cells.empty());
  // Sizes are checked before anything is allocated.
  std::vector<std::uint64_t> many(70000);
  for (std::size_t i = 0; i < many.size(); ++i) many[i] = i + 1;
  // 70000 zones would need 70000 squared, about 4.9 billion cells; the call fails with Cells still
  // empty.
  EXPECT_FALSE(matrix.SetZones(many));
  EXPECT_TRUE(matrix.Cells.empty());

  // From text, the empty entry is skipped and the second "2" folds into the first. Indexes follow
  // first appearance: 10 -> 0, 2 -> 1, 5 -> 2.
  EXPECT_TRUE(matrix.SetZones(std::vector<std::string>{"10", "", "2", "2", "5"}));
  EXPECT_EQ(matrix.Zones, (std::map<std::uint64_t, std::uint32_t>{{10, 0}, {2, 1}, {5, 2}}));
  // Origin 10 is row 0 and destination 5 is column 2, so the value lands at 0 x 3 + 2 = 2. Zone 6
  // is unknown, so the next SetValue fails.
  EXPECT_TRUE(matrix.SetValue(10, 5, 3.5));
  EXPECT_EQ(matrix.Cells[2], 3.5);
  EXPECT_FALSE(matrix.SetValue(10, 6, 1.0));
  // A text that is not a whole number, such as "0.5", makes the whole call fail.
  EXPECT_FALSE(matrix.SetZones(std::vector<std::string>{"1", "0.5"}));
}

TEST(ODMatrixTest, ReadsCSVAndRoundTripsThroughJSON) {
  ODMatrix matrix;
  ASSERT_TRUE(matrix.ReadFromCSV(DataPath("OD_three_zones.csv")))
      << ::testing::PrintToString(MessageLines(matrix));
  // A good read leaves no messages behind.
  EXPECT_TRUE(matrix.Records.empty());
  // Natural order of the zone texts: 2 before 10.
  EXPECT_EQ(matrix.Zones, (std::map<std::uint64_t, std::uint32_t>{{1, 0}, {2, 1}, {10, 2}}));
  // Rows follow zone index: zone 1 is 0, 5.5, 3; zone 2 is 1, 0, 0; zone 10 is 2, 4, 0.
  EXPECT_EQ(matrix.Cells, (std::vector<double>{0, 5.5, 3, 1, 0, 0, 2, 4, 0}));
  EXPECT_EQ(matrix.Key, "Cars");
  EXPECT_EQ(matrix.ID1, 77u);
  EXPECT_EQ(matrix.Units, "pcu");
  EXPECT_EQ(matrix.PCU_Value, 10.0);  // 12 is clamped
  EXPECT_EQ(matrix.Period.Window.GetStartString(), "2018-03-01 07:00:00");
  EXPECT_EQ(matrix.Period.Window.GetEndString(), "2018-03-01 09:59:59");
  EXPECT_EQ(matrix.Base_Year, 2018u);

  // With precision 2 each value is written with two decimals, and all nine go into one string.
  matrix.SetPrecision(2);
  std::ostringstream text;
  ASSERT_TRUE(matrix.WriteToJSON(text, 1));
  const std::string json = text.str();
  EXPECT_NE(
      json.find(
          "  \"Header_Count\": 3,\n  \"Headers\": [\n    \"1,2,10\"\n  ],\n  \"Data_Count\": 9,\n"
          "  \"Data_Values\": [\n    \"0.00,5.50,3.00,1.00,0.00,0.00,2.00,4.00,0.00\"\n  ]\n}"),
      std::string::npos)
      << json;
  // rfind from position 0 can only match at the start, so this checks that the JSON opens with
  // these members in this order.
  EXPECT_EQ(
      json.rfind(
          "{\n  \"Type\": \"ODMatrix\",\n  \"ID1\": 77,\n  \"ID2\": 0,\n  \"Key\": \"Cars\",\n", 0),
      0u)
      << json;

  const std::string path = ::testing::TempDir() + "rtc_od_roundtrip.json";
  static_network_test::WriteWholeFile(path, json);
  // Start and end are given as "UNDEFINED!" and PCU as 1.0, so the read must replace each stored
  // member; the PCU value is the one it leaves.
  ODMatrix back("UNDEFINED!", "UNDEFINED!", "UNDEFINED!", 1.0);
  ASSERT_TRUE(back.ReadFromFile(path));
  EXPECT_EQ(back.Zones, matrix.Zones);
  EXPECT_EQ(back.Cells, matrix.Cells);
  EXPECT_EQ(back.Key, "Cars");
  EXPECT_EQ(back.Precision, 2u);
  EXPECT_EQ(back.Units, "pcu");
  EXPECT_EQ(back.PCU_Value, 1.0);  // the written PCU value is not read
  EXPECT_EQ(back.Period.Window.GetStartString(), "2018-03-01 07:00:00");
  // Masks are compared through their text form.
  EXPECT_EQ(back.Period.Mask.ToString(), matrix.Period.Mask.ToString());
  EXPECT_EQ(back.Base_Year, 2018u);
}

TEST(ODMatrixTest, JSONArraysAndMembers) {
  // Ten zones make two header strings, the first ending with ",".
  ODMatrix matrix;
  std::vector<std::uint64_t> zones;
  for (std::uint64_t z = 1; z <= 10; ++z) zones.push_back(z * 100);
  ASSERT_TRUE(matrix.SetZones(zones));
  matrix.Cells[0] = 99999999.99;  // not set: written as NA, read back as 0
  matrix.Cells[1] = 1.23456;
  std::vector<std::string> headers;
  // With ten zones the first header string holds nine IDs and ends with a comma, so joining the
  // strings gives back the full list.
  EXPECT_EQ(matrix.FormatHeaderLines(headers), 2u);
  EXPECT_EQ(headers, (std::vector<std::string>{"100,200,300,400,500,600,700,800,900,", "1000"}));
  std::ostringstream text;
  ASSERT_TRUE(matrix.WriteToJSON(text, 1));
  ODMatrix back;
  ASSERT_TRUE(back.ReadFromJSON(text.str()));
  EXPECT_EQ(back.Zones, matrix.Zones);
  EXPECT_EQ(back.Cells[0], 0.0);
  EXPECT_EQ(back.Cells[1], 1.2346);  // precision 4

  // Zones set out of ID order: the headers name the rows and columns in the
  // order of the written cells, so every value reads back in its place.
  ODMatrix unordered;
  // Zones set as 5, 3, 8 keep that order in the headers rather than sorted ID order; the values 1
  // to 9 are set row by row.
  ASSERT_TRUE(unordered.SetZones(std::vector<std::uint64_t>{5, 3, 8}));
  const std::uint64_t ids[] = {5, 3, 8};
  double next = 1.0;
  for (const std::uint64_t o : ids) {
    for (const std::uint64_t d : ids) ASSERT_TRUE(unordered.SetValue(o, d, next++));
  }
  std::vector<std::string> unorderedHeaders;
  unordered.FormatHeaderLines(unorderedHeaders);
  EXPECT_EQ(unorderedHeaders, std::vector<std::string>{"5,3,8"});
  std::ostringstream unorderedText;
  ASSERT_TRUE(unordered.WriteToJSON(unorderedText, 1));
  ODMatrix unorderedBack;
  ASSERT_TRUE(unorderedBack.ReadFromJSON(unorderedText.str()));
  for (const std::uint64_t o : ids) {
    for (const std::uint64_t d : ids)
      EXPECT_EQ(unorderedBack.GetValue(o, d), unordered.GetValue(o, d)) << o << "_" << d;
  }

  // Zones set after the data drop the cells: the matrix holds no data of its zones.
  ODMatrix reversed;
  // Here Data_Values comes before Headers, so the read fails. Members after it are still taken:
  // the headers give two zones, Default_Op 9 ends as 1 and Precision 20 as 16.
  EXPECT_FALSE(reversed.ReadFromJSON(
      R"({"Data_Count":4,"Data_Values":["1,2,3,4"],"Header_Count":2,"Headers":["5,6"],"Default_Op":9,"Precision":20})"));
  EXPECT_TRUE(reversed.Cells.empty());
  EXPECT_EQ(reversed.GetZoneCount(), 2u);
  EXPECT_EQ(reversed.Default_Op, 1u);
  EXPECT_EQ(reversed.Precision, 16u);

  ODMatrix outside;
  // A Start past the allowed range does not fail the JSON read. Base_Year is then left at the
  // largest 32-bit value instead of taking 2010.
  ASSERT_TRUE(outside.ReadFromJSON(
      R"({"Start":"2051-01-01 00:00:00","Base_Year":2010,"Header_Count":1,"Headers":["3"],"Data_Count":1,"Data_Values":["2"]})"));
  EXPECT_EQ(outside.Base_Year, 4294967295u);
  EXPECT_FALSE(ODMatrix().ReadFromJSON(R"({"Headers":[["1"]]})"));  // nested arrays stop the read
  EXPECT_FALSE(ODMatrix().ReadFromJSON(""));
  EXPECT_FALSE(ODMatrix().ReadFromFile("/nonexistent/od.json"));
}

TEST(ODMatrixTest, BadCSVFilesAreClearedWithTheirMessage) {
  const std::string clearing =
      "[INFO] : ODMatrix::ReadFromCSV() - Clearing ODMatrix contents after failed load!";
  const std::string error = "[ERROR!] : ODMatrix::ReadFromCSV() - ";
  const std::string fatal = "[FATAL!] : ODMatrix::ReadFromCSV() - ";
  struct Case {
    const char* file;
    std::vector<std::string> messages;
  };
  // Each bad file gives one error or fatal line, then the clearing note. A missing or empty file
  // fails at opening and records no clearing note.
  const Case cases[] = {
      {"OD_not_same.csv", {error + "Origin and destination lists are not the same!", clearing}},
      {"OD_repeat_zone.csv", {error + "Zone 7 is listed under more than one text!", clearing}},
      {"OD_zero_zone.csv", {fatal + "Failed to allocate memory for data block!", clearing}},
      {"OD_unknown_keyword.csv", {error + "Line 3 contained an unknown keyword 'Foo'!", clearing}},
      {"OD_two_fields.csv",
       {error + "Line 3 contained 2 fields, but 3 fields were expected!", clearing}},
      {"OD_bad_start.csv",
       {error + "Line 3, Failed to set start date '2051-01-01 00:00:00'!", clearing}},
      {"OD_header_two_fields.csv",
       {error + "Header line contained 2 fields, but 3 fields were expected!", clearing}},
      {"OD_no_data.csv", {error + "Either origin list or destination list is empty!", clearing}},
      {"OD_bad_id.csv", {error + "Line 3, Failed to set ID1 '-3'!", clearing}},
      {"Nodes_header_only.csv",
       {error + "Header line contained 5 fields, but 3 fields were expected!", clearing}},
      {"Missing.csv",
       {error + "Failed to open '" + DataPath("Missing.csv") +
        "' file - No such file or directory!"}},
      {"Empty.csv", {error + "Failed to open '" + DataPath("Empty.csv") + "' file!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // A fresh matrix per case keeps one file's messages out of the next case.
    ODMatrix matrix;
    EXPECT_FALSE(matrix.ReadFromCSV(DataPath(c.file)));
    EXPECT_TRUE(matrix.Cells.empty());
    EXPECT_TRUE(matrix.Zones.empty());
    EXPECT_EQ(MessageLines(matrix), c.messages);
  }
}

TEST(ODMatrixTest, CSVZoneIDsAreSixtyFourBit) {
  ODMatrix matrix;
  ASSERT_TRUE(matrix.ReadFromCSV(DataPath("OD_large_zone.csv")))
      << ::testing::PrintToString(MessageLines(matrix));
  // Zone 3000000000 is past 32 bits but is kept whole as a 64-bit ID.
  EXPECT_EQ(matrix.GetValue(3000000000ull, 1), 2.5);
  EXPECT_EQ(matrix.PCU_Value, 0.0);  // -1 is clamped
  // Without Start and End lines the constructor's whole range stays.
  EXPECT_EQ(matrix.Base_Year, 2000u);
}

TEST(ODMatrixTest, SortedViewsBreakTiesByLargerIDs) {
  ODMatrix matrix;
  ASSERT_TRUE(matrix.SetZones(std::vector<std::uint64_t>{5, 3, 8}));
  // Rows: 3 -> 10, 5 -> 10, 8 -> 4; columns: 3 -> 9, 5 -> 6, 8 -> 9.
  matrix.SetValue(3, 3, 4);
  matrix.SetValue(3, 8, 6);
  matrix.SetValue(5, 3, 4);
  matrix.SetValue(5, 5, 6);
  matrix.SetValue(8, 3, 1);
  matrix.SetValue(8, 8, 3);

  // The vector starts with a stray entry. The call replaces its contents and returns the number of
  // zones, 3.
  std::vector<ZoneTotal> totals{{1, 1}};
  ASSERT_EQ(matrix.GetOriginTotals(totals), 3u);
  // Totals run from largest down. Origins 5 and 3 tie at 10, and the larger ID, 5, comes first.
  const std::pair<double, std::uint64_t> origins[] = {{10, 5}, {10, 3}, {4, 8}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(totals[i].Total, origins[i].first) << i;
    EXPECT_EQ(totals[i].Zone, origins[i].second) << i;
  }
  ASSERT_EQ(matrix.GetDestinationTotals(totals), 3u);
  // Destination 3 gets 4 + 4 + 1 = 9, 8 gets 6 + 3 = 9 and 5 gets 6; the tie puts 8 before 3.
  const std::pair<double, std::uint64_t> destinations[] = {{9, 8}, {9, 3}, {6, 5}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(totals[i].Total, destinations[i].first) << i;
    EXPECT_EQ(totals[i].Zone, destinations[i].second) << i;
  }

  std::vector<MatrixCell> cells;
  ASSERT_EQ(matrix.GetSortedCells(cells), 9u);
  // Every cell, zeros included, appears once, ordered by value from largest down and then by
  // larger origin. The two 6s come as origin 5 then origin 3, and the three zeros as origins 8, 5,
  // 3.
  const MatrixCell expected[] = {{6, 5, 5}, {6, 3, 8}, {4, 5, 3}, {4, 3, 3}, {3, 8, 8},
                                 {1, 8, 3}, {0, 8, 5}, {0, 5, 8}, {0, 3, 5}};
  for (std::size_t i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cells[i].Value, expected[i].Value);
    EXPECT_EQ(cells[i].Origin, expected[i].Origin);
    EXPECT_EQ(cells[i].Destination, expected[i].Destination);
  }

  // NaN cells keep the order strict and sort last.
  matrix.SetValue(5, 8, std::nan(""));
  ASSERT_EQ(matrix.GetSortedCells(cells), 9u);
  EXPECT_TRUE(std::isnan(cells.back().Value));
  EXPECT_EQ(cells.front().Value, 6.0);
}

class ODMatrixBinaryTest : public ScratchFolderTest {};

TEST_F(ODMatrixBinaryTest, ReadsWholeFilesOnly) {
  ODMatrix matrix;
  ASSERT_TRUE(matrix.SetZones(std::vector<std::uint64_t>{1, 2}));

  // Two zones mean four cells, so a count of 4 followed by four doubles is a whole file.
  static_network_test::WriteWholeFile(PathOf("good.bin"), BinaryText(4, {1, 2, 3, 4}));
  ASSERT_TRUE(matrix.ReadFromBinaryFile(PathOf("good.bin")));
  EXPECT_EQ(matrix.Cells, (std::vector<double>{1, 2, 3, 4}));
  // Writing back gives byte for byte the same layout that BinaryText builds.
  ASSERT_TRUE(matrix.WriteToBinaryFile(PathOf("again.bin")));
  EXPECT_EQ(static_network_test::ReadWholeFile(PathOf("again.bin")), BinaryText(4, {1, 2, 3, 4}));

  struct Case {
    const char* name;
    std::string bytes;
  };
  // Each of these fails: a count that differs from the cell total, fewer doubles than the count,
  // two bytes where the count needs four, and no bytes at all.
  const Case cases[] = {
      {"count differs", BinaryText(5, {1, 2, 3, 4, 5})},
      {"cut short", BinaryText(4, {9, 9, 9})},
      {"no count", std::string("\x04\x00", 2)},
      {"empty", std::string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    static_network_test::WriteWholeFile(PathOf("bad.bin"), c.bytes);
    EXPECT_FALSE(matrix.ReadFromBinaryFile(PathOf("bad.bin")));
  }
  EXPECT_FALSE(matrix.ReadFromBinaryFile(PathOf("missing.bin")));
}

}  // namespace
