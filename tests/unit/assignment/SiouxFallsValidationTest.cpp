// The Frank-Wolfe assignment against a published user equilibrium: the
// Sioux Falls network (tests/data/assignment/sioux_falls, TNTP format) is
// turned into the project's input tables, read through their readers, and
// assigned; every link flow must lie within 1% of the published one.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "RoutingTestSupport.h"
#include "assignment/NetworkBGL.h"
#include "assignment/TrafficFWAssignment.h"
#include "tests/common/TemporaryFolder.h"

namespace {

using namespace routing_test;

// One link row of the TNTP network file, as read by ReadNet: its end nodes, its capacity (third
// column) and its free-flow time (fifth column), which WriteTables reads as minutes.
struct TntpLink {
  std::uint64_t from = 0;
  std::uint64_t to = 0;
  double capacity = 0.0;
  double freeFlowMinutes = 0.0;
};

// Every TNTP file is read from the sioux_falls folder of the test data.
std::string SiouxPath(const std::string& name) { return DataPath("sioux_falls/" + name); }

// Every whitespace-separated word of the line, ";" dropped.
std::vector<std::string> Words(const std::string& line) {
  std::string cleaned = line;
  // Semicolons become spaces so that a trip cell such as "2 : 100.0;" splits into the three words
  // "2", ":" and "100.0" that ReadTrips expects.
  std::replace(cleaned.begin(), cleaned.end(), ';', ' ');
  std::istringstream stream(cleaned);
  std::vector<std::string> words;
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

// The rows before the line that starts with "~" are metadata and are skipped, as are rows of fewer
// than five words; a missing file yields no links, which the test's count of 76 catches.
std::vector<TntpLink> ReadNet() {
  std::ifstream in(SiouxPath("SiouxFalls_net.tntp"));
  std::vector<TntpLink> links;
  bool data = false;
  for (std::string line; std::getline(in, line);) {
    const auto words = Words(line);
    if (words.empty()) continue;
    if (words[0] == "~") {
      data = true;
      continue;
    }
    if (!data || words.size() < 5) continue;
    links.push_back(
        {std::stoull(words[0]), std::stoull(words[1]), std::stod(words[2]), std::stod(words[4])});
  }
  return links;
}

// Origin -> destination -> trips.
std::map<std::uint64_t, std::map<std::uint64_t, double>> ReadTrips() {
  std::ifstream in(SiouxPath("SiouxFalls_trips.tntp"));
  std::map<std::uint64_t, std::map<std::uint64_t, double>> trips;
  std::uint64_t origin = 0;
  for (std::string line; std::getline(in, line);) {
    const auto words = Words(line);
    // Metadata lines start with "<"; an "Origin n" line sets the row that the following lines
    // fill.
    if (words.empty() || words[0].front() == '<') continue;
    if (words[0] == "Origin") {
      origin = std::stoull(words[1]);
      continue;
    }
    // Triples are read while the second word of each is ":". For example, "1 : 0.0; 2 : 100.0;"
    // stores 0 for destination 1 and 100 for destination 2. Zero and intrazonal cells are kept
    // too.
    for (std::size_t k = 0; k + 2 < words.size() && words[k + 1] == ":"; k += 3) {
      trips[origin][std::stoull(words[k])] = std::stod(words[k + 2]);
    }
  }
  return trips;
}

std::map<LinkKey, double> ReadPublishedFlows() {
  std::ifstream in(SiouxPath("SiouxFalls_flow.tntp"));
  std::map<LinkKey, double> flows;
  for (std::string line; std::getline(in, line);) {
    const auto words = Words(line);
    // The header row, which starts with "From", and short lines are skipped; a repeated link pair
    // keeps the last value read.
    if (words.size() < 3 || words[0] == "From") continue;
    flows[{std::stoull(words[0]), std::stoull(words[1])}] = std::stod(words[2]);
  }
  return flows;
}

// The project's input tables for the network: every link 1000 m long with a
// BPR curve of Ta = free-flow minutes x 60 seconds per km and Ca = capacity
// (one curve per distinct pair), every node a zone (paths may pass through
// zones), one fleet of 1.0 PCU, the trips as its matrix.
void WriteTables(const std::filesystem::path& folder, const std::vector<TntpLink>& links,
                 const std::map<std::uint64_t, std::map<std::uint64_t, double>>& trips) {
  std::ofstream curves(folder / "Speed_flow_curves.csv");
  curves << "Type,ID1,ID2,Key,Name,Speed_0,Speed_1,Speed_2,Free_Flow,Capacity,Power,Length,"
            "Lane_Width,Lane_Count,Dual\n";
  std::ofstream linkTable(folder / "Links.csv");
  linkTable << "A_Node,B_Node,Type,Cost_Curve,Pol_Type,Length,Gradient\n";
  // Links that share a free-flow time and capacity share one curve, so the curve table holds one
  // row per distinct pair.
  std::map<std::pair<double, double>, std::string> curveKeys;
  char text[256];
  for (const TntpLink& link : links) {
    const auto pair = std::make_pair(link.freeFlowMinutes, link.capacity);
    auto found = curveKeys.find(pair);
    if (found == curveKeys.end()) {
      // Keys are numbered in order of first use, so the third distinct pair gets ID1 3 and the key
      // SF3.
      const std::string key = "SF" + std::to_string(curveKeys.size() + 1);
      // Free-flow minutes times 60 gives seconds; a 6-minute link gets Ta 360. Since every link is
      // 1 km long, that is also its time per km. "%.17g" writes each double with enough digits to
      // read back unchanged.
      std::snprintf(text, sizeof(text), "BPR,%zu,1,%s,%s,%.17g,%.17g,0,0,0,0,0,0,0,0\n",
                    curveKeys.size() + 1, key.c_str(), key.c_str(), link.freeFlowMinutes * 60.0,
                    link.capacity);
      curves << text;
      // emplace returns the new entry, so the link row below can use its key just as it would use
      // a key found earlier.
      found = curveKeys.emplace(pair, key).first;
    }
    linkTable << link.from << ',' << link.to << ",Link," << found->second << ",All,1000,Flat\n";
  }

  std::ofstream nodes(folder / "Nodes.csv");
  nodes << "ID,Name,Type,X,Y\n";
  std::ifstream nodeFile(SiouxPath("SiouxFalls_node.tntp"));
  for (std::string line; std::getline(nodeFile, line);) {
    const auto words = Words(line);
    if (words.size() < 3 || words[0] == "Node") continue;
    // Each TNTP node becomes a centroid named Zone_<ID> at its X and Y, so every node can be both
    // an origin and a destination.
    nodes << words[0] << ",Zone_" << words[0] << ",Centroid," << words[1] << ',' << words[2]
          << '\n';
  }

  std::ofstream(folder / "Vehicles.csv")
      << "ID,Vehicle,Name,Class,Fuel,EURO,Min_Speed,Max_Speed,PCU_Value\n"
         "1,Car,Car,Car,Petrol,Euro6,5,130,1.0\n";
  // The Cars fleet has a share of 1 in 2019, the base year that the test sets later.
  std::ofstream(folder / "Fleets.csv")
      << "Fleet_ID,Fleet,Name,Vehicle,Start_Year,End_Year,2019,2020\n1,Cars,Cars,Car,2019,2020,1,1\n";

  std::ofstream od(folder / "OD.csv");
  // The Key row names the fleet, and Start and End give one period in 2019.
  od << "Origin,Destination,Value\nKey,Cars,x\nStart,2019-01-01 07:00:00,x\n"
        "End,2019-01-01 07:59:59,x\n";
  for (const auto& [origin, row] : trips) {
    for (const auto& [destination, value] : row) {
      // The cast matches %llu, because std::uint64_t need not be unsigned long long.
      std::snprintf(text, sizeof(text), "%llu,%llu,%.17g\n",
                    static_cast<unsigned long long>(origin),
                    static_cast<unsigned long long>(destination), value);
      od << text;
    }
  }
}

class SiouxFalls : public ::testing::Test {
 protected:
  // Each test writes its tables into its own temporary folder.
  rtc_test::TemporaryFolder folder{"rtc-assignment-sioux-falls"};
};

TEST_F(SiouxFalls, FrankWolfeMatchesThePublishedEquilibrium) {
  const auto links = ReadNet();
  const auto trips = ReadTrips();
  const auto published = ReadPublishedFlows();
  // These counts guard against a missing or misread fixture before anything is assigned.
  ASSERT_EQ(links.size(), 76u);
  ASSERT_EQ(trips.size(), 24u);
  ASSERT_EQ(published.size(), 76u);
  WriteTables(folder.Path(), links, trips);

  Network network;
  const std::string base = folder.Text() + "/";
  // The load steps of LoadNetwork are repeated here because that helper only reads from the test
  // data folder, while these tables live in the temporary folder.
  ASSERT_TRUE(network.Cost_Curves.ReadFromCSV(base + "Speed_flow_curves.csv"));
  ASSERT_TRUE(network.Vehicles.ReadFromCSV(base + "Vehicles.csv"));
  ASSERT_TRUE(network.Fleets.ReadFromCSV(base + "Fleets.csv"));
  ASSERT_TRUE(network.Nodes.ReadFromCSV(base + "Nodes.csv"));
  ASSERT_TRUE(network.Links.ReadFromCSV(base + "Links.csv"));
  ASSERT_TRUE(network.BindLinksToCostCurves(false));
  ASSERT_TRUE(network.BindLinksToNodes(false));
  ASSERT_TRUE(network.BindLinksToNodes(Network::DefaultCoordinateTolerance));
  network.SetBaseYear(2019);
  ASSERT_TRUE(network.InitialiseBaseTrafficStates(false));
  ODMatrix matrix;
  ASSERT_TRUE(matrix.ReadFromCSV(base + "OD.csv"));
  ASSERT_EQ(matrix.GetZoneCount(), 24u);

  auto graph = MakeGraph(network, false);
  TrafficFWAssignment assignment(&network, &matrix, WeakPtr<NetworkBGL>(graph), 1, 1000, 1e-5, 60,
                                 1e-10);
  ASSERT_FALSE(assignment.IsFailed()) << ::testing::PrintToString(MessageLines(assignment));
  ASSERT_TRUE(assignment.Assign()) << ::testing::PrintToString(MessageLines(assignment));
  const std::uint32_t iterations = assignment.Iteration - 1;

  StrongPtr<TrafficState> finalFlows(assignment.GetState(TrafficFWAssignment::FinalFlowsKey));
  StrongPtr<TrafficState> finalCosts(assignment.GetState(TrafficFWAssignment::FinalCostsKey));
  const auto flows = ColumnByLink(*finalFlows, "Cars");
  // With factor 1.0, each node's flow in minus flow out must match its trips ending minus trips
  // starting, to within 1e-6.
  ExpectFlowConservation(flows, matrix, 1.0, 1e-6);

  double largest = 0.0;
  LinkKey worst{0, 0};
  for (const auto& [key, expected] : published) {
    SCOPED_TRACE(FormatLinkKey(key.first, key.second));
    ASSERT_EQ(flows.count(key), 1u);
    // Dividing by at least 1 turns links with a published flow below 1 into an absolute check. For
    // example, published 0.5 against ours 0.51 gives a difference of 0.01.
    const double difference = std::fabs(flows.at(key) - expected) / std::max(expected, 1.0);
    EXPECT_LE(difference, 0.01) << "ours " << flows.at(key) << ", published " << expected;
    if (difference > largest) {
      largest = difference;
      worst = key;
    }
  }

  // Relative gap: total travel time minus the travel time of every trip on
  // its shortest path at the final costs, over the total travel time.
  double total = 0.0;
  for (const auto& [key, flow] : flows) {
    // Column 0 is the only fleet, Cars, so this sums flow times final cost over all links.
    total += flow * finalCosts->Cell(finalCosts->GetLinkIndex(key.first, key.second), 0);
  }
  // A separate graph takes the final costs as its weights, which leaves the assignment's own graph
  // as it was.
  NetworkBGL check;
  ASSERT_TRUE(check.Create(network, false));
  ASSERT_TRUE(check.UpdateEdgeWeights(WeakPtr<TrafficState>(finalCosts), "Cars"));
  double shortest = 0.0;
  std::vector<LinkKey> path;
  for (const auto& [origin, row] : trips) {
    // One shortest-path tree per origin prices every destination of that row; intrazonal and zero
    // trips are skipped, as in loading.
    ASSERT_TRUE(check.CalculateShortestPaths(origin));
    for (const auto& [destination, value] : row) {
      if (origin != destination && value > 0.0)
        shortest += value * check.GetShortestPath(destination, path);
    }
  }
  // No trip can cost less than its shortest path, so total is at least shortest and the gap is
  // zero exactly at equilibrium; EXPECT_GE allows only rounding to break this.
  const double gap = (total - shortest) / total;
  std::printf(
      "[ SIOUX    ] Frank-Wolfe iterations: %u, relative gap: %.3e, largest relative link "
      "difference: %.3f%% (link %s)\n",
      iterations, gap, largest * 100.0, FormatLinkKey(worst.first, worst.second).c_str());
  // The iterations, gap and worst difference go into the test's recorded properties as well as
  // onto the console.
  RecordProperty("iterations", static_cast<int>(iterations));
  RecordProperty("relative_gap", std::to_string(gap));
  RecordProperty("largest_relative_difference", std::to_string(largest));
  EXPECT_GE(gap, 0.0);
  EXPECT_LT(gap, 1e-3);
}

}  // namespace
