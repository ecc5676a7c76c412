/*
 * Tests the traffic-state files, a table of cells with one row per link and one column per fleet
 * (fleets in name order). Covered are the exact JSON text the writer produces, an independent
 * reference writer compared with it over generated states, the JSON and CSV readers with their
 * messages and repeat rules, the binary cell file, and how cell text and link keys are read. The
 * fixture gives each test its own empty folder named after the test, removed in TearDown.
 * SmallState builds the two-link, two-fleet state most tests write and reread. Expected numbers
 * all come from rtc_test::ExpectedNumber, so every reader is held to one reference reading.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/KeyPairText.h"
#include "core/StringUtils.h"
#include "network/TrafficState.h"
#include "tests/common/NumberReference.h"

namespace {

namespace fs = std::filesystem;

// Fixtures for the state tests live in their own subfolder of the test data.
std::string DataPath(const std::string& name) {
  return std::string(RTC_TEST_DATA) + "/network/state/" + name;
}

class TrafficStateFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name includes the test's name, so tests never share files. remove_all clears
    // anything left from an earlier run before the folder is made again.
    m_folder = fs::temp_directory_path() /
               ("rtc_state_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(m_folder);
    fs::create_directories(m_folder);
  }
  void TearDown() override { fs::remove_all(m_folder); }

  std::string PathOf(const std::string& name) const { return (m_folder / name).string(); }

  // Binary mode writes the text byte for byte, which keeps "\r\n" intact for the CRLF test. The
  // path is returned so the test can pass it straight to a reader.
  std::string WriteText(const std::string& name, const std::string& text) const {
    const std::string path = PathOf(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // Reads the whole file as raw bytes for exact comparison with expected text.
  static std::string ReadText(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
  }

  // Two links, two fleets, a one-year period.
  static TrafficState SmallState() {
    // The fleets are given as HGV, Car but end up in name order, so Car is column 0 with PCU 1.0.
    // Data holds 2 links times 2 fleets = 4 cells.
    TrafficState state("Current_Flows", "veh", "2018-01-01 00:00:00", "2018-12-31 23:59:59");
    state.ID1 = 3000000;
    state.ID2 = 3000000;
    EXPECT_TRUE(state.SetFleetList({"HGV", "Car"}));
    EXPECT_TRUE(state.SetLinkKeys({"1_2", "2_3"}));
    state.PCU_Values = {1.0, 2.5};
    state.Data = {0.0, 1.0, 2.125, 3.0};
    state.SetBaseYear(2018);
    return state;
  }

  fs::path m_folder;
};

}  // namespace

TEST_F(TrafficStateFiles, JSONLayoutIsExact) {
  const TrafficState state = SmallState();
  const std::string path = PathOf("state.json");
  ASSERT_TRUE(state.WriteToFile(path));
  std::string expected =
      "{\n"
      "  \"Type\": \"TrafficState\",\n"
      "  \"ID1\": 3000000,\n"
      "  \"ID2\": 3000000,\n"
      "  \"Key\": \"Current_Flows\",\n"
      "  \"Units\": \"veh\",\n"
      "  \"Start\": \"2018-01-01 00:00:00\",\n"
      "  \"End\": \"2018-12-31 23:59:59\",\n"
      "  \"Mask\": \"MASK\",\n"
      "  \"Base_Year\": 2018,\n"
      "  \"Default_Op\": 1,\n"
      "  \"Precision\": 4,\n"
      "  \"UseSci\": false,\n"
      "  \"Fleet_Count\": 2,\n"
      "  \"Fleets\": [\n"
      "    \"Car,HGV\"\n"
      "  ],\n"
      "  \"PCU_Count\": 2,\n"
      "  \"PCU_Values\": [\n"
      "    \"1.0000,2.5000\"\n"
      "  ],\n"
      "  \"Link_Count\": 2,\n"
      "  \"Links\": [\n"
      "    \"1_2,2_3\"\n"
      "  ],\n"
      "  \"Data_Count\": 4,\n"
      "  \"Data\": [\n"
      "    \"0.0000,1.0000,2.1250,3.0000\"\n"
      "  ]\n"
      "}";
  // The mask is spliced in from the state's own ToString, so this test pins everything except the
  // mask's text.
  expected.replace(expected.find("MASK"), 4, state.Period.Mask.ToString());
  EXPECT_EQ(ReadText(path), expected);

  // At level 2 the braces move to two blanks, members to four, elements to eight.
  std::ostringstream nested;
  ASSERT_TRUE(state.WriteToJSON(nested, 2));
  const std::string text = nested.str();
  EXPECT_EQ(text.substr(0, 3), "  {");
  EXPECT_NE(text.find("\n    \"Type\": \"TrafficState\","), std::string::npos);
  EXPECT_NE(text.find("\n        \"Car,HGV\"\n    ],"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 4), "\n  }");
}

// Cells of every kind the number text must keep as it always wrote them: a tie, a value that
// rounds across a digit, tiny, huge, negative zero, NaN of both signs, infinities and the
// not-set marker; twelve cells, so that "Data" takes two strings.
struct WrittenCase {
  const char* Name;
  std::uint32_t Precision;
  bool UseSci;
  // PCULine is the single PCU string. DataLines is both Data strings, joined by the writer's
  // closing quote, comma, newline and four-blank indent.
  const char* PCULine;
  const char* DataLines;
};

TEST_F(TrafficStateFiles, VariedValuesWriteTheirExactText) {
  const std::vector<WrittenCase> cases = {
      {"fixed4", 4, false, "1.0000,2.5000,0.1250,10.0000,0.0000,3.3333",
       "-1.5000,0.0000,100000000000000000000.0000,nan,-nan,inf,-inf,NA,-0.0000,\",\n"
       "    \"0.0312,2.0000,123456789012.3457"},
      {"fixed0", 0, false, "1,2,0,10,0,3",
       "-2,0,100000000000000000000,nan,-nan,inf,-inf,NA,-0,\",\n"
       "    \"0,2,123456789012"},
      {"fixed16", 16, false,
       "1.0000000000000000,2.5000000000000000,0.1250000000000000,10.0000000000000000,"
       "0.0000000000000000,3.3333333333333335",
       "-1.5000000000000000,0.0000000010000000,100000000000000000000.0000000000000000,nan,-nan,"
       "inf,-inf,NA,-0.0000000000000000,\",\n"
       "    \"0.0312500000000000,2.0000499999999999,123456789012.3456726074218750"},
      {"scientific3", 3, true, "1.000e+00,2.500e+00,1.250e-01,1.000e+01,0.000e+00,3.333e+00",
       "-1.500e+00,1.000e-09,1.000e+20,nan,-nan,inf,-inf,NA,-0.000e+00,\",\n"
       "    \"3.125e-02,2.000e+00,1.235e+11"},
  };
  for (const WrittenCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Six fleets times two links gives 12 cells. Past nine, Data needs a second string holding the
    // last three.
    TrafficState state("NOx", "g", "2018-01-01 00:00:00", "2018-12-31 23:59:59");
    state.ID1 = 3000003;
    state.ID2 = 3000003;
    ASSERT_TRUE(state.SetFleetList({"Taxi", "Car", "Moto", "Bus", "LGV", "HGV"}));
    ASSERT_TRUE(state.SetLinkKeys({"1_2", "2_3"}));
    state.SetBaseYear(2018);
    state.SetPrecision(c.Precision);
    state.UseSci = c.UseSci;
    state.PCU_Values = {1.0, 2.5, 0.125, 10.0, 0.0, 10.0 / 3.0};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    state.Data = {-1.5,      1e-9,        1e20, nan,     -nan,    infinity,
                  -infinity, 99999999.99, -0.0, 0.03125, 2.00005, 123456789012.34567};
    const std::string path = PathOf(std::string(c.Name) + ".json");
    ASSERT_TRUE(state.WriteToFile(path));
    std::string expected = std::string("{\n") +
                           "  \"Type\": \"TrafficState\",\n"
                           "  \"ID1\": 3000003,\n"
                           "  \"ID2\": 3000003,\n"
                           "  \"Key\": \"NOx\",\n"
                           "  \"Units\": \"g\",\n"
                           "  \"Start\": \"2018-01-01 00:00:00\",\n"
                           "  \"End\": \"2018-12-31 23:59:59\",\n"
                           "  \"Mask\": \"" +
                           state.Period.Mask.ToString() +
                           "\",\n"
                           "  \"Base_Year\": 2018,\n"
                           "  \"Default_Op\": 1,\n"
                           "  \"Precision\": " +
                           std::to_string(c.Precision) +
                           ",\n"
                           "  \"UseSci\": " +
                           (c.UseSci ? "true" : "false") +
                           ",\n"
                           "  \"Fleet_Count\": 6,\n"
                           "  \"Fleets\": [\n"
                           "    \"Bus,Car,HGV,LGV,Moto,Taxi\"\n"
                           "  ],\n"
                           "  \"PCU_Count\": 6,\n"
                           "  \"PCU_Values\": [\n"
                           "    \"" +
                           c.PCULine +
                           "\"\n"
                           "  ],\n"
                           "  \"Link_Count\": 2,\n"
                           "  \"Links\": [\n"
                           "    \"1_2,2_3\"\n"
                           "  ],\n"
                           "  \"Data_Count\": 12,\n"
                           "  \"Data\": [\n"
                           "    \"" +
                           c.DataLines +
                           "\"\n"
                           "  ]\n"
                           "}";
    EXPECT_EQ(ReadText(path), expected);
  }
}

namespace {

// The JSON form built the plain way, as its format describes it: every number through printf,
// every list joined nine items to a string, every line indented for the level.
std::string PlainJSONText(const TrafficState& state, std::uint32_t level) {
  // Level 1 gives braces 0 blanks, members 2 and elements 4. Level 3 gives 4, 6 and 12.
  const std::string brace(2 * level - 2, ' ');
  const std::string member(2 * level, ' ');
  const std::string element(4 * level, ' ');
  const auto number = [&state](double value) -> std::string {
    // Either sign of the not-set marker is written NA. Every other value goes through printf at
    // the state's precision, in fixed or scientific form.
    if (value == 99999999.99 || value == -99999999.99) return "NA";
    char text[512];
    std::snprintf(text, sizeof text, state.UseSci ? "%.*e" : "%.*f",
                  static_cast<int>(state.Precision), value);
    return text;
  };
  // Starts a new quoted string every nine items. Each string but the last ends with a comma inside
  // its quotes, and an empty list is written as "[]".
  const auto array = [&](const std::string& name, const std::vector<std::string>& items) {
    std::string text = member + "\"" + name + "\": ";
    if (items.empty()) return text + "[]";
    text += "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i % 9 == 0) text += (i == 0 ? "\n" : "\",\n") + element + "\"";
      text += items[i];
      if (i + 1 < items.size()) text += ",";
    }
    return text + "\"\n" + member + "]";
  };
  // Names and keys are placed by their column and row numbers, so the lists follow table order
  // rather than the maps' order.
  std::vector<std::string> fleets(state.FleetMap.size());
  for (const auto& [name, column] : state.FleetMap) fleets[column] = name;
  std::vector<std::string> links(state.LinkMap.size());
  for (const auto& [key, row] : state.LinkMap)
    links[row] = std::to_string(key.first) + "_" + std::to_string(key.second);
  std::vector<std::string> pcu;
  for (const double value : state.PCU_Values) pcu.push_back(number(value));
  std::vector<std::string> cells;
  for (const double value : state.Data) cells.push_back(number(value));
  const auto whole = [&member](const std::string& name, std::size_t value) {
    return member + "\"" + name + "\": " + std::to_string(value);
  };
  // The member order expected of the writer. PCU_Count is taken from the fleet count, not from the
  // size of PCU_Values.
  const std::vector<std::string> members = {
      member + "\"Type\": \"TrafficState\"",
      whole("ID1", state.ID1),
      whole("ID2", state.ID2),
      member + "\"Key\": \"" + state.Key + "\"",
      member + "\"Units\": \"" + state.Units + "\"",
      member + "\"Start\": \"" + state.Period.Window.GetStartString() + "\"",
      member + "\"End\": \"" + state.Period.Window.GetEndString() + "\"",
      member + "\"Mask\": \"" + state.Period.Mask.ToString() + "\"",
      whole("Base_Year", state.Base_Year),
      whole("Default_Op", state.Default_Op),
      whole("Precision", state.Precision),
      member + "\"UseSci\": " + (state.UseSci ? "true" : "false"),
      whole("Fleet_Count", fleets.size()),
      array("Fleets", fleets),
      whole("PCU_Count", fleets.size()),
      array("PCU_Values", pcu),
      whole("Link_Count", links.size()),
      array("Links", links),
      whole("Data_Count", cells.size()),
      array("Data", cells)};
  std::string text = brace + "{";
  for (std::size_t i = 0; i < members.size(); ++i) text += (i == 0 ? "\n" : ",\n") + members[i];
  return text + "\n" + brace + "}";
}

}  // namespace

TEST_F(TrafficStateFiles, GeneratedStatesWriteAsTheirFormatSays) {
  // A fixed seed makes the generated cells the same on every run.
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> flows(-2500.0, 2500.0);
  const std::vector<double> special = {0.0,
                                       -0.0,
                                       99999999.99,
                                       1e25,
                                       -3e-12,
                                       0.5,
                                       2.5,
                                       0.03125,
                                       std::numeric_limits<double>::quiet_NaN(),
                                       std::numeric_limits<double>::infinity()};
  struct Shape {
    std::uint32_t Links;
    std::uint32_t Fleets;
  };
  // The shapes cover a single cell, 37 x 8 = 296 cells over many strings, and 10 fleets, which
  // split the fleet list into two strings.
  for (const Shape shape : {Shape{1, 1}, Shape{3, 3}, Shape{5, 2}, Shape{37, 8}, Shape{2, 10}}) {
    std::vector<std::string> fleets;
    for (std::uint32_t k = 0; k < shape.Fleets; ++k) fleets.push_back("F" + std::to_string(k));
    std::vector<std::string> links;
    for (std::uint32_t i = 0; i < shape.Links; ++i)
      links.push_back(std::to_string(18446744073709551000ULL + i) + "_" + std::to_string(i * 7));
    for (const std::uint32_t precision : {0U, 2U, 4U, 9U, 16U}) {
      for (const bool useSci : {false, true}) {
        SCOPED_TRACE(testing::Message() << shape.Links << " x " << shape.Fleets << ", precision "
                                        << precision << ", scientific " << useSci);
        TrafficState state("Hour", "veh", "2020-01-05 00:00:00", "2020-01-05 23:59:59");
        ASSERT_TRUE(state.SetFleetList(fleets));
        ASSERT_TRUE(state.SetLinkKeys(links));
        state.SetPrecision(precision);
        state.UseSci = useSci;
        // PCU values of 0, 0.25, 0.5 and so on, which include ties when written at precision 0 and
        // 2.
        for (std::uint32_t k = 0; k < shape.Fleets; ++k) state.PCU_Values[k] = 0.25 * k;
        // About one cell in four is taken from the special list; the rest are flows between -2500
        // and 2500.
        for (double& cell : state.Data)
          cell = random() % 4 == 0 ? special[random() % special.size()] : flows(random);
        const std::string path = PathOf("generated.json");
        ASSERT_TRUE(state.WriteToFile(path));
        EXPECT_EQ(ReadText(path), PlainJSONText(state, 1));
        std::ostringstream nested;
        ASSERT_TRUE(state.WriteToJSON(nested, 3));
        EXPECT_EQ(nested.str(), PlainJSONText(state, 3));
      }
    }
  }
}

TEST_F(TrafficStateFiles, NineItemsToAString) {
  TrafficState state;
  std::vector<std::string> names = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"};
  ASSERT_TRUE(state.SetFleetList(names));
  std::vector<std::string> lines;
  // GetFleetLines returns the number of strings. Ten names make two strings, the first ending with
  // a comma.
  EXPECT_EQ(state.GetFleetLines(lines), 2u);
  EXPECT_EQ(lines[0], "F1,F2,F3,F4,F5,F6,F7,F8,F9,");
  EXPECT_EQ(lines[1], "F10");

  names.pop_back();
  // Exactly nine names fit one string, with no trailing comma.
  ASSERT_TRUE(state.SetFleetList(names));
  EXPECT_EQ(state.GetFleetLines(lines), 1u);
  EXPECT_EQ(lines[0], "F1,F2,F3,F4,F5,F6,F7,F8,F9");

  // Link keys are listed in row order, not key order.
  ASSERT_TRUE(state.SetLinkKeys({"5_6", "1_2"}));
  EXPECT_EQ(state.GetLinkLines(lines), 1u);
  EXPECT_EQ(lines[0], "5_6,1_2");
}

TEST_F(TrafficStateFiles, JSONRoundTrip) {
  TrafficState state = SmallState();
  // Default_Op 6 and precision 6 must both survive the round trip.
  state.Default_Op = 6;
  state.SetPrecision(6);
  state.Data = {0.5, 99999999.99, -2.25, 1.0 / 3.0};
  const std::string path = PathOf("round.json");
  ASSERT_TRUE(state.WriteToFile(path));

  TrafficState read;
  ASSERT_TRUE(read.ReadFromFile(path));
  EXPECT_EQ(read.ID1, state.ID1);
  EXPECT_EQ(read.ID2, state.ID2);
  EXPECT_EQ(read.Key, state.Key);
  EXPECT_EQ(read.Units, state.Units);
  EXPECT_EQ(read.Period.Window.Start, state.Period.Window.Start);
  EXPECT_EQ(read.Period.Window.End, state.Period.Window.End);
  EXPECT_EQ(read.Period.Mask.ToString(), state.Period.Mask.ToString());
  EXPECT_EQ(read.Base_Year, 2018u);
  EXPECT_EQ(read.Default_Op, 6u);
  EXPECT_EQ(read.Precision, 6u);
  EXPECT_EQ(read.UseSci, false);
  EXPECT_EQ(read.FleetMap, state.FleetMap);
  EXPECT_EQ(read.LinkMap, state.LinkMap);
  EXPECT_EQ(read.PCU_Values, state.PCU_Values);
  // The not-set marker is written "NA" and reads back as 0; the rest to 6 decimals.
  ASSERT_EQ(read.Data.size(), 4u);
  EXPECT_EQ(read.Data[0], 0.5);
  EXPECT_EQ(read.Data[1], 0.0);
  EXPECT_EQ(read.Data[2], -2.25);
  // Written at six decimals, 1/3 reads back as 0.333333 rather than as the original double.
  EXPECT_EQ(read.Data[3], 0.333333);

  // Written again, the text is the same as a manager element would see it.
  std::ostringstream again;
  // Restores the marker so the rewritten text can equal the file byte for byte.
  read.Data[1] = 99999999.99;
  ASSERT_TRUE(read.WriteToJSON(again, 1));
  EXPECT_EQ(again.str(), ReadText(path));
}

TEST_F(TrafficStateFiles, EmptyStateWritesEmptyListsAndDoesNotReadBack) {
  const TrafficState empty("Empty");
  std::ostringstream text;
  // With no fleets or links every count is 0 and every list is written "[]". Reading that text
  // back fails.
  ASSERT_TRUE(empty.WriteToJSON(text, 1));
  EXPECT_NE(text.str().find("\"Fleet_Count\": 0,\n  \"Fleets\": [],"), std::string::npos);
  EXPECT_NE(text.str().find("\"Data\": []\n}"), std::string::npos);
  TrafficState read;
  EXPECT_FALSE(read.ReadFromJSON(text.str()));
}

TEST_F(TrafficStateFiles, JSONReaderRules) {
  std::ostringstream written;
  ASSERT_TRUE(SmallState().WriteToJSON(written, 1));
  const std::string base = written.str();
  // The EXPECT_NE catches a fragment missing from the base. Without it the case would silently
  // test the unchanged text.
  const auto replaced = [&base](const std::string& from, const std::string& to) {
    std::string text = base;
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  const std::string pcuBlock =
      "  \"PCU_Count\": 2,\n  \"PCU_Values\": [\n    \"1.0000,2.5000\"\n  ],\n";

  struct Case {
    const char* name;
    std::string text;
    bool ok;
  };
  // An unknown Default_Op keeps 1, and Precision is capped at 16. A missing PCU_Count or a Data
  // list short by one cell fails the read. Dropping the closing brace is a syntax error, and
  // member names match in any case.
  const Case cases[] = {
      {"default op 9 ignored", replaced("\"Default_Op\": 1", "\"Default_Op\": 9"), true},
      {"precision capped", replaced("\"Precision\": 4", "\"Precision\": 20"), true},
      {"sci flag", replaced("\"UseSci\": false", "\"UseSci\": true"), true},
      {"no PCU count", replaced("  \"PCU_Count\": 2,\n", ""), false},
      {"short data", replaced("\"0.0000,1.0000,2.1250,3.0000\"", "\"0.0000,1.0000,2.1250\""),
       false},
      {"PCU values before fleets",
       replaced(pcuBlock, "").insert(base.find("  \"Fleet_Count\""), pcuBlock), true},
      {"syntax error", base.substr(0, base.size() - 1), false},
      {"member names in any case", replaced("\"Link_Count\"", "\"link_count\""), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TrafficState state;
    EXPECT_EQ(state.ReadFromJSON(c.text), c.ok);
    const std::string name = c.name;
    if (name == "default op 9 ignored") {
      EXPECT_EQ(state.Default_Op, 1u);
    }
    if (name == "precision capped") {
      EXPECT_EQ(state.Precision, 16u);
    }
    if (name == "sci flag") {
      EXPECT_TRUE(state.UseSci);
    }
    if (name == "PCU values before fleets") {
      EXPECT_EQ(state.PCU_Values, (std::vector<double>{1.0, 1.0}));
    }
  }
}

TEST_F(TrafficStateFiles, JSONListsWithARepeatApartAreNotValid) {
  // The repeat is not entered but still takes a number, so the last row or
  // column lies beyond a table whose cell count matches the lists.
  struct Case {
    const char* name;
    const char* fleets;
    const char* links;
    const char* pcu;
    const char* data;
  };
  const Case cases[] = {
      {"links", "Car", "1_2,2_3,1_2,3_4", "1", "1,2,3"},
      {"fleets", "A,B,A,C", "1_2", "1,1,1", "1,2,3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The PCU count is worked out from single-digit lists: "1" gives 1 / 2 + 1 = 1, and "1,1,1"
    // gives 5 / 2 + 1 = 3.
    const std::string text = FormatString(
        "{\"Fleet_Count\": 3, \"Fleets\": [\"%s\"], \"PCU_Count\": %u, \"PCU_Values\": [\"%s\"],"
        " \"Link_Count\": 3, \"Links\": [\"%s\"], \"Data_Count\": 3, \"Data\": [\"%s\"]}",
        c.fleets, static_cast<unsigned>(std::string(c.pcu).size() / 2 + 1), c.pcu, c.links, c.data);
    TrafficState state;
    EXPECT_FALSE(state.ReadFromJSON(text));
    // Even on failure the cell count still equals links times fleets.
    EXPECT_EQ(state.Data.size(), state.GetLinkCount() * std::size_t{state.GetFleetCount()});
    EXPECT_FALSE(state.IsValid());
  }
}

TEST_F(TrafficStateFiles, JSONCountsThatNoTextHoldsAllocateNothing) {
  std::ostringstream written;
  ASSERT_TRUE(SmallState().WriteToJSON(written, 1));
  std::string text = written.str();
  // The 14 characters replaced are exactly "\"PCU_Count\": 2". Four billion values are declared
  // where the text holds two, and the failed read must allocate none of them.
  text.replace(text.find("\"PCU_Count\": 2"), 14, "\"PCU_Count\": 4000000000");
  TrafficState state;
  EXPECT_FALSE(state.ReadFromJSON(text));
  EXPECT_TRUE(state.PCU_Values.empty());
}

TEST_F(TrafficStateFiles, BinaryForm) {
  const TrafficState state = SmallState();
  const std::string path = PathOf("state.bin");
  ASSERT_TRUE(state.WriteToBinaryFile(path));
  const std::string bytes = ReadText(path);
  // The binary form is a four-byte cell count, low byte first, then eight bytes per cell: 4 + 8 *
  // 4 = 36.
  ASSERT_EQ(bytes.size(), 4u + 8u * 4u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x04\x00\x00\x00", 4));

  TrafficState read = SmallState();
  for (double& cell : read.Data) cell = -1.0;
  ASSERT_TRUE(read.ReadFromBinaryFile(path));
  EXPECT_EQ(read.Data, state.Data);

  // A count that does not match the state leaves the cells alone.
  TrafficState wider = SmallState();
  // Three links times two fleets is six cells, which does not match the file's count of four.
  ASSERT_TRUE(wider.SetLinkKeys({"1_2", "2_3", "3_4"}));
  wider.Data.assign(6, 7.0);
  EXPECT_FALSE(wider.ReadFromBinaryFile(path));
  EXPECT_EQ(wider.Data, std::vector<double>(6, 7.0));

  // A file cut short fails and leaves the cells alone.
  const std::string shortPath = WriteText("short.bin", bytes.substr(0, bytes.size() - 8));
  for (double& cell : read.Data) cell = -1.0;
  EXPECT_FALSE(read.ReadFromBinaryFile(shortPath));
  EXPECT_EQ(read.Data, std::vector<double>(4, -1.0));

  // Only a zero count, read into a state without lists: true, nothing changes.
  const std::string zeroPath = WriteText("zero.bin", std::string(4, '\0'));
  TrafficState empty;
  EXPECT_TRUE(empty.ReadFromBinaryFile(zeroPath));
  EXPECT_TRUE(empty.Data.empty());
  EXPECT_FALSE(empty.ReadFromBinaryFile(PathOf("missing.bin")));
  EXPECT_FALSE(state.WriteToBinaryFile(PathOf("no/such/folder/x.bin")));
  EXPECT_FALSE(state.WriteToFile(PathOf("no/such/folder/x.json")));
}

TEST_F(TrafficStateFiles, CSVFixtureReads) {
  TrafficState state;
  // Precision and Default_Op are preset to show the CSV read leaves them alone.
  state.Precision = 2;
  state.Default_Op = 3;
  ASSERT_TRUE(state.ReadFromCSV(DataPath("flows.csv")));
  EXPECT_TRUE(state.Records.empty());
  EXPECT_EQ(state.Key, "Flows");
  EXPECT_EQ(state.ID1, 7u);
  EXPECT_EQ(state.ID2, 8u);
  EXPECT_EQ(state.Units, "veh");
  EXPECT_EQ(state.Period.Window.GetStartString(), "2018-03-01 07:00:00");
  EXPECT_EQ(state.Base_Year, 2018u);
  EXPECT_TRUE(state.Period.Mask.TestBit(7));
  EXPECT_FALSE(state.Period.Mask.TestBit(8));
  EXPECT_EQ(state.Precision, 2u);  // not part of the form
  EXPECT_EQ(state.Default_Op, 3u);
  EXPECT_EQ(state.GetFleetNames(), (std::vector<std::string>{"Car", "LGV"}));
  EXPECT_EQ(state.PCU_Values, (std::vector<double>{1.0, 1.5}));
  // Rows follow the file: 5_6 before 1_2.
  EXPECT_EQ(state.GetLinkIndex(5, 6), 0u);
  EXPECT_EQ(state.GetLinkIndex(1, 2), 1u);
  // The third cell, 0.0, is one that no line of the fixture names.
  EXPECT_EQ(state.Data, (std::vector<double>{10.5, 2.0, 0.0, 4.25}));
  std::vector<std::string> lines;
  state.GetLinkLines(lines);
  EXPECT_EQ(lines, std::vector<std::string>{"5_6,1_2"});
}

TEST_F(TrafficStateFiles, CSVFailures) {
  const std::string head = "A,B,Fleet,Value\nFleet,Car,-,-\nFleet,LGV,-,-\n";
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> messages;  // after the file opened
  };
  // A link repeated after another link, or a fleet declared twice apart, shows up only as an
  // allocation failure. The same goes for a negative node ID, while a node ID beyond 32 bits fails
  // on its own line. "Units,veh,,", with empty trailing fields, counts as two fields.
  const Case cases[] = {
      {"link repeated after another",
       head + "1,2,Car,1\n2,3,Car,1\n1,2,LGV,1\n",
       {"Failed to allocate memory for data block!"}},
      {"fleet declared twice apart",
       "A,B,F,V\nFleet,Car,-,-\nFleet,LGV,-,-\nFleet,Car,-,-\n1,2,Car,1\n",
       {"Failed to allocate memory for data block!"}},
      {"undeclared fleet", head + "1,2,Car,1\n1,2,HGV,1\n", {"Line 5, Failed to set data value!"}},
      {"node ID beyond 32 bits",
       head + "1,2,Car,1\n3000000000,2,Car,1\n",
       {"Line 5, Failed to set data value!"}},
      {"negative node ID", head + "1,-2,Car,1\n", {"Failed to allocate memory for data block!"}},
      {"three fields",
       head + "1,2,Car\n",
       {"Line 4 contained 3 fields, but 4 fields were expected!"}},
      {"empty trailing fields",
       head + "Units,veh,,\n",
       {"Line 4 contained 2 fields, but 4 fields were expected!"}},
      {"header of three",
       "A,B,Value\n",
       {"Header line contained 3 fields, but 4 fields were expected!"}},
      {"no fleets",
       "A,B,F,V\n1,2,Car,1\n",
       {"No fleet data found!", "Failed to allocate memory for data block!"}},
      {"no links",
       "A,B,F,V\nFleet,Car,-,-\n",
       {"No link data found!", "Failed to allocate memory for data block!"}},
      {"bad start",
       head + "Start,2018-02-30 00:00:00,-,-\n1,2,Car,1\n",
       {"Line 4, Failed to set start date '2018-02-30 00:00:00'!"}},
      {"bad PCU fleet",
       head + "PCU_Value,Bus,2,-\n1,2,Car,1\n",
       {"Line 4, Failed to set PCU value!"}},
      {"unknown keyword",
       head + "1,2,Car,1\nColour,red,-,-\n",
       {"Line 5 contained an unknown keyword 'Colour'!"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TrafficState state;
    EXPECT_FALSE(state.ReadFromCSV(WriteText("bad.csv", c.text)));
    EXPECT_FALSE(state.IsValid());
    EXPECT_EQ(state.GetLinkCount(), 0u);
    // Each failure leaves its messages, then one clearing record at info level, and a state with
    // no links.
    ASSERT_EQ(state.Records.size(), c.messages.size() + 1);
    for (std::size_t i = 0; i < c.messages.size(); ++i) {
      EXPECT_EQ(state.Records[i].Message, c.messages[i]);
      EXPECT_EQ(state.Records[i].ClassName, "TrafficState");
      EXPECT_EQ(state.Records[i].MethodName, "ReadFromCSV");
    }
    EXPECT_EQ(state.Records.back().Message, "Clearing TrafficState contents after failed load!");
    EXPECT_EQ(state.Records.back().Level, LevelInfo);
  }

  // A file that does not open gives its single message, with no clearing record.
  TrafficState state;
  const std::string missing = PathOf("missing.csv");
  EXPECT_FALSE(state.ReadFromCSV(missing));
  ASSERT_EQ(state.Records.size(), 1u);
  EXPECT_EQ(state.Records[0].Message,
            "Failed to open '" + missing + "' file - No such file or directory!");
}

TEST_F(TrafficStateFiles, CSVAcceptsCRLFAndKeywordsInAnyCase) {
  // Fleet names on data lines match in any case, so "car" and "Car" name the same cell.
  const std::string text =
      "A,B,Fleet,Value\r\nFLEET,Car,-,-\r\nUNITS,pcu,-,-\r\n3,4,car,1.5\r\n3,4,Car,2.5\r\n";
  TrafficState state;
  ASSERT_TRUE(state.ReadFromCSV(WriteText("crlf.csv", text)));
  EXPECT_EQ(state.Units, "pcu");
  EXPECT_EQ(state.Data, std::vector<double>{2.5});  // the later line overwrites
}

TEST_F(TrafficStateFiles, CSVDeclarationsAndUnnamedCells) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> fleets;
    std::vector<std::string> links;  // in row order
    std::vector<double> cells;
  };
  // A fleet repeated on the very next line counts once. Cells no line names stay 0, and every
  // fleet gets a PCU of 1.0.
  const Case cases[] = {
      {"a fleet declared on two lines in a row counts once",
       "A,B,F,V\nFleet,LGV,-,-\nFleet,LGV,-,-\nFleet,Car,-,-\n1,2,LGV,4\n",
       {"Car", "LGV"},
       {"1_2"},
       {0.0, 4.0}},
      {"cells no line names stay 0",
       "A,B,F,V\nFleet,Car,-,-\nFleet,LGV,-,-\n1,2,Car,1\n1,2,LGV,2\n2,3,Car,3\n",
       {"Car", "LGV"},
       {"1_2", "2_3"},
       {1.0, 2.0, 3.0, 0.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TrafficState state;
    ASSERT_TRUE(state.ReadFromCSV(WriteText("good.csv", c.text)));
    EXPECT_TRUE(state.Records.empty());
    EXPECT_EQ(state.GetFleetNames(), c.fleets);
    std::vector<std::string> lines;
    state.GetLinkLines(lines);
    std::string joined;
    for (const auto& link : c.links) joined += (joined.empty() ? "" : ",") + link;
    EXPECT_EQ(lines, std::vector<std::string>{joined});
    EXPECT_EQ(state.Data, c.cells);
    EXPECT_EQ(state.PCU_Values, std::vector<double>(c.fleets.size(), 1.0));
    // Without a "Start" line the year is that of the default period's start.
    EXPECT_EQ(state.Base_Year, 2000u);
  }
}

// Every reader and writer refuses a folder path. A failed ReadFromFile leaves the cells already
// held unchanged.
TEST_F(TrafficStateFiles, AFolderIsNoStateFile) {
  const std::string folder = PathOf("folder");
  fs::create_directories(folder);
  TrafficState state = SmallState();
  const std::vector<double> cells = state.Data;
  EXPECT_FALSE(state.ReadFromFile(folder));
  EXPECT_FALSE(state.ReadFromBinaryFile(folder));
  EXPECT_FALSE(state.ReadFromCSV(folder));
  EXPECT_FALSE(state.WriteToFile(folder));
  EXPECT_FALSE(state.WriteToBinaryFile(folder));
  TrafficState untouched = SmallState();
  EXPECT_FALSE(untouched.ReadFromFile(folder));
  EXPECT_EQ(untouched.Data, cells);
}

TEST(TrafficStateNumberText, CellListsReadAsTheTablesReadThem) {
  // Every shape of number the writers produce, and some they do not, each
  // as the first, a middle and the last piece of a list.
  std::vector<std::string> pieces = {"0",
                                     "-0.0000",
                                     "12",
                                     "1234.5678",
                                     "0.1",
                                     "99999999.9900",
                                     "NA",
                                     "1e3",
                                     "+5",
                                     "-.5",
                                     ".",
                                     "7.",
                                     "1.5x",
                                     "12345678.123456",
                                     "123456789012345678",
                                     "-3.25",
                                     "0.000000000000001",
                                     " 4.5",
                                     "nan",
                                     "0x1A"};
  // Fixed-seed linear congruential steps, so the same 3000 numbers are appended on every run.
  std::uint64_t seed = 12345;
  for (int i = 0; i < 3000; ++i) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    // The top 53 bits divided by 2 to the 53rd give a value in [0, 1), which is scaled to [-1e6,
    // 1e6).
    const double value = static_cast<double>(seed >> 11) / 9007199254740992.0 * 2.0e6 - 1.0e6;
    const int precision = static_cast<int>((seed >> 3) % 10);
    // A precision of 0 to 9 decimals for each generated number.
    pieces.push_back(FormatString("%.*f", precision, value));
  }
  std::string text;
  for (std::size_t i = 0; i < pieces.size(); ++i) text += (i == 0 ? "" : ",") + pieces[i];
  TrafficState state;
  // The count passed in is the number of pieces, so the text must fill the table exactly.
  ASSERT_TRUE(state.SetDataFromText(text, static_cast<std::uint32_t>(pieces.size())));
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const double expected = rtc_test::ExpectedNumber(pieces[i]);
    // Compared bit for bit, so -0 against 0 and the sign of a NaN count as differences.
    EXPECT_EQ(std::memcmp(&state.Data[i], &expected, sizeof(double)), 0) << pieces[i];
  }
}

namespace {

// The same double, or both not-a-number; -0.0 and 0.0 differ.
bool SameDouble(double a, double b) {
  // Any two NaNs count as equal, unlike in the bitwise comparison of the previous test.
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return a == b && std::signbit(a) == std::signbit(b);
}

// `text` (a written state) with the strings of its "Data" array replaced.
std::string WithDataStrings(const std::string& text, const std::vector<std::string>& strings) {
  const std::string open = "\"Data\": [";
  // The first "\"Data\": [" opens the cells. Data is the last member, so the last ']' closes them,
  // and everything from it on is kept.
  const std::size_t first = text.find(open) + open.size();
  const std::size_t close = text.rfind(']');
  std::string out = text.substr(0, first);
  for (std::size_t i = 0; i < strings.size(); ++i)
    out += (i == 0 ? "\n    \"" : ",\n    \"") + strings[i] + "\"";
  out += "\n  " + text.substr(close);
  return out;
}

}  // namespace

TEST_F(TrafficStateFiles, CellsReadAsTheTablesReadThemWhereverTheStringsAreCut) {
  // Shapes at the edges of the fast conversions, then numbers of every size
  // and precision, fixed and scientific.
  std::vector<std::string> pieces = {"0",
                                     "-0",
                                     "-0.0000",
                                     "0.5",
                                     ".5",
                                     "-.5",
                                     "7.",
                                     "12345678",
                                     "123456789",
                                     "12345678.",
                                     "12345678.87654321",
                                     "1234567.87654321",
                                     "99999999.99999999",
                                     "9007199254740993",
                                     "90071992.54740992",
                                     "90071992.54740993",
                                     "00000000000000000001.5",
                                     "1e3",
                                     "-1.5E-3",
                                     "NA",
                                     "+5",
                                     " 4.5",
                                     "nan",
                                     "-inf",
                                     "0x1A",
                                     "1.5x",
                                     "1..2",
                                     "--1",
                                     "-",
                                     ".",
                                     "4.9e-324",
                                     "2.2250738585072011e-308",
                                     "1e400",
                                     "-99999999.9900",
                                     "0.000000000000001",
                                     "3.14159265358979"};
  std::uint64_t seed = 987654321;
  const auto next = [&seed]() {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return seed >> 11;
  };
  for (int i = 0; i < 4000; ++i) {
    const double unit = static_cast<double>(next()) / 9007199254740992.0;
    // Magnitudes run from 10 to the -10th up to 10 to the 13th, with either sign. Precision is 0
    // to 17, and one number in four is written in scientific form.
    const double value = unit * std::pow(10.0, static_cast<int>(next() % 24) - 10) *
                         ((next() & 1) != 0 ? -1.0 : 1.0);
    const int precision = static_cast<int>(next() % 18);
    pieces.push_back(FormatString((next() % 4) == 0 ? "%.*e" : "%.*f", precision, value));
  }
  std::string joined;
  for (std::size_t i = 0; i < pieces.size(); ++i) joined += (i == 0 ? "" : ",") + pieces[i];
  // The extra comma after the first NA adds an empty piece. The cell count still equals the number
  // of pieces, and so the number of links.
  joined.insert(joined.find(",NA,") + 1, ",");  // an empty piece counts for nothing

  // A state of one fleet with a link per cell.
  TrafficState state("Cells");
  ASSERT_TRUE(state.SetFleetList({"Car"}));
  std::vector<std::string> links;
  for (std::size_t i = 0; i < pieces.size(); ++i) links.push_back("1_" + std::to_string(i + 2));
  ASSERT_TRUE(state.SetLinkKeys(links));
  state.PCU_Values = {1.0};
  std::ostringstream written;
  ASSERT_TRUE(state.WriteToJSON(written, 1));

  // Strings cut as the writer cuts them (nine pieces each), at random places
  // (inside numbers too), and one string holding everything.
  std::vector<std::vector<std::string>> layouts(3);
  std::size_t piece = 0;
  std::string line;
  // Layout 0 cuts after every ninth comma. The empty piece's comma is counted too, so the cuts
  // after it fall one piece earlier.
  for (const char c : joined) {
    line += c;
    if (c == ',' && ++piece % 9 == 0) {
      layouts[0].push_back(line);
      line.clear();
    }
  }
  layouts[0].push_back(line);
  // Layout 1 cuts the text into runs of 1 to 40 characters, splitting numbers between strings.
  for (std::size_t at = 0; at < joined.size();) {
    const std::size_t length = 1 + next() % 40;
    layouts[1].push_back(joined.substr(at, length));
    at += length;
  }
  layouts[2].push_back(joined);

  for (std::size_t layout = 0; layout < layouts.size(); ++layout) {
    SCOPED_TRACE("layout " + std::to_string(layout));
    const std::string text = WithDataStrings(written.str(), layouts[layout]);
    TrafficState fromFile;
    ASSERT_TRUE(fromFile.ReadFromFile(WriteText("cells.json", text)));
    TrafficState fromText;
    ASSERT_TRUE(fromText.ReadFromJSON(text));
    ASSERT_EQ(fromFile.Data.size(), pieces.size());
    ASSERT_EQ(fromText.Data.size(), pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const double expected = rtc_test::ExpectedNumber(pieces[i]);
      EXPECT_TRUE(SameDouble(fromFile.Data[i], expected)) << pieces[i] << " " << fromFile.Data[i];
      EXPECT_TRUE(SameDouble(fromText.Data[i], expected)) << pieces[i] << " " << fromText.Data[i];
    }
  }

  // Cut inside the cells, the file does not read.
  const std::string text = WithDataStrings(written.str(), layouts[0]);
  TrafficState cut;
  // Half the text ends inside the Data strings, so the read must fail.
  EXPECT_FALSE(cut.ReadFromFile(WriteText("cut.json", text.substr(0, text.size() / 2))));
}

TEST(TrafficStateNumberText, LinkKeysOfLongDigitRuns) {
  constexpr std::uint64_t largest = ~std::uint64_t{0};
  struct Case {
    const char* text;
    std::uint64_t a;
    std::uint64_t b;
  };
  // Digit runs too long for 64 bits saturate at the largest value. Any text that is not a key,
  // including one with a trailing blank, gives the largest value in both halves. "_" gives 0 and
  // 0, and leading zeros are ignored.
  const Case cases[] = {
      {"1000_2000", 1000, 2000},
      {"_", 0, 0},
      {"1_", 1, 0},
      {"0000000000000000000000012_3", 12, 3},     // 25 digits, small value
      {"18446744073709551615_1", largest, 1},     // 20 digits, the largest value
      {"18446744073709551616_1", largest, 1},     // one more: the largest value
      {"1_99999999999999999999999", 1, largest},  // far too long
      {"1234567890123456789_9876543210987654321", 1234567890123456789ULL, 9876543210987654321ULL},
      {"99999999999999999999x_1", largest, largest},  // a long run, then no key
      {"1_2 ", largest, largest},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto key = ParseKeyPair(c.text);
    EXPECT_EQ(key.first, c.a);
    EXPECT_EQ(key.second, c.b);
  }
}

namespace {

using LinkRows = std::vector<std::pair<TrafficState::LinkKeyType, std::uint32_t>>;

// Copies the map's pairs in its iteration order. The cases list them in key order with their row
// numbers.
LinkRows RowsOf(const TrafficState& state) {
  return LinkRows(state.LinkMap.begin(), state.LinkMap.end());
}

}  // namespace

TEST_F(TrafficStateFiles, JSONLinkKeysKeepTheirOrderAndRepeatRules) {
  // One fleet; the "Links" strings are given as JSON array elements.
  struct Case {
    const char* name;
    const char* links;
    const char* data;
    bool ok;
    LinkRows rows;
    std::vector<double> cells;
  };
  // The declared counts of 3 need not match: cases with one or two links still read. Adjacent
  // repeats and empty pieces merge, and a key cut between two strings is joined. A text that is
  // not a key ends the list but not the read. With only empty pieces there is no link, and the
  // read fails.
  const Case cases[] = {
      {"ascending",
       R"("1_2,1_3,", "2_1")",
       "1,2,3",
       true,
       {{{1, 2}, 0}, {{1, 3}, 1}, {{2, 1}, 2}},
       {1, 2, 3}},
      {"out of order",
       R"("5_6,1_2,3_4")",
       "1,2,3",
       true,
       {{{1, 2}, 1}, {{3, 4}, 2}, {{5, 6}, 0}},
       {1, 2, 3}},
      {"adjacent repeats and empty pieces merge",
       R"("1_2,1_2,", ",2_3,2_3")",
       "1,2",
       true,
       {{{1, 2}, 0}, {{2, 3}, 1}},
       {1, 2}},
      {"a key cut between two strings",
       R"("1_", "2,2_3")",
       "1,2",
       true,
       {{{1, 2}, 0}, {{2, 3}, 1}},
       {1, 2}},
      // A repeat apart takes a number but no row: the rows stay inside the
      // table when it comes last, not when a link follows it.
      {"repeat apart at the end",
       R"("1_2,2_3,1_2")",
       "1,2",
       true,
       {{{1, 2}, 0}, {{2, 3}, 1}},
       {1, 2}},
      {"repeat apart in the middle",
       R"("1_2,2_3,1_2,3_4")",
       "1,2,3",
       false,
       {{{1, 2}, 0}, {{2, 3}, 1}, {{3, 4}, 3}},
       {1, 2, 3}},
      {"the same key in another text", R"("01_2,1_2")", "1", true, {{{1, 2}, 0}}, {1}},
      {"a text that is no key stops the list", R"("1_2,x_3,2_4")", "1", true, {{{1, 2}, 0}}, {1}},
      {"all pieces empty: no link", R"(",")", "", false, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = FormatString(
        "{\"Fleet_Count\": 1, \"Fleets\": [\"Car\"], \"PCU_Count\": 1, \"PCU_Values\": [\"1\"],"
        " \"Link_Count\": 3, \"Links\": [%s], \"Data_Count\": 3, \"Data\": [\"%s\"]}",
        c.links, c.data);
    TrafficState fromText;
    EXPECT_EQ(fromText.ReadFromJSON(text), c.ok);
    TrafficState fromFile;
    EXPECT_EQ(fromFile.ReadFromFile(WriteText("links.json", text)), c.ok);
    for (const TrafficState* state : {&fromText, &fromFile}) {
      EXPECT_EQ(RowsOf(*state), c.rows);
      EXPECT_EQ(state->Data, c.cells);
      EXPECT_EQ(state->IsValid(), c.ok);
    }
  }
}

// The cells are only those the "Data" array brings: a list set after them drops them, and a
// state whose data does not fill its lists (none at all included) is refused.
TEST_F(TrafficStateFiles, JSONCellsComeOnlyFromTheirData) {
  // Two fleets and two links make four cells, which only "Data" may fill.
  const std::string head =
      "{\"Fleet_Count\": 2, \"Fleets\": [\"Car,HGV\"], \"PCU_Count\": 2, \"PCU_Values\": [\"1,2\"]";
  const std::string links = ", \"Link_Count\": 2, \"Links\": [\"1_2,2_3\"]";
  const std::string data = ", \"Data_Count\": 4, \"Data\": [\"1,2,3,4\"]";
  struct Case {
    const char* name;
    std::string text;
    bool ok;
    std::size_t links;
    std::vector<double> cells;
  };
  // A list set after the data clears the cells. A read cut off or refused keeps the cells read so
  // far, such as 1 and 2 when cut inside the data. Failing second links keep only 3_4, which comes
  // before the piece that is not a key.
  const Case cases[] = {
      {"links then data", head + links + data + "}", true, 2, {1, 2, 3, 4}},
      {"data then links", head + data + links + "}", false, 2, {}},
      {"no data", head + links + "}", false, 2, {}},
      {"empty data", head + links + ", \"Data_Count\": 0, \"Data\": []}", false, 2, {}},
      {"short data",
       head + links + ", \"Data_Count\": 3, \"Data\": [\"1,2,3\"]}",
       false,
       2,
       {1, 2, 3}},
      {"cut after the links", head + links + ", \"Data_Count\": 4, \"Da", false, 2, {}},
      {"cut inside the data", head + links + ", \"Data\": [\"1,2,\", \"3", false, 2, {1, 2}},
      {"links set twice, the second failing",
       head + data + links + ", \"Links\": [\"3_4,x_5\"]}",
       false,
       1,
       {}},
      {"links of empty pieces only", head + data + ", \"Links\": [\",,\"]}", false, 0, {}},
      {"fleets again after the data",
       head + links + data + ", \"Fleets\": [\"Car\"]}",
       false,
       2,
       {}},
      {"failing fleets after the links", head + links + ", \"Fleets\": [\"A,B,A\"]}", false, 2, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TrafficState fromText;
    // The preset cell shows the read never keeps cells the state held before.
    fromText.Data = {9.0};
    EXPECT_EQ(fromText.ReadFromJSON(c.text), c.ok);
    TrafficState fromFile;
    fromFile.Data = {9.0};
    EXPECT_EQ(fromFile.ReadFromFile(WriteText("cells.json", c.text)), c.ok);
    for (const TrafficState* state : {&fromText, &fromFile}) {
      EXPECT_EQ(state->GetLinkCount(), c.links);
      EXPECT_EQ(state->Data, c.cells);
    }
  }
}
