// The order in which FlowBuild runs a period's actions, and the split of a
// table into model and scale periods, on periods built from "Entry" lines.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "apps/flowbuild/PeriodProcessing.h"
#include "assignment/BaseTrafficEntryManagerAllocationFunction.h"
#include "loading/ProgramModel.h"
#include "network/Network.h"

namespace {

const std::string Inputs = std::string(RTC_TEST_DATA) + "/loading/Project/BaseInputs/";

// The fixture project's network with its base traffic states: fleet Baseline
// (cars, vans and a few lorries) and fleet Construction (vans and lorries,
// the larger PCU value).
class PeriodProcessing : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_network.Vehicles.ReadFromCSV(Inputs + "Vehicles_sim_table.csv"));
    ASSERT_TRUE(m_network.Fleets.ReadFromCSV(Inputs + "Fleets_sim_table.csv"));
    ASSERT_TRUE(m_network.Cost_Curves.ReadFromCSV(Inputs + "Speed_flow_curves.csv"));
    ASSERT_TRUE(m_network.Nodes.ReadFromCSV(Inputs + "Nodes.csv"));
    ASSERT_TRUE(m_network.Links.ReadFromCSV(Inputs + "Links.csv"));
    ASSERT_TRUE(m_network.BindLinksToNodes(false));
    m_network.SetBaseYear(2019);
    ASSERT_TRUE(m_network.InitialiseBaseTrafficStates(false));
    ASSERT_GT(m_network.GetFleetPCUValue("Construction"), m_network.GetFleetPCUValue("Baseline"));
  }

  // Adds the action of an "Entry" line to the period.
  static void Add(PeriodTrafficEntry& period, const std::string& line) {
    const std::size_t codeStart =
        line.find(',', line.find(',', line.find(',', line.find(',') + 1) + 1) + 1) + 1;
    std::unique_ptr<BaseTrafficEntry> action = CreateEntryFromCode(line.substr(codeStart, 3));
    ASSERT_TRUE(action);
    ASSERT_TRUE(action->InitialiseFromCSV(line)) << line;
    ASSERT_TRUE(period.AddObject(action.release())) << line;
  }

  static std::vector<std::string> Order(const PeriodTrafficEntry& period) {
    std::vector<std::string> keys;
    for (const ProcessingOrderRecord& record : period.ProcessingOrder) keys.push_back(record.Key);
    return keys;
  }

  Network m_network;
};

TEST_F(PeriodProcessing, KindFirstThenTheLargerPCUValue) {
  PeriodTrafficEntry period(0, 7);
  Add(period, "Entry,0,7,Baseline,BAS,1.0,Cars,CSV,JSON");
  Add(period, "Entry,0,7,Construction,BAS,1.0,Works,CSV,JSON");
  Add(period, "Entry,0,7,Buses,PRE,1.0,Preload,CSV,JSON,ADD");
  ASSERT_EQ(SetProcessingOrder(period, &m_network), 3U);
  EXPECT_EQ(Order(period), (std::vector<std::string>{"Buses", "Construction", "Baseline"}));
  // A fleet the flow state does not list counts with PCU value 0.0.
  EXPECT_EQ(period.ProcessingOrder[0].PCUValue, 0.0);
  EXPECT_EQ(period.ProcessingOrder[1].PCUValue, m_network.GetFleetPCUValue("Construction"));
}

TEST_F(PeriodProcessing, ScaledActionsOfAModelPeriodRunLast) {
  PeriodTrafficEntry period(0, 8);
  Add(period, "Entry,0,8,Baseline,SCA,1.5,NA,JSON,JSON,0,7,Baseline");
  Add(period, "Entry,0,8,Construction,FWO,1.0,Works,CSV,JSON,20,20,0.001,0.001");
  ASSERT_EQ(SetProcessingOrder(period, &m_network), 2U);
  EXPECT_EQ(Order(period), (std::vector<std::string>{"Construction", "Baseline"}));
}

// Actions equal in kind and PCU value keep the fleets' natural order, so that
// the same inputs always run in the same order.
TEST_F(PeriodProcessing, TiesKeepTheFleetsNaturalOrder) {
  PeriodTrafficEntry period(1, 3);
  for (const char* fleet : {"Fleet10", "Fleet2", "Fleet1"}) {
    Add(period, std::string("Entry,1,3,") + fleet + ",ZER,NA,NA,NA,JSON");
  }
  ASSERT_EQ(SetProcessingOrder(period, &m_network), 3U);
  EXPECT_EQ(Order(period), (std::vector<std::string>{"Fleet1", "Fleet2", "Fleet10"}));
}

TEST_F(PeriodProcessing, OrderFailsWithoutNetworkOrActions) {
  PeriodTrafficEntry period(0, 0);
  EXPECT_EQ(SetProcessingOrder(period, nullptr), 0U);
  EXPECT_EQ(SetProcessingOrder(period, &m_network), 0U);
  std::vector<std::string> lines;
  for (const ErrorRecord& record : period.Records) lines.push_back(record.FormatMessage());
  EXPECT_EQ(
      lines,
      (std::vector<std::string>{
          "[FATAL!] : PeriodTrafficEntry::SetProcessingOrder() - Network pointer is NULL!",
          "[FATAL!] : PeriodTrafficEntry::SetProcessingOrder() - Processing order container is empty!",
      }));
  EXPECT_FALSE(DoScaleProcessing(period, &m_network, "in", "out"));
}

}  // namespace
