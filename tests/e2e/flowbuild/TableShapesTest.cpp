// FlowBuild on the small fixture project with weekly tables of two shapes: one
// whose every period is assigned (no scale periods: reported, and the run
// goes on to write its outputs) and one without any assigned period (the run
// fails before any action and writes nothing).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e/flowbuild/FlowBuildSupport.h"

namespace {

namespace fs = std::filesystem;
using flowbuild_test::Line;
using flowbuild_test::ProjectCopy;

const fs::path Fixture = fs::path(RTC_TEST_DATA) / "loading" / "Project";

std::string Table(const std::string& baselineAction, const std::string& constructionAction) {
  std::string table =
      "Keyword,Day,Time,Fleet,Action,Scale,File,In,Out,O1,O2,O3,O4\n"
      "Day_Type,Single\nTime_Type,Hourly\nStart_Date,2019-01-01 00:00:00\n"
      "End_Date,2019-12-31 23:59:59\nFleet_Count,2\nFleet,Baseline\nFleet,Construction\n";
  for (int t = 0; t < 24; ++t) {
    table += "Entry,0," + std::to_string(t) + ",Baseline," + baselineAction + "\n";
    table += "Entry,0," + std::to_string(t) + ",Construction," + constructionAction + "\n";
  }
  return table;
}

const char* const Route =
    "A,B,Value\nKey,Baseline,x\nStart,2019-01-07 08:00:00,x\nEnd,2019-01-07 08:59:59,x\n"
    "PCU_Value,1,x\nUnits,veh,x\n1,2,40\n2,3,40\n3,4,40\n4,5,40\n";

TEST(TableShapes, EveryPeriodAssignedRunsWithoutScaleStage) {
  const ProjectCopy project(Fixture);
  flowbuild_test::WriteText(project.Inputs() / "Route.csv", Route);
  flowbuild_test::WriteText(project.Inputs() / "Weekly_traffic.csv",
                            Table("FIX,1.0,Route,CSV,JSON,ADD", "FIX,0.5,Route,CSV,JSON,ADD"));
  const rtc_test::ProgramRun run = project.Run();
  ASSERT_EQ(run.ExitStatus, 0) << run.Output;
  EXPECT_TRUE(run.HasLine("[INFO] : BaseTrafficProcessor::DoProcessing() - Scale Periods:\t0"))
      << run.Output;
  EXPECT_TRUE(run.HasLine(
      "[INFO] : BaseTrafficProcessor::DoScalePeriodProcessing() - No scale periods found - nothing to scale."))
      << run.Output;
  EXPECT_EQ(run.LinesWith("PROCESSING COMPLETE").size(), 1U);
  EXPECT_EQ(project.OutputNames().size(), 48U + 2U);
  // Each hour starts from zero flows: the fleet's column holds one hour's route, scaled.
  const auto flows = flowbuild_test::ColumnByLink(
      flowbuild_test::ReadState(project.Outputs() / "0_23_Construction.json"));
  EXPECT_DOUBLE_EQ(flows.at({2, 3}), 20.0);
  EXPECT_DOUBLE_EQ(flows.at({3, 2}), 0.0);
}

TEST(TableShapes, NoAssignedPeriodFailsBeforeAnyAction) {
  const ProjectCopy project(Fixture);
  flowbuild_test::WriteText(project.Inputs() / "Weekly_traffic.csv",
                            Table("ZER,NA,NA,NA,JSON", "ZER,NA,NA,NA,JSON"));
  const rtc_test::ProgramRun run = project.Run();
  EXPECT_EQ(run.ExitStatus, 1) << run.Output;
  EXPECT_TRUE(run.HasLine(
      "[FATAL!] : BaseTrafficProcessor::DoModelPeriodProcessing() - NULL table pointer or no model periods found!"))
      << run.Output;
  EXPECT_TRUE(run.LinesWith("Processing action").empty());
  EXPECT_TRUE(project.OutputNames().empty());
}

}  // namespace
