// The weekly traffic table step on copies of the bundled example: its counts,
// and a table window that the simulation window does not contain.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "loading/InputTableSteps.h"
#include "loading/ProgramModel.h"
#include "loading/TimelineSteps.h"
#include "tests/unit/loading/LoadingTestSupport.h"

namespace {

using loading_test::CapturedLines;
using loading_test::ProjectTest;
using loading_test::RunSteps;

std::string Step(const std::string& level, const std::string& text) {
  return "[" + level + "] : FlowBuild::LoadAndCheckWeeklyTrafficTable() - " + text;
}

class TrafficTableStep : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    UseProjectFrom(ExampleProject());
  }

  void SetSimulation(const std::string& start, const std::string& end) {
    loading_test::WriteText(Inputs() / "Simulation_settings.csv",
                            "Keyword,Value\nStart," + start + "\nEnd," + end + "\n");
  }

  bool Run() {
    if (!RunSteps({LoadAndCheckSimulationSettings, LoadAndCheckVehicles, LoadAndCheckFleets}))
      return false;
    CapturedLines().clear();
    return LoadAndCheckWeeklyTrafficTable();
  }
};

// A table window equal to the simulation window is contained.
TEST_F(TrafficTableStep, CountsPeriodsAndActions) {
  ASSERT_TRUE(Run()) << Dump();
  ExpectLinesInOrder({
      Step("INFO", "Attempting to read '{P}/BaseInputs/Weekly_traffic.csv'..."),
      Step("INFO",
           "Created 48 table period definition(s) from '{P}/BaseInputs/Weekly_traffic.csv'!"),
      Step("INFO", "Created 144 action(s) from '{P}/BaseInputs/Weekly_traffic.csv'!"),
  });
  EXPECT_EQ(GlobalBaseTrafficTable.GetHandler(), nullptr);
}

// A table window beyond the simulation stops the chain: the WARNING resets the
// window, and a FATAL line names the file.
TEST_F(TrafficTableStep, WindowOutsideTheSimulationStopsWithAWarningAndAFatalLine) {
  SetSimulation("2021-01-01 00:00:00", "2021-06-30 23:59:59");
  EXPECT_FALSE(Run());
  ExpectLinesInOrder({
      Step(
          "WARNING!",
          "Weekly traffic table period ('2021-01-01 00:00:00 - 2021-12-31 23:59:59') is not contained within the "
          "simulation period ('2021-01-01 00:00:00 - 2021-06-30 23:59:59') - resetting!"),
      Step(
          "FATAL!",
          "Weekly traffic table '{P}/BaseInputs/Weekly_traffic.csv' does not lie within the simulation "
          "period!"),
  });
  ExpectNoLineWith("Created");
  EXPECT_EQ(GlobalBaseTrafficTable.Window.End, GlobalSimulation.Period.Window.End);
}

// An unset simulation bound (-1) is outside every table window, never the
// earliest second.
TEST_F(TrafficTableStep, UnsetSimulationBoundContainsNothing) {
  ASSERT_TRUE(RunSteps({LoadAndCheckSimulationSettings, LoadAndCheckVehicles, LoadAndCheckFleets}))
      << Dump();
  GlobalSimulation.Period.Window.Start = -1;
  CapturedLines().clear();
  EXPECT_FALSE(LoadAndCheckWeeklyTrafficTable());
  EXPECT_EQ(CapturedLines().size(), 3U) << Dump();
  ExpectNoLineWith("Created");
}

TEST_F(TrafficTableStep, TableWithoutEntriesFailsInTheReader) {
  loading_test::WriteText(Inputs() / "Weekly_traffic.csv",
                          "Keyword,Day,Time,Fleet,Action,Scale,File,In,Out,O1,O2,O3,O4\n"
                          "Day_Type,Single\nTime_Type,Hourly\nStart_Date,2021-01-01 00:00:00\n"
                          "End_Date,2021-12-31 23:59:59\nFleet_Count,1\nFleet,Baseline\n");
  // The periods exist but hold no action.
  ASSERT_FALSE(Run());
  ExpectLinesInOrder({
      Step("INFO",
           "Created 24 table period definition(s) from '{P}/BaseInputs/Weekly_traffic.csv'!"),
      Step("FATAL!", "Failed to create any actions from '{P}/BaseInputs/Weekly_traffic.csv'!"),
  });
}

}  // namespace
