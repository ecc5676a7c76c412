#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "RoutingTestSupport.h"
#include "assignment/TrafficFWAssignment.h"

namespace {

using namespace routing_test;

using FW = TrafficFWAssignment;

double Bpr(double ta, double ca, double q) { return ta * (1.0 + 0.15 * std::pow(q / ca, 4.0)); }

// The root of an increasing function on [lo, hi] by bisection.
double Root(const std::function<double(double)>& f, double lo, double hi) {
  for (int k = 0; k < 200; ++k) {
    const double middle = 0.5 * (lo + hi);
    (f(middle) > 0.0 ? hi : lo) = middle;
  }
  return 0.5 * (lo + hi);
}

class TwoRoutesFW : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadNetwork(network, "two_route");
    graph = MakeGraph(network, false);
  }
  std::map<LinkKey, double> Final(const FW& assignment, const std::string& fleet) const {
    return ColumnByLink(*StrongPtr<TrafficState>(assignment.GetState(FW::FinalFlowsKey)), fleet);
  }
  Network network;
  StrongPtr<NetworkBGL> graph;
};

// 2000 cars between a fast route (60 s free flow, capacity 1000) and a slow
// one (40 s, capacity 500): at the user equilibrium both routes cost the
// same, which fixes the split.
TEST_F(TwoRoutesFW, ReachesTheClosedFormEquilibrium) {
  ODMatrix matrix;
  LoadMatrix(matrix, "two_route");
  FW assignment(&network, &matrix, WeakPtr<NetworkBGL>(graph), 1, 50, 1e-9, 60, 1e-12);
  ASSERT_FALSE(assignment.IsFailed());
  ASSERT_TRUE(assignment.Assign()) << ::testing::PrintToString(MessageLines(assignment));

  const double fast =
      Root([](double a) { return Bpr(60, 1000, a) - Bpr(40, 500, 2000 - a); }, 0, 2000);
  const auto flows = Final(assignment, "Cars");
  EXPECT_NEAR(flows.at({3, 4}), fast, 1e-3);
  EXPECT_NEAR(flows.at({3, 5}), 2000 - fast, 1e-3);
  ExpectFlowConservation(flows, matrix, 1.0, 1e-6);
  const auto costs =
      ColumnByLink(*StrongPtr<TrafficState>(assignment.GetState(FW::FinalCostsKey)), "Cars");
  EXPECT_NEAR(costs.at({3, 4}), costs.at({3, 5}), 1e-6 * costs.at({3, 4}));
  // The final flows went into the network's flow state (post mode 1).
  EXPECT_EQ(ColumnByLink(*BaseState(network, FlowKey), "Cars"), flows);
  EXPECT_TRUE(assignment.Converged);
  EXPECT_LT(assignment.Iteration, 10u);
  EXPECT_EQ(MessageTexts(assignment).front(), "Completed pre-assignment step - OK!");
  EXPECT_EQ(MessageTexts(assignment).back(), "Completed post-assignment step - OK!");
}

// With lorries on the fast route and vans (1.5 PCU) assigned, the
// equilibrium is that of the PCU flows with the lorries included, in the
// routing as well as in the step search.
TEST_F(TwoRoutesFW, EquilibriumCountsThePreloadAndThePCUValue) {
  StrongPtr<TrafficState> base = BaseState(network, FlowKey);
  base->Cell(base->GetLinkIndex(3, 4), base->GetFleetIndex("Lorries")) = 200.0;  // 500 PCU
  ODMatrix matrix;
  LoadMatrix(matrix, "two_route");
  matrix.Key = "Vans";
  for (double& cell : matrix.Cells) cell *= 0.5;  // 1000 vans
  FW assignment(&network, &matrix, WeakPtr<NetworkBGL>(graph), 0, 50, 1e-9, 60, 1e-12);
  ASSERT_TRUE(assignment.Assign()) << ::testing::PrintToString(MessageLines(assignment));

  const double fast =
      Root([](double a) { return Bpr(60, 1000, 1.5 * a + 500) - Bpr(40, 500, 1.5 * (1000 - a)); },
           0, 1000);
  const auto flows = Final(assignment, "Vans");
  EXPECT_NEAR(flows.at({3, 4}), fast, 1e-3);
  EXPECT_NEAR(flows.at({3, 5}), 1000 - fast, 1e-3);
  const auto costs =
      ColumnByLink(*StrongPtr<TrafficState>(assignment.GetState(FW::FinalCostsKey)), "Vans");
  EXPECT_NEAR(costs.at({3, 4}), Bpr(60, 1000, 1.5 * fast + 500), 1e-6);
  // Post mode 0: the network keeps its states.
  EXPECT_EQ(ColumnByLink(*BaseState(network, FlowKey), "Vans").at({3, 4}), 0.0);
}

// The iteration limit ends the run after the iteration that reaches it,
// whose moved flows are the final ones; no lambda iteration leaves 0.5.
TEST_F(TwoRoutesFW, IterationAndLambdaLimits) {
  struct Case {
    const char* name;
    std::uint32_t maxIterations;
    std::uint32_t lambdaIterations;
    double lambdaCriterion;
    double lambda;
  };
  // Iteration 1 starts from everything on the slow route and routes
  // everything onto the fast one.
  const Case cases[] = {{"limit 0", 0, 20, 0.001, -1.0},
                        {"limit 1", 1, 20, 0.001, -1.0},
                        {"no lambda iteration", 1, 0, 0.001, 0.5},
                        {"wide lambda criterion", 1, 20, 1.0, 0.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ODMatrix matrix;
    LoadMatrix(matrix, "two_route");
    FW assignment(&network, &matrix, WeakPtr<NetworkBGL>(graph), 0, c.maxIterations, 0.001,
                  c.lambdaIterations, c.lambdaCriterion);
    ASSERT_TRUE(assignment.Assign());
    const auto texts = MessageTexts(assignment);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Frank-Wolfe Iteration: 1"), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Frank-Wolfe Iteration: 2"), 0);
    EXPECT_TRUE(
        HasMessage(assignment, "Frank-Wolfe assignment terminated because iteration limit [" +
                                   std::to_string(c.maxIterations) + "] was reached"));
    if (c.lambda > 0.0) {
      EXPECT_EQ(assignment.Lambda, c.lambda);
    }
    EXPECT_GT(assignment.Lambda, 0.0);
    EXPECT_LT(assignment.Lambda, 1.0);
    const auto flows = Final(assignment, "Cars");
    EXPECT_NEAR(flows.at({3, 4}), 2000 * assignment.Lambda, 1e-9);
    EXPECT_NEAR(flows.at({3, 5}), 2000 * (1 - assignment.Lambda), 1e-9);
  }
}

// Every all-or-nothing pass reports what its checks find, as it is built
// for that pass: a network of another year than the matrix warns once per
// pass, before the pass's iteration goes on.
TEST_F(TwoRoutesFW, EveryPassReportsItsChecks) {
  ODMatrix matrix;
  LoadMatrix(matrix, "two_route");
  network.Base_Year = 2020;
  FW assignment(&network, &matrix, WeakPtr<NetworkBGL>(graph), 0, 3, 0.0, 20, 0.001);
  ASSERT_TRUE(assignment.Assign()) << ::testing::PrintToString(MessageLines(assignment));
  std::vector<std::string> texts;
  for (const std::string& text : MessageTexts(assignment)) {
    if (text.find("year") != std::string::npos || text.find("Iteration:") != std::string::npos) {
      texts.push_back(text);
    }
  }
  const std::string year = "Network year [2020] does not match matrix year [2019]!";
  EXPECT_EQ(texts, (std::vector<std::string>{year, "Frank-Wolfe Iteration: 1", year,
                                             "Frank-Wolfe Iteration: 2", year,
                                             "Frank-Wolfe Iteration: 3", year}));
}

// A demand of zeros, with no flows of the fleet: the zero flows are the
// equilibrium; the run ends at its first test and succeeds.
TEST_F(TwoRoutesFW, ZeroDemandConvergesAtOnce) {
  StrongPtr<TrafficState> base = BaseState(network, FlowKey);
  base->Cell(base->GetLinkIndex(3, 4), base->GetFleetIndex("Lorries")) = 400.0;
  ODMatrix matrix;
  LoadMatrix(matrix, "two_route");
  for (double& cell : matrix.Cells) cell = 0.0;
  FW assignment(&network, &matrix, WeakPtr<NetworkBGL>(graph), 7, 20, 0.001, 20, 0.001);
  ASSERT_TRUE(assignment.Assign()) << ::testing::PrintToString(MessageLines(assignment));
  EXPECT_TRUE(HasMessage(assignment,
                         "Total current flow assigned to network is zero - no demand to assign!"));
  EXPECT_EQ(assignment.Iteration, 2u);
  for (const auto& [key, flow] : Final(assignment, "Cars")) EXPECT_EQ(flow, 0.0);
  // The final costs are those of the pre-load alone, written to the network (post mode 7).
  EXPECT_NEAR(ColumnByLink(*BaseState(network, CostKey), "Cars").at({3, 4}), Bpr(60, 1000, 1000),
              1e-9);
  EXPECT_NEAR(ColumnByLink(*BaseState(network, SpeedKey), "Cars").at({3, 5}), 3600.0 / 40.0, 1e-9);
}

TEST_F(TwoRoutesFW, FailuresAtConstructionAndInThePasses) {
  StrongPtr<NetworkBGL> gone = MakeGraph(network, false);
  WeakPtr<NetworkBGL> expired(gone);
  gone.Release();
  ODMatrix matrix;
  LoadMatrix(matrix, "two_route");
  FW noGraph(&network, &matrix, expired, 1, 20, 0.001, 20, 0.001);
  EXPECT_TRUE(noGraph.IsFailed());
  EXPECT_EQ(MessageLines(noGraph),
            std::vector<std::string>{"[FATAL!] : TrafficFWAssignment::TrafficFWAssignment() - "
                                     "Expired graph pointer in assignment constructor!"});
  EXPECT_TRUE(noGraph.States.Objects.empty());
  EXPECT_FALSE(noGraph.Assign());

  // A fleet that the network does not know: its states carry PCU 0 and no
  // pre-load, and the first pass cannot be built.
  matrix.Key = "Buses";
  FW unknown(&network, &matrix, WeakPtr<NetworkBGL>(graph), 1, 20, 0.001, 20, 0.001);
  ASSERT_FALSE(unknown.IsFailed());
  EXPECT_EQ(unknown.States.Objects.size(), 10u);
  StrongPtr<TrafficState> init(unknown.GetState(FW::InitFlowsKey));
  EXPECT_EQ(init->PCU_Values, std::vector<double>{0.0});
  EXPECT_FALSE(unknown.Assign());
  EXPECT_EQ(MessageTexts(unknown),
            (std::vector<std::string>{"Failed to set data for state '4000000' in assignment!",
                                      "Initial all-or-nothing assignment failed!"}));
  EXPECT_EQ(ColumnByLink(*BaseState(network, FlowKey), "Cars").at({3, 4}), 0.0);
}

// The relative gap of a result: total travel time against the travel time
// of every pair on its shortest path at the final costs, over the former.
double RelativeGap(Network& network, const ODMatrix& matrix, const std::map<LinkKey, double>& flows,
                   const StrongPtr<TrafficState>& costs) {
  double total = 0.0;
  for (const auto& [key, flow] : flows) {
    total += flow * costs->Cell(costs->GetLinkIndex(key.first, key.second), 0);
  }
  NetworkBGL check;
  EXPECT_TRUE(check.Create(network, false));
  EXPECT_TRUE(check.UpdateEdgeWeights(WeakPtr<TrafficState>(costs), matrix.Key));
  double shortest = 0.0;
  std::vector<LinkKey> path;
  const std::size_t n = matrix.Zones.size();
  for (const auto& [origin, o] : matrix.Zones) {
    EXPECT_TRUE(check.CalculateShortestPaths(origin));
    for (const auto& [destination, d] : matrix.Zones) {
      if (origin != destination)
        shortest += matrix.Cells[o * n + d] * check.GetShortestPath(destination, path);
    }
  }
  return (total - shortest) / total;
}

// On a congested network with every pair loaded and lorries on two links,
// every result keeps every vehicle and the relative gap (at the costs with
// the lorries) falls as the iterations grow.
TEST(FrankWolfeSmall, FlowsKeepEveryVehicleAndTheGapFalls) {
  double previousGap = 1.0;
  for (const std::uint32_t iterations : {2u, 20u, 200u}) {
    SCOPED_TRACE(std::to_string(iterations) + " iterations");
    Network network;
    LoadNetwork(network, "small");
    StrongPtr<TrafficState> base = BaseState(network, FlowKey);
    const std::uint32_t lorries = base->GetFleetIndex("Lorries");
    base->Cell(base->GetLinkIndex(10, 11), lorries) = 300.0;
    base->Cell(base->GetLinkIndex(12, 10), lorries) = 200.0;
    auto graph = MakeGraph(network, false);
    ODMatrix matrix;
    LoadMatrix(matrix, "small");
    for (double& cell : matrix.Cells) cell *= 40.0;
    FW assignment(&network, &matrix, WeakPtr<NetworkBGL>(graph), 0, iterations, 0.0, 40, 1e-10);
    ASSERT_TRUE(assignment.Assign()) << ::testing::PrintToString(MessageLines(assignment));
    const auto flows =
        ColumnByLink(*StrongPtr<TrafficState>(assignment.GetState(FW::FinalFlowsKey)), "Cars");
    ExpectFlowConservation(flows, matrix, 1.0, 1e-6);
    EXPECT_GT(flows.at({10, 12}), 0.0);  // 1 -> 3 spreads over both ways
    const double gap = RelativeGap(network, matrix, flows,
                                   StrongPtr<TrafficState>(assignment.GetState(FW::FinalCostsKey)));
    EXPECT_LT(gap, previousGap);
    previousGap = gap;
  }
  EXPECT_LT(previousGap, 5e-4);
}

}  // namespace
