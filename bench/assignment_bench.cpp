// One Frank-Wolfe iteration against its floor: a plain Boost Dijkstra tree
// per origin over a plain adjacency list with the same weights.
//
// The network is generated at the size of Chicago Sketch: a 20 x 25 grid of
// junctions joined both ways by BPR roads, 145 diagonal roads (both ways)
// between cells chosen at random, and 400 zones each with a connector to and
// from one junction: 900 nodes, 3,000 links, 400 zones. The floor is
// boost::dijkstra_shortest_paths with its own defaults over
// adjacency_list<vecS, vecS, directedS> whose edges carry the weights the
// iteration last routed on, one tree per origin. The iteration does all an
// iteration does (routing costs, the all-or-nothing pass with its trees and
// loading, step search, move, test).
//
// BM_IterationAgainstFloor runs the two in turn, each timed on the thread's
// CPU clock so that a busy machine slows both alike; each repetition gives
// one ratio (iteration over floor), and the run ends with their median and
// range, and with the allocations of one iteration: all of them, and those
// of its step search, move and flow update alone.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include "assignment/NetworkBGL.h"
#include "assignment/TrafficFWAssignment.h"
#include "core/Platform.h"
#include "demand/Fleet.h"
#include "network/Network.h"
#include "network/NetworkLink.h"
#include "network/NetworkNode.h"
#include "network/ODMatrix.h"
#include "network/SpeedFlowCurve.h"

namespace {

// Every allocation of the program, counted.
std::size_t AllocationCount = 0;

}  // namespace

// The replacements hand every block to malloc and back to free: GCC cannot
// see that they pair, and would warn at every delete it inlines.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  ++AllocationCount;
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t /*size*/) noexcept { std::free(memory); }
#pragma GCC diagnostic pop

namespace {

constexpr std::uint64_t Rows = 20;
constexpr std::uint64_t Columns = 25;
constexpr std::uint64_t JunctionCount = Rows * Columns;  // IDs 1 .. 500
constexpr std::uint64_t DiagonalCount = 145;
constexpr std::uint64_t ZoneCount = 400;  // IDs 1001 .. 1400
constexpr std::uint64_t FirstZone = 1001;
constexpr std::uint32_t CurveCount = 16;

using BareGraph =
    boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                          boost::property<boost::edge_weight_t, double>>;
using BareVertex = boost::graph_traits<BareGraph>::vertex_descriptor;

// "R" and the number, appended (g++ 12 warns falsely on "R" + text when optimising).
std::string CurveKey(std::uint32_t number) {
  std::string key("R");
  key += std::to_string(number);
  return key;
}

void AddNode(Network& network, std::uint64_t id, std::uint32_t type) {
  auto node = std::make_unique<NetworkNode>();
  node->ID1 = id;
  node->Key = std::to_string(id);
  node->Node_Type = type;
  if (!network.Nodes.AddObject(node.release())) std::abort();
}

void AddLink(Network& network, std::uint64_t a, std::uint64_t b, const std::string& curve,
             double length) {
  auto link = std::make_unique<NetworkLink>();
  link->ID1 = a;
  link->ID2 = b;
  link->Key = FormatLinkKey(a, b);
  link->Cost_Curve = curve;
  link->Length = length;
  if (!network.Links.AddObject(link.release())) std::abort();
}

void AddRoad(Network& network, std::uint64_t a, std::uint64_t b, const std::string& curve,
             double length) {
  AddLink(network, a, b, curve, length);
  AddLink(network, b, a, curve, length);
}

struct Fixture {
  Network network;
  ODMatrix matrix;
  StrongPtr<NetworkBGL> graph;
  std::unique_ptr<TrafficFWAssignment> assignment;
  std::vector<std::uint64_t> zones;
  // The floor's graph, its maps and the zones' vertices.
  BareGraph bare;
  std::vector<BareVertex> barePredecessors;
  std::vector<double> bareDistances;
  std::vector<BareVertex> bareOrigins;

  Fixture() {
    std::mt19937 random(7);
    BuildNetwork(random);
    BuildDemand(random);

    graph = StrongPtr<NetworkBGL>(std::make_shared<NetworkBGL>());
    if (!graph->Create(network, false)) std::abort();
    assignment = std::make_unique<TrafficFWAssignment>(
        &network, &matrix, WeakPtr<NetworkBGL>(graph), 0, 1000000, 0.0, 20, 0.001);
    // Progress messages go nowhere.
    assignment->SetHandler([](const ErrorRecord*, const ErrorRecord*) {});
    if (assignment->IsFailed() || !assignment->PreAssign()) std::abort();
    // A few iterations, so that the flows are those of a run under way.
    for (int k = 0; k < 3; ++k) {
      assignment->FrankWolfeIteration();
      ++assignment->Iteration;
    }
    if (assignment->IsFailed()) std::abort();
    BuildFloor();
  }

  void BuildNetwork(std::mt19937& random) {
    for (std::uint32_t c = 0; c < CurveCount; ++c) {
      auto curve = std::make_unique<BPRFunction>();
      curve->Key = CurveKey(c);
      curve->Ta = 25.0 + 4.0 * c;
      curve->Ca = 1200.0 + 150.0 * c;
      if (!network.Cost_Curves.AddObject(curve.release())) std::abort();
    }
    auto connector = std::make_unique<CentroidFunction>();
    connector->Key = "CENT";
    if (!network.Cost_Curves.AddObject(connector.release())) std::abort();

    for (std::uint64_t id = 1; id <= JunctionCount; ++id) AddNode(network, id, NodeTypeJunction);
    std::uniform_int_distribution<std::uint32_t> curve(0, CurveCount - 1);
    std::uniform_int_distribution<int> length(300, 1200);
    const auto road = [&]() { return std::make_pair(CurveKey(curve(random)), length(random)); };
    const auto junction = [](std::uint64_t r, std::uint64_t c) { return 1 + r * Columns + c; };
    for (std::uint64_t r = 0; r < Rows; ++r) {
      for (std::uint64_t c = 0; c < Columns; ++c) {
        if (c + 1 < Columns) {
          const auto [key, metres] = road();
          AddRoad(network, junction(r, c), junction(r, c + 1), key, metres);
        }
        if (r + 1 < Rows) {
          const auto [key, metres] = road();
          AddRoad(network, junction(r, c), junction(r + 1, c), key, metres);
        }
      }
    }
    std::vector<std::uint64_t> cells;
    for (std::uint64_t r = 0; r + 1 < Rows; ++r) {
      for (std::uint64_t c = 0; c + 1 < Columns; ++c) cells.push_back(junction(r, c));
    }
    std::shuffle(cells.begin(), cells.end(), random);
    for (std::uint64_t k = 0; k < DiagonalCount; ++k) {
      const auto [key, metres] = road();
      AddRoad(network, cells[k], cells[k] + Columns + 1, key, 1.4 * metres);
    }
    for (std::uint64_t z = 0; z < ZoneCount; ++z) {
      const std::uint64_t zone = FirstZone + z;
      AddNode(network, zone, NodeTypeCentroid);
      AddRoad(network, zone, 1 + (z * JunctionCount) / ZoneCount, "CENT", 100.0);
      zones.push_back(zone);
    }
    if (!network.BindLinksToCostCurves(false)) std::abort();

    auto fleet = std::make_unique<Fleet>();
    fleet->Key = "Cars";
    if (!network.Fleets.AddObject(fleet.release())) std::abort();
    network.SetBaseYear(2019);
    if (!network.InitialiseBaseTrafficStates(false)) std::abort();
    StrongPtr<TrafficState>(
        network.BaseStates.GetState(Network::FlowStateKey, Network::FlowStateKey))
        ->SetFleetPCUValue("Cars", 1.0);
  }

  void BuildDemand(std::mt19937& random) {
    matrix.Key = "Cars";
    matrix.SetBaseYear(2019);
    if (!matrix.SetZones(zones)) std::abort();
    std::uniform_int_distribution<int> trips(0, 5);
    for (double& cell : matrix.Cells) cell = trips(random) * 0.5;
  }

  // The same vertices (nodes in ascending ID) and edges (links in key order)
  // as the routing graph, weighted as the iteration last routed.
  void BuildFloor() {
    std::vector<std::uint64_t> nodes;
    for (const auto& entry : network.Nodes.Objects) nodes.push_back(entry.first);
    const auto vertexOf = [&nodes](std::uint64_t id) {
      return static_cast<BareVertex>(std::lower_bound(nodes.begin(), nodes.end(), id) -
                                     nodes.begin());
    };
    for (std::size_t k = 0; k < nodes.size(); ++k) boost::add_vertex(bare);
    std::uint32_t position = 0;
    for (const auto& entry : network.Links.Objects) {
      boost::add_edge(vertexOf(entry.first.first), vertexOf(entry.first.second),
                      graph->GetEdgeWeight(position++), bare);
    }
    barePredecessors.assign(nodes.size(), 0);
    bareDistances.assign(nodes.size(), 0.0);
    for (const std::uint64_t zone : zones) bareOrigins.push_back(vertexOf(zone));
  }

  void FloorTrees() {
    for (const BareVertex origin : bareOrigins) {
      boost::dijkstra_shortest_paths(
          bare, origin,
          boost::predecessor_map(
              boost::make_iterator_property_map(barePredecessors.begin(),
                                                boost::get(boost::vertex_index, bare)))
              .distance_map(boost::make_iterator_property_map(
                  bareDistances.begin(), boost::get(boost::vertex_index, bare))));
    }
    benchmark::DoNotOptimize(bareDistances.data());
  }

  void Iteration() {
    assignment->FrankWolfeIteration();
    ++assignment->Iteration;
  }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void BM_FloorTrees(benchmark::State& run) {
  Fixture& f = Shared();
  for (auto _ : run) f.FloorTrees();
}

void BM_RoutingGraphTrees(benchmark::State& run) {
  Fixture& f = Shared();
  for (auto _ : run) {
    for (const std::uint64_t zone : f.zones) {
      if (!f.graph->CalculateShortestPaths(zone)) run.SkipWithError("tree failed");
    }
    benchmark::DoNotOptimize(f.graph->GetSettledOrder().data());
  }
}

void BM_FrankWolfeIteration(benchmark::State& run) {
  Fixture& f = Shared();
  for (auto _ : run) {
    f.Iteration();
    if (f.assignment->IsFailed()) run.SkipWithError("iteration failed");
  }
}

double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// The floor and the iteration in turn: the counter "ratio" is iteration time
// over floor time.
void BM_IterationAgainstFloor(benchmark::State& run) {
  Fixture& f = Shared();
  double floor = 0.0;
  double iterations = 0.0;
  for (auto _ : run) {
    const double start = ThreadSeconds();
    f.FloorTrees();
    const double middle = ThreadSeconds();
    f.Iteration();
    iterations += ThreadSeconds() - middle;
    floor += middle - start;
  }
  run.counters["ratio"] = floor > 0.0 ? iterations / floor : 0.0;
}

// The console reporter, keeping the ratio of every run of
// BM_IterationAgainstFloor (one per repetition).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Counters as columns; colours only where the programs write them (core/Platform.h).
  RatioReporter() : ConsoleReporter(ConsoleColoursEnabled() ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const auto ratio = run.counters.find("ratio");
      if (ratio != run.counters.end()) ratios.push_back(ratio->second.value);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::vector<double> ratios;
};

}  // namespace

BENCHMARK(BM_FloorTrees)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoutingGraphTrees)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrankWolfeIteration)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IterationAgainstFloor)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (!reporter.ratios.empty()) {
    std::sort(reporter.ratios.begin(), reporter.ratios.end());
    const std::size_t n = reporter.ratios.size();
    const double median = n % 2 == 1 ? reporter.ratios[n / 2]
                                     : 0.5 * (reporter.ratios[n / 2 - 1] + reporter.ratios[n / 2]);
    std::printf(
        "Frank-Wolfe iteration / Boost Dijkstra floor (thread CPU time, %zu runs): median %.3f, "
        "range %.3f to %.3f\n",
        n, median, reporter.ratios.front(), reporter.ratios.back());
  }

  // One whole iteration (its messages allocate), then the step search, the
  // move and the flow update of the next one again on their own.
  Fixture& f = Shared();
  std::size_t before = AllocationCount;
  f.Iteration();
  const std::size_t iteration = AllocationCount - before;
  before = AllocationCount;
  f.assignment->CalculateLambda();
  f.assignment->CalculateLambdaFlows();
  f.assignment->UpdateInitialFlows();
  std::printf(
      "Allocations: %zu in one iteration (its messages), %zu in a step search, move and "
      "flow update\n",
      iteration, AllocationCount - before);
  benchmark::Shutdown();
  return 0;
}
