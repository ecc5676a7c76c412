/*
 * Exercises PartialTrafficState and PartialTrafficStateManager. A state is a list of values keyed
 * by pairs of node IDs, with a LinkIndex kept in step with LinkValues. The manager holds several
 * states and finds them by "ID1_ID2" text or by a pair of IDs. The tests cover ParseLinkKey,
 * adding and rekeying link values, shifting the period and clamping the base year, the exact JSON
 * text and its read back, CSV fixtures and failures with their messages, copying, and a manager
 * file written and read again.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "StaticNetworkTestSupport.h"
#include "network/PartialTrafficState.h"
#include "network/PartialTrafficStateManager.h"

namespace {

// ParseLinkKey gives this value in both halves when the text is not a key.
constexpr std::uint64_t NoKey = std::numeric_limits<std::uint64_t>::max();

class PartialTrafficStates : public static_network_test::ScratchFolderTest {
 protected:
  std::string WriteText(const std::string& name, const std::string& text) const {
    const std::string path = PathOf(name);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // path is returned. Binary mode writes the text without newline changes.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

}  // namespace

TEST(ParseLinkKeyTest, Forms) {
  struct Case {
    const char* text;
    std::uint64_t a;
    std::uint64_t b;
  };
  // A key is two unsigned decimal numbers joined by one underscore, and an empty first part reads
  // as 0. A sign, a space, a letter, or a missing or extra underscore gives NoKey.
  const Case cases[] = {
      {"12_34", 12, 34},
      {"_5", 0, 5},
      {"18446744073709551614_1", 18446744073709551614ULL, 1},
      {"", NoKey, NoKey},
      {"1_2_3", NoKey, NoKey},
      {"12a_3", NoKey, NoKey},
      {"+1_2", NoKey, NoKey},
      {"12", NoKey, NoKey},
      {" 1_2", NoKey, NoKey},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto key = ParseLinkKey(c.text);
    EXPECT_EQ(key.first, c.a);
    EXPECT_EQ(key.second, c.b);
  }
}

TEST_F(PartialTrafficStates, LinkValuesAndKeys) {
  PartialTrafficState state("Car");
  // A state holding no link values is not valid.
  EXPECT_FALSE(state.IsValid());
  EXPECT_TRUE(state.AddLinkValue(1, 2, 10.0));
  EXPECT_TRUE(state.AddLinkValue(2, 3, 20.0));
  // A key already present is refused, and the first value, 10, stays.
  EXPECT_FALSE(state.AddLinkValue(1, 2, 99.0));
  ASSERT_EQ(state.LinkValues.size(), 2u);
  EXPECT_EQ(state.LinkValues[0].Value, 10.0);

  EXPECT_FALSE(state.ChangeLinkKey(7, 8, 9, 9));  // absent
  // Moving onto a key that another entry holds is refused, leaving the entry as it was.
  EXPECT_FALSE(state.ChangeLinkKey(1, 2, 2, 3));  // another entry's key
  EXPECT_EQ(state.LinkValues[0].ANode, 1u);
  // A successful rekey changes the entry in place and updates LinkIndex. The old key then finds
  // nothing and can be added again.
  EXPECT_TRUE(state.ChangeLinkKey(1, 2, 5, 6));
  EXPECT_EQ(state.LinkValues[0].ANode, 5u);  // keeps its place
  EXPECT_EQ(state.LinkValues[0].BNode, 6u);
  EXPECT_EQ(state.LinkValues[0].Value, 10.0);
  EXPECT_EQ(state.FindLinkValue(1, 2), nullptr);
  ASSERT_NE(state.FindLinkValue(5, 6), nullptr);
  EXPECT_EQ(state.LinkIndex.size(), state.LinkValues.size());
  EXPECT_TRUE(state.AddLinkValue(1, 2, 1.0));  // the old key is free again
}

TEST_F(PartialTrafficStates, ShiftPeriod) {
  PartialTrafficState state("Car", "2018-03-01 07:00:00", "2018-03-01 09:59:59");
  const std::string mask = state.Period.Mask.ToString();
  // Both ends move by 3600 seconds, and the mask is left as it was.
  EXPECT_TRUE(state.ShiftPeriod(3600));
  EXPECT_EQ(state.Period.Window.GetStartString(), "2018-03-01 08:00:00");
  EXPECT_EQ(state.Period.Window.GetEndString(), "2018-03-01 10:59:59");
  EXPECT_EQ(state.Period.Mask.ToString(), mask);
  EXPECT_TRUE(state.ShiftPeriod(-3600));

  // Past the upper limit, before 0, or far out of the 32-bit range: refused.
  PartialTrafficState whole("Car");
  // The default window already ends at its upper limit, so even 2 seconds is refused. A refused
  // shift leaves the window unchanged.
  EXPECT_FALSE(whole.ShiftPeriod(2));
  EXPECT_FALSE(whole.ShiftPeriod(std::numeric_limits<std::int32_t>::max()));
  EXPECT_EQ(whole.Period.Window.GetEndString(), "2050-12-31 23:59:58");
  // A shift of -600000000 would put the start before 0.
  EXPECT_FALSE(state.ShiftPeriod(-600000000));
  EXPECT_FALSE(state.ShiftPeriod(std::numeric_limits<std::int32_t>::min()));
  EXPECT_EQ(state.Period.Window.GetStartString(), "2018-03-01 07:00:00");
  // An unset bound is not moved into the range.
  state.Period.Window.Start = -1;
  EXPECT_FALSE(state.ShiftPeriod(3600));
  EXPECT_EQ(state.Period.Window.Start, -1);
}

TEST_F(PartialTrafficStates, BaseYearAndConstruction) {
  PartialTrafficState state("Car", "2010-01-01 00:00:00", "2012-12-31 23:59:59", 2.5);
  // Base_Year comes from the start's year, and Units defaults to "veh".
  EXPECT_EQ(state.Base_Year, 2010u);
  EXPECT_EQ(state.Units, "veh");
  EXPECT_EQ(state.PCU_Value, 2.5);
  // A base year past the window's last year is brought back to 2012.
  state.SetBaseYear(2030);
  EXPECT_EQ(state.Base_Year, 2012u);
  // With undefined start and end, the base year given here, 2018, stays as set.
  const PartialTrafficState full(5, 7, "LGV", "UNDEFINED!", "UNDEFINED!", 2018, 1.0, 1, 0, 4,
                                 false);
  EXPECT_EQ(full.ID1, 5u);
  EXPECT_EQ(full.ID2, 7u);
  EXPECT_EQ(full.Base_Year, 2018u);
  EXPECT_EQ(full.Default_Op, 1u);
}

TEST_F(PartialTrafficStates, JSONFormAndRoundTrip) {
  PartialTrafficState state("Car", "2018-03-01 07:00:00", "2018-03-01 09:59:59", 1.0);
  state.ID1 = 5;
  state.ID2 = 7;
  state.Flow_Mode = 2;
  ASSERT_TRUE(state.AddLinkValue(1, 2, 0.5));
  // This value is written as NA and reads back as 0.
  ASSERT_TRUE(state.AddLinkValue(2, 3, 99999999.99));
  std::ostringstream out;
  ASSERT_TRUE(state.WriteToJSON(out, 1));
  std::string expected =
      "{\n"
      "  \"Type\": \"PartialTrafficState\",\n"
      "  \"ID1\": 5,\n"
      "  \"ID2\": 7,\n"
      "  \"Key\": \"Car\",\n"
      "  \"Start\": \"2018-03-01 07:00:00\",\n"
      "  \"End\": \"2018-03-01 09:59:59\",\n"
      "  \"Units\": \"veh\",\n"
      "  \"Mask\": \"MASK\",\n"
      "  \"Base_Year\": 2018,\n"
      "  \"Default_Op\": 1,\n"
      "  \"Flow_Mode\": 2,\n"
      "  \"PCU_Value\": 1.0,\n"
      "  \"Precision\": 4,\n"
      "  \"UseSci\": false,\n"
      "  \"Data_Count\": 2,\n"
      "  \"Data_Values\": [\n"
      "    \"1,2,0.5000\",\n"
      "    \"2,3,NA\"\n"
      "  ]\n"
      "}";
  // The mask text is taken from the state itself, so only the other members are fixed here.
  expected.replace(expected.find("MASK"), 4, state.Period.Mask.ToString());
  EXPECT_EQ(out.str(), expected);
  // Index 2 is past the two entries, so the line formatter returns "UNDEFINED!".
  EXPECT_EQ(state.FormatLinkLine(2), "UNDEFINED!");

  PartialTrafficState read;
  ASSERT_TRUE(read.ReadFromJSON(out.str()));
  EXPECT_EQ(read.Key, "Car");
  EXPECT_EQ(read.ID1, 5u);
  EXPECT_EQ(read.ID2, 7u);
  EXPECT_EQ(read.Flow_Mode, 2u);
  EXPECT_EQ(read.Base_Year, 2018u);
  EXPECT_EQ(read.Period.Window.GetEndString(), "2018-03-01 09:59:59");
  ASSERT_EQ(read.LinkValues.size(), 2u);
  EXPECT_EQ(read.LinkValues[0].Value, 0.5);
  EXPECT_EQ(read.LinkValues[1].Value, 0.0);  // "NA" reads as 0

  PartialTrafficState empty("Car");
  std::ostringstream emptyOut;
  ASSERT_TRUE(empty.WriteToJSON(emptyOut, 1));
  // With no link values the array is written empty on one line.
  EXPECT_NE(emptyOut.str().find("\"Data_Values\": []\n}"), std::string::npos);
}

TEST_F(PartialTrafficStates, JSONReaderRules) {
  // Data_Values holds a two-field line, a line with a trailing comma, and one good line; only
  // "4,5,6" becomes a link.
  const std::string text =
      "{\"Key\": \"Car\", \"PCU_Value\": 15.5, \"Precision\": 20, \"Default_Op\": 9,"
      " \"Flow_Mode\": 7, \"UseSci\": true,"
      " \"Data_Values\": [\"1,2\", \"1,2,3,\", \"4,5,6\"]}";
  PartialTrafficState state;
  ASSERT_TRUE(state.ReadFromJSON(text));
  // PCU 15.5 ends as 10, Precision 20 as 16 and Default_Op 9 as 1, while Flow_Mode 7 is kept.
  EXPECT_EQ(state.PCU_Value, 10.0);
  EXPECT_EQ(state.Precision, 16u);
  EXPECT_EQ(state.Default_Op, 1u);
  EXPECT_EQ(state.Flow_Mode, 7u);
  EXPECT_TRUE(state.UseSci);
  ASSERT_EQ(state.LinkValues.size(), 1u);
  EXPECT_EQ(state.LinkValues[0].ANode, 4u);

  PartialTrafficState none;
  // The read fails when no line gives a link or the object is not closed.
  EXPECT_FALSE(none.ReadFromJSON("{\"Key\": \"Car\", \"Data_Values\": [\"1,2\"]}"));
  EXPECT_FALSE(none.ReadFromJSON("{\"Key\": \"Car\""));

  // A node beyond 64 bits, or a negative one, names no node: the read fails rather than take
  // the largest node or node 0 for it.
  for (const char* value : {"18446744073709551616,2,1", "1,99999999999999999999999,1", "-4,5,6"}) {
    SCOPED_TRACE(value);
    PartialTrafficState refused;
    // One bad node fails the whole read, even though the first line is good.
    EXPECT_FALSE(refused.ReadFromJSON(
        std::string("{\"Key\": \"Car\", \"Data_Values\": [\"4,5,6\", \"") + value + "\"]}"));
  }
  PartialTrafficState largest;
  // The largest 64-bit value is still accepted as a node.
  ASSERT_TRUE(
      largest.ReadFromJSON("{\"Key\": \"Car\", \"Data_Values\": [\"18446744073709551615,2,1\"]}"));
  EXPECT_EQ(largest.LinkValues.at(0).ANode, 18446744073709551615ULL);
}

TEST_F(PartialTrafficStates, CSVFixture) {
  PartialTrafficState state;
  ASSERT_TRUE(state.ReadFromCSV(std::string(RTC_TEST_DATA) + "/network/state/partial.csv"));
  EXPECT_TRUE(state.Records.empty());
  EXPECT_EQ(state.Key, "Car");
  EXPECT_EQ(state.ID1, 5u);
  EXPECT_EQ(state.ID2, 7u);
  EXPECT_EQ(state.PCU_Value, 10.0);
  EXPECT_EQ(state.Units, "pcu");
  EXPECT_EQ(state.Base_Year, 2018u);
  // The fixture's mask sets bit 9 but not bit 10.
  EXPECT_TRUE(state.Period.Mask.TestBit(9));
  EXPECT_FALSE(state.Period.Mask.TestBit(10));
  ASSERT_EQ(state.LinkValues.size(), 3u);
  // Links keep the order of their lines in the file.
  EXPECT_EQ(state.LinkValues[0].ANode, 10u);
  EXPECT_EQ(state.LinkValues[1].Value, 0.0);
  EXPECT_EQ(state.LinkValues[2].Value, 3.0);
}

TEST_F(PartialTrafficStates, CSVFailures) {
  struct Case {
    const char* name;
    const char* text;
    const char* message;
  };
  // Unlike the JSON reader, the CSV reader refuses a node ID past 32 bits. A repeated link is
  // reported as a failed set on its own line number.
  const Case cases[] = {
      {"repeated link", "A,B,V\n1,2,3\n2,3,4\n1,2,5\n", "Line 4, Failed to set value!"},
      {"field count", "A,B,V\n1,2,3,4\n", "Line 2, Read 4 fields, but 3 were expected!"},
      {"node ID beyond 32 bits", "A,B,V\n1,2,3\n0,3000000000,5\n", "Line 3, Failed to set value!"},
      {"header", "A,B\n1,2,3\n", "Header line contained 2 fields, but 3 fields were expected!"},
      {"end date", "A,B,V\nEnd,2051-01-01 00:00:00,x\n",
       "Line 2, Failed to set end date '2051-01-01 00:00:00'!"},
      {"keyword", "A,B,V\nSpeed,5,x\n", "Line 2 contained an unknown keyword 'Speed'!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PartialTrafficState state;
    EXPECT_FALSE(state.ReadFromCSV(WriteText("bad.csv", c.text)));
    // A failed read leaves no link values or index entries and exactly two records: the error,
    // then the clearing note.
    EXPECT_TRUE(state.LinkValues.empty());
    EXPECT_TRUE(state.LinkIndex.empty());
    ASSERT_EQ(state.Records.size(), 2u);
    EXPECT_EQ(state.Records[0].Message, c.message);
    EXPECT_EQ(state.Records[0].Level, LevelError);
    EXPECT_EQ(state.Records[1].Message, "Clearing PartialTrafficState contents after failed load!");
  }
}

TEST_F(PartialTrafficStates, CopyTakesAllButRouteCount) {
  PartialTrafficState source("Car", "2018-03-01 07:00:00", "2018-03-01 09:59:59", 2.0);
  source.ProcessMode = 3;
  source.RouteCount = 4;
  source.Flow_Mode = 1;
  ASSERT_TRUE(source.AddLinkValue(1, 2, 3.0));
  PartialTrafficState copy;
  copy.Copy(&source);
  // A null source leaves the copy as it was.
  copy.Copy(nullptr);
  EXPECT_EQ(copy.Key, "Car");
  EXPECT_EQ(copy.ProcessMode, 3u);
  // RouteCount is not copied and stays 0.
  EXPECT_EQ(copy.RouteCount, 0u);
  EXPECT_EQ(copy.Flow_Mode, 1u);
  EXPECT_EQ(copy.PCU_Value, 2.0);
  EXPECT_EQ(copy.Period.Window.Start, source.Period.Window.Start);
  ASSERT_NE(copy.FindLinkValue(1, 2), nullptr);
}

TEST_F(PartialTrafficStates, ManagerFile) {
  PartialTrafficStateManager manager;
  auto* first = new PartialTrafficState("Car");
  first->ID1 = 5;
  first->ID2 = 7;
  ASSERT_TRUE(first->AddLinkValue(1, 2, 3.0));
  auto* second = new PartialTrafficState("LGV");
  second->ID1 = 5;
  second->ID2 = 8;
  ASSERT_TRUE(second->AddLinkValue(2, 3, 4.0));
  ASSERT_TRUE(manager.AddObject(first));
  ASSERT_TRUE(manager.AddObject(second));
  const std::string path = PathOf("states.json");
  ASSERT_TRUE(manager.WriteToFile(path));

  PartialTrafficStateManager read;
  ASSERT_TRUE(read.ReadFromFile(path));
  ASSERT_EQ(read.Objects.size(), 2u);
  // States are found by their IDs written as "ID1_ID2"; a key that does not parse, such as "x_7",
  // finds nothing.
  StrongPtr<PartialTrafficState> found(read.GetObject(std::string("5_7")));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->Key, "Car");
  EXPECT_FALSE(StrongPtr<PartialTrafficState>(read.FindObject(std::string("x_7"))));

  // A declared count that the states do not reach, and a count of 0, fail.
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  std::string body = text.str();
  // 17 is the length of "\"Object_Count\": 2", so only the count changes, to 3, while the file
  // still holds two states.
  body.replace(body.find("\"Object_Count\": 2"), 17, "\"Object_Count\": 3");
  EXPECT_FALSE(read.ReadFromFile(WriteText("three.json", body)));
  // After the failed read the manager still holds two states.
  EXPECT_EQ(read.Objects.size(), 2u);
  EXPECT_FALSE(read.ReadFromFile(WriteText("zero.json", "{\"Object_Count\": 0}")));

  PartialTrafficStateManager copies;
  // CopyObjects makes new states: the copy for 5_8 is a different object from the source's, with
  // the same link value.
  ASSERT_TRUE(copies.CopyObjects(manager));
  StrongPtr<PartialTrafficState> copied(copies.GetObject(std::string("5_8")));
  ASSERT_TRUE(copied);
  EXPECT_NE(copied.Get(), StrongPtr<PartialTrafficState>(
                              manager.GetObject(std::make_pair(std::uint64_t{5}, std::uint64_t{8})))
                              .Get());
  EXPECT_EQ(copied->LinkValues.size(), 1u);
}

TEST_F(PartialTrafficStates, AFolderIsNoStateFile) {
  const std::string folder = PathOf("folder");
  std::filesystem::create_directories(folder);
  PartialTrafficState state("Car");
  ASSERT_TRUE(state.AddLinkValue(1, 2, 3.0));
  // A folder path fails to read, and the failed read leaves the existing link value in place.
  EXPECT_FALSE(state.ReadFromFile(folder));
  EXPECT_FALSE(state.ReadFromFile(PathOf("missing.json")));
  EXPECT_EQ(state.LinkValues.size(), 1u);
  PartialTrafficStateManager manager;
  // The manager refuses a folder as well.
  EXPECT_FALSE(manager.ReadFromFile(folder));
}
