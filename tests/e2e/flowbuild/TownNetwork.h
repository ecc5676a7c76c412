/*
 * Reads a project's Nodes, Links and Speed_flow_curves CSVs into maps, turns PCU flows into link
 * travel times through Curve::Cost, and runs Dijkstra over those times. RelativeGap ties the parts
 * together: it costs every link from the total PCU flows, prices one fleet's flows, and sets them
 * against demand-weighted shortest-path costs, building one shortest-path tree per origin.
 * LargestImbalance checks flow conservation at every node that is not a centroid. Every reader
 * skips the first CSV row as a header and reads columns by position.
 */
#pragma once

// An independent reading of a project's network tables and the speed-flow
// curve formulas, for checks of FlowBuild's outputs: link costs from PCU flows,
// shortest paths by Dijkstra, and the relative gap of an assignment.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <queue>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/flowbuild/FlowBuildSupport.h"

namespace flowbuild_test {

using LinkKey = std::pair<std::uint64_t, std::uint64_t>;

struct Curve {
  std::string Kind;  // COBA, BPR, CENT
  double Speed0 = 0, Speed1 = 0, Speed2 = 0, FreeFlow = 0, Capacity = 0, Length = 0;
  double LaneCount = 0;
  bool Dual = false;
  // Only BPR curves use these two; COBA curves use the speed, flow, length and lane fields above.
  double Ta = 0, Ca = 0;

  // Travel time in seconds over `metres` at a PCU flow.
  [[nodiscard]] double Cost(double flow, double metres) const {
    // Centroid connectors add nothing to a path's cost.
    if (Kind == "CENT") return 0.0;
    // Ta is seconds per km at zero flow, e.g. Ta 360 at flow equal to Ca over 1000 m gives 360 x
    // 1.15 = 414 s.
    if (Kind == "BPR") return Ta * (1.0 + 0.15 * std::pow(flow / Ca, 4.0)) * metres * 0.001;
    // A dual curve scales its free-flow and capacity flows by half the lane count, so 4 lanes
    // doubles both.
    const double m = Dual ? LaneCount * 0.5 : 1.0;
    const double f1 = FreeFlow * m;
    const double f2 = Capacity * m;
    double speed = 0.0;
    // Below f1 the speed moves linearly from Speed0 towards Speed1, between f1 and f2 from Speed1
    // towards Speed2, and above f2 it falls from Speed2 as the excess flow grows.
    if (flow <= f1) {
      speed = Speed0 + (Speed1 - Speed0) * flow / f1;
    } else if (flow <= f2) {
      speed = Speed1 + (flow - f1) / (f2 - f1) * (Speed2 - Speed1);
    } else {
      speed = Speed2 / ((flow - f2) * Speed2 / (8.0 * Length * f2) + 1.0);
    }
    // The 1 km/h floor keeps the time finite, and dividing by 3.6 turns km/h into m/s, so the
    // result is in seconds.
    speed = std::max(1.0, speed);
    return metres / (speed / 3.6);
  }
};

struct TableNetwork {
  std::map<std::uint64_t, std::pair<double, double>> Positions;
  std::set<std::uint64_t> Centroids;
  std::map<LinkKey, std::string> LinkCurves;
  std::map<LinkKey, double> StatedLengths;
  std::map<std::string, Curve> Curves;

  // Columns are read by position, so a reordered table header would shift every field read here.
  explicit TableNetwork(const std::filesystem::path& inputs) {
    const auto nodes = ReadCSVRows(inputs / "Nodes.csv");
    for (std::size_t i = 1; i < nodes.size(); ++i) {
      const std::uint64_t id = std::stoull(nodes[i][0]);
      Positions[id] = {std::stod(nodes[i][3]), std::stod(nodes[i][4])};
      if (nodes[i][2] == "Centroid") Centroids.insert(id);
    }
    const auto links = ReadCSVRows(inputs / "Links.csv");
    for (std::size_t i = 1; i < links.size(); ++i) {
      const LinkKey key{std::stoull(links[i][0]), std::stoull(links[i][1])};
      LinkCurves[key] = links[i][3];
      StatedLengths[key] = std::stod(links[i][5]);
    }
    const auto curves = ReadCSVRows(inputs / "Speed_flow_curves.csv");
    for (std::size_t i = 1; i < curves.size(); ++i) {
      const auto& f = curves[i];
      Curve curve;
      curve.Kind = f[0];
      // Curves of other kinds, such as CENT, keep every numeric field at zero.
      if (curve.Kind == "COBA") {
        curve.Speed0 = std::stod(f[5]);
        curve.Speed1 = std::stod(f[6]);
        curve.Speed2 = std::stod(f[7]);
        curve.FreeFlow = std::stod(f[8]);
        curve.Capacity = std::stod(f[9]);
        curve.Length = std::stod(f[11]);
        curve.LaneCount = std::stod(f[13]);
        curve.Dual = f[14] == "TRUE";
      } else if (curve.Kind == "BPR") {
        curve.Ta = std::stod(f[5]);
        curve.Ca = std::stod(f[6]);
      }
      // Curves are keyed by their Key column, which is the value each link's Cost_Curve field
      // names.
      Curves[f[3]] = curve;
    }
  }

  // The stated length, else the straight line between the two nodes.
  [[nodiscard]] double LengthOf(const LinkKey& link) const {
    const double stated = StatedLengths.at(link);
    // A stated length of zero or less falls back to the distance between the node coordinates, in
    // their own units.
    if (stated > 0.0) return stated;
    const auto& a = Positions.at(link.first);
    const auto& b = Positions.at(link.second);
    return std::hypot(b.first - a.first, b.second - a.second);
  }

  // Every link in Links.csv gets a cost, and a link absent from pcuFlows is costed at zero flow.
  [[nodiscard]] std::map<LinkKey, double> Costs(const std::map<LinkKey, double>& pcuFlows) const {
    std::map<LinkKey, double> costs;
    for (const auto& [link, curve] : LinkCurves) {
      const auto flow = pcuFlows.find(link);
      costs[link] =
          Curves.at(curve).Cost(flow == pcuFlows.end() ? 0.0 : flow->second, LengthOf(link));
    }
    return costs;
  }

  // Shortest path costs from `origin` to every node over the given link costs.
  [[nodiscard]] std::map<std::uint64_t, double> ShortestCosts(
      std::uint64_t origin, const std::map<LinkKey, double>& costs) const {
    std::map<std::uint64_t, std::vector<std::pair<std::uint64_t, double>>> out;
    for (const auto& [link, cost] : costs) out[link.first].emplace_back(link.second, cost);
    std::map<std::uint64_t, double> best;
    using Item = std::pair<double, std::uint64_t>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
    open.emplace(0.0, origin);
    while (!open.empty()) {
      const auto [cost, node] = open.top();
      open.pop();
      // A node can be queued more than once, so only its first pop, the cheapest, is kept.
      if (best.count(node) != 0) continue;
      best[node] = cost;
      for (const auto& [next, step] : out[node]) {
        if (best.count(next) == 0) open.emplace(cost + step, next);
      }
    }
    // Nodes that cannot be reached from the origin are absent from the result.
    return best;
  }

  // Inflow minus outflow at every node that is not a centroid, largest in size.
  [[nodiscard]] double LargestImbalance(const std::map<LinkKey, double>& flows) const {
    std::map<std::uint64_t, double> balance;
    for (const auto& [link, flow] : flows) {
      // Each link adds its flow at its head node and subtracts it at its tail node.
      balance[link.second] += flow;
      balance[link.first] -= flow;
    }
    double largest = 0.0;
    for (const auto& [node, value] : balance) {
      // Centroids are left out because demand starts and ends there.
      if (Centroids.count(node) == 0) largest = std::max(largest, std::fabs(value));
    }
    return largest;
  }
};

// (origin, destination) -> demand of an OD matrix CSV, times a factor.
inline std::map<LinkKey, double> ReadDemand(const std::filesystem::path& path, double factor) {
  std::map<LinkKey, double> demand;
  const auto rows = ReadCSVRows(path);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const auto& f = rows[i];
    // Rows whose first field does not start with a digit, such as the Key, PCU_Value and Units
    // rows, are skipped.
    if (f.size() < 3 || f[0].empty() || !std::isdigit(static_cast<unsigned char>(f[0][0])))
      continue;
    demand[{std::stoull(f[0]), std::stoull(f[1])}] = std::stod(f[2]) * factor;
  }
  return demand;
}

// (total travel time - shortest-path travel time) / shortest-path travel time
// of one fleet's flows, with link costs from the total PCU flows.
inline double RelativeGap(const TableNetwork& network, const std::map<LinkKey, double>& fleetFlows,
                          const std::map<LinkKey, double>& pcuFlows,
                          const std::map<LinkKey, double>& demand) {
  const auto costs = network.Costs(pcuFlows);
  double total = 0.0;
  for (const auto& [link, flow] : fleetFlows) total += flow * costs.at(link);
  double shortest = 0.0;
  std::map<std::uint64_t, std::map<std::uint64_t, double>> trees;
  for (const auto& [pair, trips] : demand) {
    // Zero demand and trips within one zone add nothing to the shortest-path total.
    if (trips <= 0.0 || pair.first == pair.second) continue;
    auto tree = trees.find(pair.first);
    // Each origin's Dijkstra run is cached, so it runs once however many destinations that origin
    // has.
    if (tree == trees.end())
      tree = trees.emplace(pair.first, network.ShortestCosts(pair.first, costs)).first;
    shortest += trips * tree->second.at(pair.second);
  }
  // For example, a total of 1010 s against a shortest-path total of 1000 s gives 0.01.
  return (total - shortest) / shortest;
}

}  // namespace flowbuild_test
