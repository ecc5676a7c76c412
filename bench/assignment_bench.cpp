// One Frank-Wolfe iteration against the shortest-path trees it needs, on a
// generated network of 1,000 nodes, 3,100 links and 400 zones: a 20 x 30
// grid of junctions joined both ways by BPR roads, and 400 zones each with
// a connector to and from one junction. The trees are grown one per zone on
// the same graph; the iteration grows the same trees and does everything
// else an iteration does (routing costs, all-or-nothing loading, step
// search, move, test). BM_IterationAgainstTrees times both in turn on the
// thread's CPU clock, so that a busy machine slows both alike, and the run
// ends with their ratio (the median over repetitions).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "assignment/NetworkBGL.h"
#include "assignment/TrafficFWAssignment.h"
#include "demand/Fleet.h"
#include "network/Network.h"
#include "network/NetworkLink.h"
#include "network/NetworkNode.h"
#include "network/ODMatrix.h"
#include "network/SpeedFlowCurve.h"

namespace {

constexpr std::uint64_t Rows = 20;
constexpr std::uint64_t Columns = 30;
constexpr std::uint64_t JunctionCount = Rows * Columns;  // IDs 1 .. 600
constexpr std::uint64_t ZoneCount = 400;                 // IDs 1001 .. 1400
constexpr std::uint64_t FirstZone = 1001;
constexpr std::uint32_t CurveCount = 16;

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

struct Fixture {
  Network network;
  ODMatrix matrix;
  StrongPtr<NetworkBGL> graph;
  std::unique_ptr<TrafficFWAssignment> assignment;
  std::vector<std::uint64_t> zones;

  Fixture() {
    std::mt19937 random(7);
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
    const auto junction = [](std::uint64_t r, std::uint64_t c) { return 1 + r * Columns + c; };
    for (std::uint64_t r = 0; r < Rows; ++r) {
      for (std::uint64_t c = 0; c < Columns; ++c) {
        const std::string key = CurveKey(curve(random));
        const auto metres = static_cast<double>(length(random));
        if (c + 1 < Columns) {
          AddLink(network, junction(r, c), junction(r, c + 1), key, metres);
          AddLink(network, junction(r, c + 1), junction(r, c), key, metres);
        }
        if (r + 1 < Rows) {
          AddLink(network, junction(r, c), junction(r + 1, c), key, metres);
          AddLink(network, junction(r + 1, c), junction(r, c), key, metres);
        }
      }
    }
    for (std::uint64_t z = 0; z < ZoneCount; ++z) {
      const std::uint64_t zone = FirstZone + z;
      const std::uint64_t at = 1 + (z * JunctionCount) / ZoneCount;
      AddNode(network, zone, NodeTypeCentroid);
      AddLink(network, zone, at, "CENT", 100.0);
      AddLink(network, at, zone, "CENT", 100.0);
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

    matrix.Key = "Cars";
    matrix.SetBaseYear(2019);
    if (!matrix.SetZones(zones)) std::abort();
    std::uniform_int_distribution<int> trips(0, 5);
    for (double& cell : matrix.Cells) cell = trips(random) * 0.5;

    graph = StrongPtr<NetworkBGL>(std::make_shared<NetworkBGL>());
    if (!graph->Create(network, false)) std::abort();
    assignment = std::make_unique<TrafficFWAssignment>(
        &network, &matrix, WeakPtr<NetworkBGL>(graph), 0, 1000000, 0.0, 20, 0.001);
    // Progress messages go nowhere.
    assignment->SetHandler([](const ErrorRecord*, const ErrorRecord*) {});
    if (assignment->IsFailed() || !assignment->PreAssign()) std::abort();
    // A few iterations, so that the flows are those of a run under way.
    for (int k = 0; k < 3; ++k) assignment->FrankWolfeIteration();
    if (assignment->IsFailed()) std::abort();
  }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void BM_FrankWolfeIteration(benchmark::State& run) {
  Fixture& f = Shared();
  for (auto _ : run) {
    if (!f.assignment->FrankWolfeIteration()) run.SkipWithError("iteration failed");
    ++f.assignment->Iteration;
  }
}

void BM_ShortestPathTrees(benchmark::State& run) {
  Fixture& f = Shared();
  // The weights the last iteration routed on.
  for (auto _ : run) {
    for (const std::uint64_t zone : f.zones) {
      if (!f.graph->CalculateShortestPaths(zone)) run.SkipWithError("tree failed");
    }
    benchmark::DoNotOptimize(f.graph->GetSettledOrder().data());
  }
}

double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// Both in turn, each timed on the thread's CPU clock, so that a busy machine
// slows both alike: the counter "ratio" is iteration time over tree time.
void BM_IterationAgainstTrees(benchmark::State& run) {
  Fixture& f = Shared();
  double trees = 0.0;
  double iterations = 0.0;
  for (auto _ : run) {
    const double start = ThreadSeconds();
    for (const std::uint64_t zone : f.zones) f.graph->CalculateShortestPaths(zone);
    const double middle = ThreadSeconds();
    f.assignment->FrankWolfeIteration();
    ++f.assignment->Iteration;
    iterations += ThreadSeconds() - middle;
    trees += middle - start;
  }
  run.counters["ratio"] = trees > 0.0 ? iterations / trees : 0.0;
}

// The console reporter, keeping the ratio of every run of
// BM_IterationAgainstTrees (one per repetition).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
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

BENCHMARK(BM_ShortestPathTrees)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrankWolfeIteration)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IterationAgainstTrees)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (!reporter.ratios.empty()) {
    std::sort(reporter.ratios.begin(), reporter.ratios.end());
    std::printf(
        "Frank-Wolfe iteration / shortest-path trees (thread CPU time, median of %zu): %.3f\n",
        reporter.ratios.size(), reporter.ratios[reporter.ratios.size() / 2]);
  }
  benchmark::Shutdown();
  return 0;
}
