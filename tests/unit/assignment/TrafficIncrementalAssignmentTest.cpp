#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "RoutingTestSupport.h"
#include "assignment/TrafficIncrementalAssignment.h"

namespace {

using namespace routing_test;

using INC = TrafficIncrementalAssignment;

double Bpr(double ta, double ca, double q) { return ta * (1.0 + 0.15 * std::pow(q / ca, 4.0)); }

class TwoRoutesINC : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadNetwork(network, "two_route");
    LoadMatrix(matrix, "two_route");
  }
  // Constructs, sets up and, when that succeeded, assigns.
  bool Run(INC& assignment) {
    assignment.InitialiseBaseTrafficStates();
    assignment.Initialise();
    if (assignment.IsFailed()) return false;
    return assignment.Assign();
  }
  std::map<LinkKey, double> Column(const INC& assignment, std::uint64_t key) const {
    return ColumnByLink(*StrongPtr<TrafficState>(assignment.GetState(key)), matrix.Key);
  }
  Network network;
  ODMatrix matrix;
};

// 2000 cars, fast route 60 s (capacity 1000), slow route 40 s (capacity 500).
// The initial run puts all 2000 on the slow route: 40 x (1 + 0.15 x 4^4) =
// 1576 s there. Each increment routes 500 on the weighted costs w, then
// w := 0.25 w + 0.75 c, c the costs of everything loaded so far:
//   0: fast (60 < 1576)       c = 60.5625 / 40   w = 60.421875 / 424
//   1: fast (60.42 < 424)     c = 69 / 40        w = 66.85546875 / 136
//   2: fast (66.86 < 136)     c = 105.5625 / 40  w = 95.8857421875 / 64
//   3: slow (64 < 95.89)      c = 105.5625 / 46  w = 103.143310546875 / 50.5
TEST_F(TwoRoutesINC, FourIncrementsOnSmoothedCosts) {
  INC assignment(&network, &matrix, 1);
  ASSERT_TRUE(Run(assignment)) << ::testing::PrintToString(MessageLines(assignment));
  EXPECT_TRUE(assignment.Records.empty()) << ::testing::PrintToString(MessageLines(assignment));

  const auto flows = Column(assignment, INC::FinalFlowsKey);
  EXPECT_DOUBLE_EQ(flows.at({3, 4}), 1500.0);
  EXPECT_DOUBLE_EQ(flows.at({3, 5}), 500.0);
  ExpectFlowConservation(flows, matrix, 1.0, 1e-9);

  const auto initial = Column(assignment, INC::InitialCostsKey);
  EXPECT_DOUBLE_EQ(initial.at({3, 4}), 60.0);
  EXPECT_DOUBLE_EQ(initial.at({3, 5}), Bpr(40, 500, 2000));
  const auto weighted = Column(assignment, INC::WeightedCostsKey);
  EXPECT_DOUBLE_EQ(weighted.at({3, 4}), 103.143310546875);
  EXPECT_DOUBLE_EQ(weighted.at({3, 5}), 50.5);
  const auto previous = Column(assignment, INC::PreviousCostsKey);
  EXPECT_DOUBLE_EQ(previous.at({3, 4}), 95.8857421875);
  EXPECT_DOUBLE_EQ(previous.at({3, 5}), 64.0);
  const auto costs = Column(assignment, INC::FinalCostsKey);
  EXPECT_DOUBLE_EQ(costs.at({3, 4}), 105.5625);
  EXPECT_DOUBLE_EQ(costs.at({3, 5}), 46.0);
  EXPECT_DOUBLE_EQ(Column(assignment, INC::FinalSpeedsKey).at({3, 5}), 3600.0 / 46.0);

  // Post mode 1: the flows, and only they, went into the network.
  EXPECT_EQ(ColumnByLink(*BaseState(network, FlowKey), "Cars"), flows);
  EXPECT_EQ(ColumnByLink(*BaseState(network, CostKey), "Cars").at({3, 4}), 0.0);
}

// Flows of the fleet already on the network are part of the result once,
// not once per increment.
TEST_F(TwoRoutesINC, FleetsOwnFlowsAreAddedOnce) {
  StrongPtr<TrafficState> base = BaseState(network, FlowKey);
  const std::uint32_t cars = base->GetFleetIndex("Cars");
  base->Cell(base->GetLinkIndex(1, 3), cars) = 100.0;  // connectors: their costs stay 0
  base->Cell(base->GetLinkIndex(4, 2), cars) = 100.0;
  INC assignment(&network, &matrix, 0);
  ASSERT_TRUE(Run(assignment)) << ::testing::PrintToString(MessageLines(assignment));
  const auto flows = Column(assignment, INC::FinalFlowsKey);
  EXPECT_DOUBLE_EQ(flows.at({1, 3}), 2100.0);
  EXPECT_DOUBLE_EQ(flows.at({4, 2}), 2100.0);
  EXPECT_DOUBLE_EQ(flows.at({3, 4}), 1500.0);
  EXPECT_DOUBLE_EQ(flows.at({3, 5}), 500.0);
  // Post mode 0: the network keeps its own.
  EXPECT_EQ(ColumnByLink(*BaseState(network, FlowKey), "Cars").at({1, 3}), 100.0);
}

// No demand: nothing is loaded; the final speeds and costs are those of the
// pre-load alone, and the post mode writes flows and costs (5), not speeds.
TEST_F(TwoRoutesINC, ZeroDemandAndPostModes) {
  StrongPtr<TrafficState> base = BaseState(network, FlowKey);
  base->Cell(base->GetLinkIndex(3, 4), base->GetFleetIndex("Lorries")) = 200.0;  // 500 PCU
  for (double& cell : matrix.Cells) cell = 0.0;
  INC assignment(&network, &matrix, 5);
  ASSERT_TRUE(Run(assignment)) << ::testing::PrintToString(MessageLines(assignment));
  for (const auto& [key, flow] : Column(assignment, INC::FinalFlowsKey)) EXPECT_EQ(flow, 0.0);
  EXPECT_DOUBLE_EQ(Column(assignment, INC::FinalCostsKey).at({3, 4}), Bpr(60, 1000, 500));
  StrongPtr<TrafficState> preload(assignment.GetState(INC::PreloadFlowsKey));
  EXPECT_EQ(preload->Key, "Pre-Load_Flows");
  EXPECT_EQ(preload->Units, "pcu");
  EXPECT_EQ(preload->PCU_Values, std::vector<double>{1.0});
  EXPECT_DOUBLE_EQ(preload->Cell(preload->GetLinkIndex(3, 4), 0), 500.0);

  EXPECT_DOUBLE_EQ(ColumnByLink(*BaseState(network, CostKey), "Cars").at({3, 4}),
                   Bpr(60, 1000, 500));
  EXPECT_EQ(ColumnByLink(*BaseState(network, SpeedKey), "Cars").at({3, 4}), 0.0);
}

TEST_F(TwoRoutesINC, Failures) {
  // A fleet that the network's flow state does not list.
  matrix.Key = "Buses";
  INC unknown(&network, &matrix, 1);
  EXPECT_FALSE(Run(unknown));
  EXPECT_EQ(MessageLines(unknown),
            std::vector<std::string>{"[ERROR!] : TrafficIncrementalAssignment::"
                                     "InitialiseBaseTrafficStates() - Failed to set data for state "
                                     "'5000000'!"});

  // Demand between zones the network does not connect: the initial run fails.
  matrix.Key = "Cars";
  ASSERT_TRUE(matrix.SetValue(2, 1, 5.0));
  INC disconnected(&network, &matrix, 1);
  EXPECT_FALSE(Run(disconnected));
  EXPECT_EQ(MessageTexts(disconnected),
            (std::vector<std::string>{"Failed to obtain shortest path! [Iteration '2_1']",
                                      "Failed to calculate initial cost state data!"}));
  EXPECT_EQ(ColumnByLink(*BaseState(network, FlowKey), "Cars").at({3, 4}), 0.0);

  // A network without links gives no graph.
  Network empty;
  INC noGraph(&empty, &matrix, 1);
  noGraph.Initialise();
  EXPECT_TRUE(noGraph.IsFailed());
  EXPECT_TRUE(HasMessage(noGraph, "Failed to create graph from network!"));
}

// Congested, every pair loaded: the four quarters together keep every vehicle.
TEST(IncrementalSmall, FlowsKeepEveryVehicle) {
  Network network;
  LoadNetwork(network, "small");
  ODMatrix matrix;
  LoadMatrix(matrix, "small");
  for (double& cell : matrix.Cells) cell *= 40.0;
  INC assignment(&network, &matrix, 7);
  assignment.InitialiseBaseTrafficStates();
  assignment.Initialise();
  ASSERT_TRUE(assignment.Assign()) << ::testing::PrintToString(MessageLines(assignment));
  const auto flows =
      ColumnByLink(*StrongPtr<TrafficState>(assignment.GetState(INC::FinalFlowsKey)), "Cars");
  ExpectFlowConservation(flows, matrix, 1.0, 1e-9);
  EXPECT_GT(flows.at({10, 12}), 0.0);  // later quarters of 1 -> 3 avoid the loaded 11 -> 12
  EXPECT_EQ(ColumnByLink(*BaseState(network, FlowKey), "Cars"), flows);
}

}  // namespace
