/*
 * Tests JSON writing and reading for Region, Site, Process and ProcessPhase. The fixture's base
 * provides PathOf and Write for files in a scratch folder, and its helpers give indented region
 * text and object counts for comparison. Round trips must rebuild every object and write identical
 * text. Failure cases cover empty object lists, counts that the objects do not meet, missing keys
 * and identifiers too large for their fields, and they check what a failed read still leaves in
 * place.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "RegionTestSupport.h"
#include "region/Region.h"

using region_test::ReadWholeFile;

namespace {

class RegionJSON : public region_test::ScratchFolderTest {
 protected:
  // The arguments 1 and true give the two-space indented layout shown in the empty-region test.
  static std::string Text(const Region& region) {
    std::ostringstream stream;
    EXPECT_TRUE(region.WriteToJSON(stream, 1, true));
    return stream.str();
  }
  static std::vector<std::uint32_t> Counts(const Region& region) {
    std::vector<std::uint32_t> counts;
    region.CountObjects(counts);
    return counts;
  }
};

// A site object with one process of one phase holding one inbound state.
std::string SiteText(const std::string& siteMembers) {
  // siteMembers must end with a comma, since it is spliced in directly before "Object_Count". The
  // nested process's ID1 has kind 18 in its top 16 bits, then site 1 and process 1 in the 16-bit
  // fields below.
  return "{\"Type\": \"Site\", " + siteMembers +
         " \"Object_Count\": 1, \"Objects\": [{\"Type\": \"Process\", \"Key\": \"P\", "
         "\"ID1\": 5066553875824640, \"Object_Count\": 0}]}";
}

}  // namespace

// EventPlan's Region.json of the fixture, byte for byte; read back, the region
// holds every object again and writes the same text.
TEST_F(RegionJSON, FixtureWritesByteForByteAndReadsBack) {
  Region region;
  ASSERT_TRUE(region.ReadFromCSV(region_test::DataPath("Region.csv")));
  const std::string path = PathOf("Region.json");
  ASSERT_TRUE(region.WriteToFile(path));
  // The written file must match the stored Region.json byte for byte.
  EXPECT_EQ(ReadWholeFile(path), ReadWholeFile(region_test::DataPath("Region.json")));

  Region back;
  ASSERT_TRUE(back.ReadFromFile(path));
  EXPECT_EQ(back.Key, region.Key);
  EXPECT_EQ(back.Description, region.Description);
  EXPECT_EQ(back.GetFleetIndexMap(), region.GetFleetIndexMap());
  EXPECT_EQ(back.GetFleetNameMap(), region.GetFleetNameMap());
  EXPECT_EQ(Counts(back), Counts(region));
  EXPECT_EQ(Text(back), Text(region));

  // The profiles keep their policies, so the read-back phase scales alike.
  const RegionObjectPointers found = back.FindObjects(RegionObjectID(0, 0, 1, 1, 1, 0, 0));
  const StrongPtr<ProcessPhase> phase = found.PhaseObject.Lock();
  ASSERT_TRUE(phase);
  // Scaling is rebuilt after reading, and the inbound state's hourly multiplier of 0.05 must
  // survive the round trip.
  ASSERT_TRUE(phase->UpdateScaling());
  const StrongPtr<PartialTrafficState> inbound = phase->FindState(1, false, phase->Period.Window);
  ASSERT_TRUE(inbound);
  ASSERT_NE(phase->FindMultiplier(*inbound), nullptr);
  EXPECT_DOUBLE_EQ(phase->FindMultiplier(*inbound)->HourlyMultiplier, 0.05);
  EXPECT_EQ(phase->GetOutboundMultipliers().size(), 1u);
}

TEST_F(RegionJSON, EmptyRegionWritesNoObjectsAndDoesNotReadBack) {
  Region region;
  region.Key = "Empty";
  // The description defaults to "UNDEFINED!", and with no objects the "Objects" member is left
  // out.
  EXPECT_EQ(Text(region),
            "{\n"
            "  \"Type\": \"Region\",\n"
            "  \"Key\": \"Empty\",\n"
            "  \"Description\": \"UNDEFINED!\",\n"
            "  \"Fleet_Count\": 0,\n"
            "  \"Fleets\": [],\n"
            "  \"Object_Count\": 0\n"
            "}");
  const std::string path = PathOf("Empty.json");
  ASSERT_TRUE(region.WriteToFile(path));
  Region back;
  // A file with no objects fails to read, yet the key has already been read; a missing file also
  // fails and leaves Records empty.
  EXPECT_FALSE(back.ReadFromFile(path));
  EXPECT_EQ(back.Key, "Empty");
  EXPECT_FALSE(back.ReadFromFile(PathOf("missing.json")));
  EXPECT_TRUE(back.Records.empty());
}

TEST_F(RegionJSON, TenFleetsTravelInTwoLines) {
  Region region;
  std::vector<std::string> names;
  for (int i = 1; i <= 10; ++i) names.push_back("F" + std::to_string(i));
  ASSERT_TRUE(region.SetFleetList(names));
  std::vector<std::string> lines;
  // Fleet names travel in lines of at most nine names, each full line ending with a comma, so ten
  // fleets take two lines.
  ASSERT_EQ(region.GetFleetNameLines(lines), 2u);
  EXPECT_EQ(lines[0], "F1,F2,F3,F4,F5,F6,F7,F8,F9,");
  EXPECT_EQ(lines[1], "F10");
  // A site is added because a region with no objects does not read back.
  ASSERT_TRUE(region.AddObject(new Site(4, "S")));

  const std::string path = PathOf("Fleets.json");
  ASSERT_TRUE(region.WriteToFile(path));
  Region back;
  ASSERT_TRUE(back.ReadFromFile(path));
  EXPECT_EQ(back.GetFleetIndexMap(), region.GetFleetIndexMap());
  EXPECT_EQ(back.GetFleetIndex("F10"), 9u);
}

TEST_F(RegionJSON, SitesThatDoNotReadAreLeftOut) {
  // The second site has no Key; the third names a site id beyond 16 bits.
  const std::string text =
      "{\"Type\": \"Region\", \"Key\": \"R\", \"Fleet_Count\": 1, \"Fleets\": [\"HGV\"], "
      "\"Object_Count\": 3, \"Objects\": [" +
      SiteText("\"Key\": \"Kept\", \"SiteID\": 1, \"ID1\": 4785078899048448,") + ", " +
      SiteText("\"SiteID\": 2, \"ID1\": 4785083194015744,") + ", " +
      SiteText("\"Key\": \"Far\", \"SiteID\": 65537, \"ID1\": 4785087488983040,") + "]}";
  Region region;
  // The read reports failure but keeps the one site that did read, together with its single
  // process.
  EXPECT_FALSE(region.ReadFromFile(Write("Sites.json", text)));
  ASSERT_EQ(region.Objects.size(), 1u);
  const StrongPtr<Site> site =
      region.FindObjects(RegionObjectID(0, 0, 1, 0, 0, 0, 0)).SiteObject.Lock();
  ASSERT_TRUE(site);
  EXPECT_EQ(site->Key, "Kept");
  EXPECT_EQ(site->Objects.size(), 1u);
}

TEST_F(RegionJSON, SiteMembersReadBack) {
  Site site(7, "Yard", "2018-01-01 00:00:00", "UNDEFINED!", "1.5,2.5", "Desc", 4000000000ULL);
  ASSERT_TRUE(site.AddObject(new Process(7, 1, "P", "2018-01-01 00:00:00", "2018-02-01 00:00:00")));
  // An end of -1 is written as "UNDEFINED!", and the point is written with four decimals and a
  // zero third coordinate.
  site.Period.Window.End = -1;  // an unset end
  std::ostringstream stream;
  ASSERT_TRUE(site.WriteToJSON(stream, 1, true));
  const std::string text = stream.str();
  EXPECT_NE(text.find("\"End\": \"UNDEFINED!\""), std::string::npos);
  EXPECT_NE(text.find("\"Coords\": \"1.5000,2.5000,0.0000\""), std::string::npos);

  Site back;
  ASSERT_TRUE(back.ReadFromJSON(text));
  EXPECT_EQ(back.Key, "Yard");
  EXPECT_EQ(back.Description, "Desc");
  EXPECT_EQ(back.SiteID, 7u);
  // A node identifier of 4000000000 lies above the int32 range and must still round-trip exactly.
  EXPECT_EQ(back.NodeID, 4000000000ULL);
  EXPECT_EQ(back.ID1, site.ID1);
  EXPECT_EQ(back.ID2, site.ID2);
  EXPECT_EQ(back.GetPoint().ToString(","), "1.5000,2.5000,0.0000");
  EXPECT_EQ(back.Period.Window.Start, site.Period.Window.Start);
  // A text that does not parse keeps the default end.
  EXPECT_EQ(back.Period.Window.End, TimePeriod().Window.End);
  EXPECT_EQ(back.Period.Mask, site.Period.Mask);
  ASSERT_EQ(back.Objects.size(), 1u);
  EXPECT_EQ(back.Objects.begin()->second->Key, "P");

  // Identifiers below 2^32 arrive as a different number event; they read alike.
  Site small;
  ASSERT_TRUE(small.ReadFromJSON("{\"Key\": \"S\", \"ID1\": 17, \"ID2\": 86399}"));
  EXPECT_EQ(small.ID1, 17u);
  EXPECT_EQ(small.ID2, 86399u);
  // A site without "Key" does not read.
  EXPECT_FALSE(Site().ReadFromJSON("{\"Type\": \"Site\", \"SiteID\": 3}"));
}

TEST_F(RegionJSON, ProcessFiles) {
  Process process(1, 2, "Dig", "2018-01-01 00:00:00", "2018-12-31 23:59:59", "Digging");
  // The top 16 bits hold 0x0012 (18, the process kind), followed by site 1 and process 2 in 16-bit
  // fields; written in decimal this is 5066553875890176.
  EXPECT_EQ(process.ID1, 0x0012000100020000ULL);
  std::ostringstream stream;
  ASSERT_TRUE(process.WriteToJSON(stream, 1, true));
  EXPECT_EQ(stream.str(),
            "{\n"
            "  \"Type\": \"Process\",\n"
            "  \"ID1\": 5066553875890176,\n"
            "  \"ID2\": " +
                std::to_string(process.ID2) +
                ",\n"
                "  \"Key\": \"Dig\",\n"
                "  \"SiteID\": 1,\n"
                "  \"ProcessID\": 2,\n"
                "  \"Start\": \"2018-01-01 00:00:00\",\n"
                "  \"End\": \"2018-12-31 23:59:59\",\n"
                "  \"Mask\": \"" +
                process.Period.Mask.ToString() +
                "\",\n"
                "  \"Description\": \"Digging\",\n"
                "  \"Object_Count\": 0\n"
                "}");
  // A file without phases, or with a count that the phases do not meet, fails.
  Process back;
  // A process with a count of zero fails to read, yet the key has already been taken from the
  // file.
  EXPECT_FALSE(back.ReadFromFile(Write("Empty.json", stream.str())));
  EXPECT_EQ(back.Key, "Dig");
  // The phase's ID1 carries kind 19 with site 1, process 1 and phase 1.
  const std::string phase =
      "{\"Type\": \"ProcessPhase\", \"Key\": \"Ph\", \"ID1\": 5348028852535297, \"Object_Count\": "
      "0}";
  const std::string phaseWithoutKey = "{\"Type\": \"ProcessPhase\", \"ID1\": 5348028852535298}";
  // The second phase has no key, so the read fails while the first phase is kept.
  EXPECT_FALSE(
      back.ReadFromFile(Write("Two.json", "{\"Key\": \"Dig\", \"Object_Count\": 2, \"Objects\": [" +
                                              phase + ", " + phaseWithoutKey + "]}")));
  EXPECT_EQ(back.Objects.size(), 1u);
  EXPECT_TRUE(back.ReadFromFile(
      Write("One.json", "{\"Key\": \"Dig\", \"Object_Count\": 1, \"Objects\": [" + phase + "]}")));
  // Adding a single phase that has no key fails as well.
  EXPECT_FALSE(back.AddObjectFromJSON("ProcessPhase", phaseWithoutKey));
  EXPECT_FALSE(Process().ReadFromJSON("{\"Type\": \"Process\", \"SiteID\": 1}"));
}

TEST_F(RegionJSON, PhaseFilesReadTheirProfilesAndStates) {
  Region region;
  ASSERT_TRUE(region.ReadFromCSV(region_test::DataPath("Region.csv")));
  const StrongPtr<ProcessPhase> phase =
      region.FindObjects(RegionObjectID(0, 0, 1, 1, 1, 0, 0)).PhaseObject.Lock();
  ASSERT_TRUE(phase);
  const std::string path = PathOf("Phase.json");
  std::ostringstream stream;
  ASSERT_TRUE(phase->WriteToJSON(stream, 1, true));
  Write("Phase.json", stream.str());

  // A phase file reads whole and is scaled at once.
  ProcessPhase back;
  // Reading a phase file also rebuilds scaling, so the multiplier can be found without a call to
  // UpdateScaling.
  ASSERT_TRUE(back.ReadFromFile(path));
  EXPECT_EQ(back.Key, "Opening");
  EXPECT_EQ(back.ID1, phase->ID1);
  EXPECT_EQ(back.Objects.size(), 2u);
  EXPECT_EQ(back.InboundProfile.GetPolicies(), phase->InboundProfile.GetPolicies());
  EXPECT_EQ(back.OutboundProfile.Key, "Outbound scaling profile");
  const StrongPtr<PartialTrafficState> inbound = back.FindState(1, false, back.Period.Window);
  ASSERT_TRUE(inbound);
  EXPECT_DOUBLE_EQ(back.FindMultiplier(*inbound)->HourlyMultiplier, 0.05);
  std::ostringstream again;
  ASSERT_TRUE(back.WriteToJSON(again, 1, true));
  // Writing the phase read back must reproduce the original text exactly.
  EXPECT_EQ(again.str(), stream.str());

  // The objects of "Inbound" are the inbound profile, whatever their "Type" says.
  ProcessPhase typed;
  // The inbound profile takes its key and fleets from this array; the outbound profile stays
  // without fleets.
  ASSERT_TRUE(typed.ReadFromJSON(
      "{\"Key\": \"T\", \"Inbound\": [{\"Type\": \"WeeklyFlowScaling\", \"Key\": \"In\", "
      "\"Fleet_Count\": 1, \"Fleets\": [\"HGV\"], \"Object_Count\": 0}], \"Description\": "
      "\"D\"}"));
  EXPECT_EQ(typed.InboundProfile.Key, "In");
  EXPECT_TRUE(typed.InboundProfile.HasFleets());
  EXPECT_FALSE(typed.OutboundProfile.HasFleets());
  EXPECT_EQ(typed.Description, "D");

  // A file whose count is 0, or not met, fails.
  EXPECT_FALSE(back.ReadFromFile(Write("Zero.json", "{\"Key\": \"Z\", \"Object_Count\": 0}")));
  std::string wrongCount = stream.str();
  // rfind picks the last occurrence of the text, and 17 is its exact length, so only that count
  // becomes 3.
  wrongCount.replace(wrongCount.rfind("\"Object_Count\": 2"), 17, "\"Object_Count\": 3");
  EXPECT_FALSE(back.ReadFromFile(Write("Three.json", wrongCount)));
  EXPECT_FALSE(ProcessPhase().ReadFromJSON("{\"Type\": \"ProcessPhase\", \"PhaseID\": 1}"));
  // A phase identifier of 70000 does not fit in 16 bits, so the read fails.
  EXPECT_FALSE(ProcessPhase().ReadFromJSON("{\"Key\": \"P\", \"PhaseID\": 70000}"));
}
