// The Sioux Falls network turned into a project (every link 1000 m with a BPR
// curve of Ta = free-flow time x 60 s/km and Ca = capacity, zones as
// centroids, one fleet of one 1.0 PCU vehicle, the trips as its OD matrix)
// and run through FlowBuild with one Frank-Wolfe action: every link flow of
// the written state lies within 1% of the published equilibrium flow.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/flowbuild/FlowBuildSupport.h"

namespace {

namespace fs = std::filesystem;
using flowbuild_test::ProjectCopy;
using flowbuild_test::WriteText;

const fs::path Source = fs::path(RTC_TEST_DATA) / "flowbuild" / "SiouxFalls";

// The whitespace-separated words of the lines after "<END OF METADATA>",
// without the ";" and "~" marks.
std::vector<std::vector<std::string>> TntpRows(const std::string& name) {
  std::istringstream lines(flowbuild_test::ReadText(Source / name));
  std::vector<std::vector<std::string>> rows;
  std::string line;
  // The node and flow files have no metadata block.
  bool data = name.find("node") != std::string::npos || name.find("flow") != std::string::npos;
  while (std::getline(lines, line)) {
    // The net and trips files yield nothing until this marker, and the marker line itself is
    // dropped.
    if (line.find("<END OF METADATA>") != std::string::npos) {
      data = true;
      continue;
    }
    // Any line holding '~' is skipped whole, including the column headings marked with it.
    if (!data || line.find('~') != std::string::npos) continue;
    std::vector<std::string> words;
    std::istringstream split(line);
    std::string word;
    while (split >> word) {
      // A ';' is dropped only when it stands alone as a word; one attached to a number stays, and
      // std::stod later stops reading at it.
      if (word != ";") words.push_back(word);
    }
    if (!words.empty()) rows.push_back(words);
  }
  return rows;
}

// Its constructor writes a complete FlowBuild input set into the given directory and keeps the
// published flows for later comparison.
struct SiouxFallsProject {
  // Keyed by (from node, to node), the same key the written state is read back into.
  std::map<std::pair<std::uint64_t, std::uint64_t>, double> PublishedFlows;

  explicit SiouxFallsProject(const fs::path& inputs) {
    WriteText(inputs / "Simulation_settings.csv",
              "Keyword,Value\nStart,2021-01-01 00:00:00\nEnd,2021-12-31 23:59:59\n");
    WriteText(
        inputs / "Vehicles_sim_table.csv",
        "ID,Vehicle,Name,Class,Fuel,EURO,Min_Speed,Max_Speed,PCU_Value\n1,Car,Car,Car,Petrol,Euro6,5,130,1.0\n");
    WriteText(
        inputs / "Fleets_sim_table.csv",
        "Fleet_ID,Fleet,Name,Vehicle,Start_Year,End_Year,2020,2021,2022\n1,Cars,Cars,Car,2020,2022,1,1,1\n");
    // Every fleet, day and hour factor here, and in the monthly and annual tables, is 1, so
    // scaling leaves the assigned demand unchanged.
    std::ostringstream weekly;
    weekly << "Fleet,Day";
    for (int h = 0; h < 24; ++h) weekly << ',' << h;
    weekly << '\n';
    for (const char* day :
         {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}) {
      weekly << "Cars," << day;
      for (int h = 0; h < 24; ++h) weekly << ",1";
      weekly << '\n';
    }
    WriteText(inputs / "Weekly_scaling.csv", weekly.str());
    WriteText(inputs / "Monthly_scaling.csv",
              "Fleet,Jan,Feb,Mar,Apr,May,Jun,Jul,Aug,Sep,Oct,Nov,Dec\n"
              "Cars,1,1,1,1,1,1,1,1,1,1,1,1\n");
    WriteText(inputs / "Annual_scaling.csv", "Fleet,2020,2021,2022\nCars,1,1,1\n");

    std::ostringstream nodes;
    nodes << "ID,Name,Type,X,Y\n";
    // The node file has no metadata block, so its column-heading row arrives as data and is
    // skipped here.
    for (const auto& row : TntpRows("SiouxFalls_node.tntp")) {
      if (row[0] == "Node") continue;
      // Degrees scaled to metres only so that the coordinates look like a map; lengths are stated.
      nodes << row[0] << ",Zone_" << row[0] << ",Centroid," << std::stod(row[1]) * 100000.0 << ','
            << std::stod(row[2]) * 100000.0 << '\n';
    }
    WriteText(inputs / "Nodes.csv", nodes.str());

    // One BPR curve per distinct (free-flow time, capacity) pair.
    std::map<std::pair<std::string, std::string>, std::string> curveKeys;
    std::ostringstream curves;
    std::ostringstream links;
    curves << "Type,ID1,ID2,Key,Name,Ta,Ca,S2,FF,Cap,Power,Len,LW,LC,Dual\n";
    links << "A_Node,B_Node,Type,Cost_Curve,Pol_Type,Length,Gradient\n";
    // Columns 0 and 1 are the link's end nodes, 2 its capacity and 4 its free-flow time; since
    // every link is 1000 m, a free-flow time of 6 becomes Ta 360 and costs 360 s at zero flow.
    for (const auto& row : TntpRows("SiouxFalls_net.tntp")) {
      std::ostringstream ta;
      // A fixed precision makes the same time always produce the same text, so equal pairs find
      // one shared curve.
      ta.precision(12);
      ta << std::stod(row[4]) * 60.0;
      const std::string& ca = row[2];
      auto found = curveKeys.find({ta.str(), ca});
      if (found == curveKeys.end()) {
        std::ostringstream key;
        // Keys run SF1, SF2 and onwards; the ID written below reads the size after insertion,
        // which equals that same number.
        key << "SF" << curveKeys.size() + 1;
        found = curveKeys.emplace(std::make_pair(ta.str(), ca), key.str()).first;
        curves << "BPR," << curveKeys.size() << ",0," << key.str() << ",Sioux_Falls," << ta.str()
               << ',' << ca << ",0,0,0,0,0,0,0,0\n";
      }
      links << row[0] << ',' << row[1] << ",Link," << found->second << ",Urban,1000,Flat\n";
    }
    WriteText(inputs / "Speed_flow_curves.csv", curves.str());
    WriteText(inputs / "Links.csv", links.str());

    std::map<std::pair<int, int>, double> trips;
    int origin = 0;
    for (const auto& row : TntpRows("SiouxFalls_trips.tntp")) {
      // An "Origin" row sets the origin for the destination rows that follow it.
      if (row[0] == "Origin") {
        origin = std::stoi(row[1]);
        continue;
      }
      // Each destination takes three words, "destination : trips", so for "2 : 100.0" the code
      // sets trips[{origin, 2}] to 100.
      for (std::size_t i = 0; i + 2 < row.size(); i += 3) {
        trips[{origin, std::stoi(row[i])}] = std::stod(row[i + 2]);
      }
    }
    std::ostringstream matrix;
    matrix << "Origin,Destination,Value\nKey,Cars,x\nPCU_Value,1,x\nUnits,veh,x\n";
    // All 24 x 24 pairs are written, with 0 for any pair the trips file lacks.
    for (int o = 1; o <= 24; ++o) {
      for (int d = 1; d <= 24; ++d) {
        const auto cell = trips.find({o, d});
        matrix << o << ',' << d << ',' << (cell == trips.end() ? 0.0 : cell->second) << '\n';
      }
    }
    WriteText(inputs / "SiouxFalls_trips.csv", matrix.str());

    std::ostringstream table;
    table << "Keyword,Day,Time,Fleet,Action,Scale,File,In,Out,O1,O2,O3,O4\n"
             "Day_Type,Single\nTime_Type,Hourly\nStart_Date,2021-01-01 00:00:00\n"
             "End_Date,2021-12-31 23:59:59\nFleet_Count,1\nFleet,Cars\n"
             "Entry,0,0,Cars,FWO,1.0,SiouxFalls_trips,CSV,JSON,2000,40,0.000001,0.000001\n";
    // The hours after hour 0 are ZER entries, so only hour 0's state holds the assigned flows.
    for (int t = 1; t < 24; ++t) table << "Entry,0," << t << ",Cars,ZER,NA,NA,NA,JSON\n";
    WriteText(inputs / "Weekly_traffic.csv", table.str());

    for (const auto& row : TntpRows("SiouxFalls_flow.tntp")) {
      // Skips the flow file's column-heading row.
      if (row[0] == "From") continue;
      PublishedFlows[{std::stoull(row[0]), std::stoull(row[1])}] = std::stod(row[2]);
    }
  }
};

TEST(SiouxFalls, FrankWolfeThroughFlowBuildMatchesThePublishedFlowsWithinOnePercent) {
  const ProjectCopy project;
  const SiouxFallsProject sioux(project.Inputs());
  // The published solution has 76 links, which guards against a misread flow file.
  ASSERT_EQ(sioux.PublishedFlows.size(), 76U);
  const auto started = std::chrono::steady_clock::now();
  const rtc_test::ProgramRun run = project.Run({}, std::chrono::seconds(600));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  ASSERT_EQ(run.ExitStatus, 0) << run.Output;
  // Keeps the run time in the test report without making the test depend on it.
  RecordProperty("FlowBuildSeconds", std::to_string(seconds));
  const auto flows =
      flowbuild_test::ColumnByLink(flowbuild_test::ReadState(project.Outputs() / "0_0_Cars.json"));
  ASSERT_EQ(flows.size(), 76U);
  for (const auto& [link, published] : sioux.PublishedFlows) {
    SCOPED_TRACE(std::to_string(link.first) + "_" + std::to_string(link.second));
    // Each published link must appear exactly once in the written state before its flow is
    // compared.
    ASSERT_EQ(flows.count(link), 1U);
    // The tolerance is 1% of the published flow, so 4000 vehicles may lie anywhere from 3960 to
    // 4040.
    EXPECT_NEAR(flows.at(link), published, published * 0.01);
  }
}

}  // namespace
