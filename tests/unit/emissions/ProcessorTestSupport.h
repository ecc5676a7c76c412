#pragma once

// A small project for the pollutant processor, built in a scratch folder:
// three links (an urban link of 2000 m, a rural link whose length comes from
// its 250 m polyline, and a connector), the fleets Baseline and
// Construction, pollutant tables of NOx (Baseline by flow and length,
// Construction by flow) and Noise, their units, and one timetable period
// on Sunday 5 January 2020 whose hourly flow and speed states the tests write.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EmissionsTestSupport.h"
#include "core/ErrorManager.h"
#include "core/TimeWindow.h"
#include "emissions/PeriodFolderName.h"
#include "emissions/PollutantProcessor.h"
#include "emissions/PollutantUnitManager.h"
#include "network/Network.h"
#include "region/Region.h"
#include "region/Simulation.h"
#include "region/SimulationEventManager.h"

namespace emissions_test {

class BaseTrafficTableStandIn {};

// One hour's cells of a state: link key (A, B) and one value per fleet (Baseline, Construction).
struct StateRow {
  std::uint64_t A = 0;
  std::uint64_t B = 0;
  double Baseline = 0.0;
  double Construction = 0.0;
};

// A pollutant table object of the processed-table file: speeds 10..110 in
// steps of 10, road types Urban and Rural, loading All, gradient Flat, the
// year 2020; value(road r, bin b) = (11 r + b + 1) x step.
inline std::string TableObject(const std::string& fleet, std::uint32_t addMode, double step) {
  std::string data;
  for (int i = 0; i < 22; ++i) {
    if (i > 0) data += ',';
    data += FormatString("%.4f", (i + 1) * step);
  }
  return FormatString(
      R"({"Type": "PollutantTable", "Key": "%s", "Add_Mode": %u, "Units": "g", "Start_Year": 2020,
 "End_Year": 2020, "Min_Speed": 10, "Max_Speed": 110, "Speed_Step": 10, "Precision": 4,
 "Vehicle_Count": 1, "Vehicles": ["%s"], "Road_Type_Count": 2, "Road_Types": ["Urban,Rural"],
 "Loading_Count": 1, "Loadings": ["All"], "Gradient_Count": 1, "Gradients": ["Flat"],
 "Data_Count": 22, "Data": ["%s"]})",
      fleet.c_str(), addMode, fleet.c_str(), data.c_str());
}

// The value that TableObject gives for a road and speed (rounded half away from zero).
inline double TableValue(bool rural, double speed, double step) {
  const auto rounded = static_cast<std::int64_t>(std::floor(speed + 0.5));
  const std::int64_t kept = std::clamp<std::int64_t>(rounded, 10, 110);
  const std::int64_t bin = (kept - 10) / 10;
  return static_cast<double>((rural ? 11 : 0) + bin + 1) * step;
}

// The hourly sound level of the noise calculation, from its definition.
inline double HandLeq(double soundPower, double speed, double flow) {
  const double pi = 3.14159265359;
  const double slant = std::sqrt(10.0 * 10.0 + (0.2 - 1.5) * (0.2 - 1.5));
  const double correction = -10.0 * std::log10(slant * 12.56637061436) +
                            ((10.0 * std::log10(10.0) + 10.0 * std::log10(pi)) - 6.0) -
                            10.0 * std::log10(std::clamp(speed, 5.0, 140.0) / 3.6);
  const double sel = std::clamp(soundPower, 0.01, 150.0) + correction;
  return 10.0 * std::log10(std::pow(10.0, sel / 10.0) * std::clamp(flow, 0.01, 10000.0) / 3600.0);
}

class ProcessorProject {
 public:
  static constexpr char PeriodStart[] = "2020-01-05 00:00:00";  // a Sunday
  static constexpr char PeriodEnd[] = "2020-01-05 01:59:59";

  ProcessorProject() {
    Write("BaseInputs/Nodes.csv",
          "ID,Name,Type,X,Y\n1,N1,Junction,0,0\n2,N2,Junction,2000,0\n3,N3,Junction,2000,250\n");
    Write(
        "BaseInputs/Links.csv",
        "A_Node,B_Node,Type,Cost_Curve,Pol_Type,Length,Gradient\n"
        "1,2,Link,CENT,Urban,2000,Flat\n2,3,Link,CENT,Rural,0,Flat\n3,1,Connector,CENT,Urban,0,Flat\n");
    Write("FleetPolTables/NOx_processed_fleets.json",
          "{\"Object_Count\": 2, \"Objects\": [" + TableObject("Baseline", 2, 0.1) + ",\n" +
              TableObject("Construction", 1, 1.0) + "]}\n");
    Write("FleetPolTables/Noise_processed_fleets.json",
          "{\"Object_Count\": 2, \"Objects\": [" + TableObject("Baseline", 3, 5.0) + ",\n" +
              TableObject("Construction", 3, 6.0) + "]}\n");
    Write(
        "BaseInputs/Pollutant_units_hourly.csv",
        "Pollutant,Units,Scale_Factor,Precision,Use_Sci\nNOx,g,1.0,4,false\nNoise,dB(A),1.0,2,false\n");
    Write(
        "BaseInputs/Pollutant_units_summary.csv",
        "Pollutant,Units,Scale_Factor,Precision,Use_Sci\nNOx,kg,0.001,4,false\nNoise,dB(A),1.0,2,false\n");

    EXPECT_TRUE(RoadNetwork.Vehicles.ReadFromCSV(std::string(RTC_TEST_DATA) +
                                                 "/demand/Vehicles_sim_table.csv"));
    EXPECT_TRUE(RoadNetwork.Fleets.ReadFromCSV(std::string(RTC_TEST_DATA) +
                                               "/demand/Fleets_sim_table.csv"));
    EXPECT_TRUE(RoadNetwork.Nodes.ReadFromCSV(Folder.PathOf("BaseInputs/Nodes.csv")));
    EXPECT_TRUE(RoadNetwork.Links.ReadFromCSV(Folder.PathOf("BaseInputs/Links.csv")));
    EXPECT_TRUE(RoadNetwork.BindLinksToNodes(false));
    EXPECT_TRUE(RoadNetwork.BindLinksToNodes(Network::DefaultCoordinateTolerance));
    EXPECT_TRUE(HourlyUnits.ReadFromCSV(Folder.PathOf("BaseInputs/Pollutant_units_hourly.csv")));
    EXPECT_TRUE(SummaryUnits.ReadFromCSV(Folder.PathOf("BaseInputs/Pollutant_units_summary.csv")));

    Settings.Hourly_Outputs = true;
    EXPECT_TRUE(Settings.Period.Window.SetStartString("2020-01-01 00:00:00"));
    EXPECT_TRUE(Settings.Period.Window.SetEndString("2020-12-31 23:59:59"));
    AddPeriod(1, PeriodStart, PeriodEnd, true);

    ProjectPath = Folder.Text();
    Processor.Wire({&Settings, &RoadNetwork, &SiteRegion,
                    reinterpret_cast<BaseTrafficTable*>(&TableStandIn), &Timetable, &HourlyUnits,
                    &SummaryUnits});
  }
  ~ProcessorProject() { ProjectPath.clear(); }

  ProcessorProject(const ProcessorProject&) = delete;
  ProcessorProject& operator=(const ProcessorProject&) = delete;

  void Write(const std::string& name, const std::string& text) { Folder.Write(name, text); }

  // A period of the timetable, with a year marker for 2020 when asked for
  // (else with one other event, so that the period is not empty).
  SimulationPeriod& AddPeriod(std::uint32_t id, const char* start, const char* end,
                              bool yearMarker) {
    SimulationPeriod period;
    period.ID = id;
    EXPECT_TRUE(period.Period.Window.SetStartString(start));
    EXPECT_TRUE(period.Period.Window.SetEndString(end));
    if (yearMarker) {
      const std::int32_t seconds = DateTimeToSeconds(0, 0, 0, 1, 1, 2020, 2000);
      period.Events.emplace_back(period.Period.Window.Start, EventYearMarker,
                                 WeakPtr<ModelObject>(), std::uint64_t{0},
                                 std::uint64_t{static_cast<std::uint32_t>(seconds)} << 32);
    } else {
      period.Events.emplace_back(period.Period.Window.Start, EventBaseStateStart,
                                 WeakPtr<ModelObject>(), std::uint64_t{0}, std::uint64_t{0});
    }
    auto key = SimulationEventManager::MakePeriodKey(period.Period.Window);
    return Timetable.Periods.insert_or_assign(key, period).first->second;
  }

  // The traffic folder of a period: BaselineTraffic or SiteActiveTraffic / Period_...
  [[nodiscard]] std::string TrafficFolder(const SimulationPeriod& period, bool siteActive) const {
    return Folder.PathOf(std::string(siteActive ? "SiteActiveTraffic/" : "BaselineTraffic/") +
                         MakePeriodFolderName(period));
  }

  // Writes a flow or speed state of the period's hour over the given rows (fleets Baseline,
  // Construction).
  void WriteState(const SimulationPeriod& period, bool siteActive, std::uint32_t day,
                  std::uint32_t hour, char kind, const std::vector<StateRow>& rows) {
    std::vector<std::string> keys;
    for (const StateRow& row : rows)
      keys.push_back(FormatString("%llu_%llu", static_cast<unsigned long long>(row.A),
                                  static_cast<unsigned long long>(row.B)));
    TrafficState state("Hour", kind == 'F' ? "veh" : "km/h", PeriodStart, PeriodEnd);
    ASSERT_TRUE(state.SetFleetList({"Baseline", "Construction"}));
    ASSERT_TRUE(state.SetLinkKeys(keys));
    state.PCU_Values.assign(2, 1.0);
    state.Data.assign(rows.size() * 2, 0.0);
    for (const StateRow& row : rows) {
      const std::uint32_t index = state.GetLinkIndex(row.A, row.B);
      state.Cell(index, 0) = row.Baseline;
      state.Cell(index, 1) = row.Construction;
    }
    const std::string folder = TrafficFolder(period, siteActive);
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(state.WriteToFile(folder + FormatString("/%u_%u_%c.json", day, hour, kind)));
  }

  // Installs a handler that collects the processor's lines.
  void CollectMessages() {
    Lines().clear();
    Processor.SetHandler([](const ErrorRecord* first, const ErrorRecord* last) {
      for (; first != last; ++first) Lines().push_back(first->FormatMessage());
    });
  }
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
  [[nodiscard]] static bool HasLine(const std::string& line) {
    return std::find(Lines().begin(), Lines().end(), line) != Lines().end();
  }

  rtc_test::TemporaryFolder Folder{"rtc-emissions"};
  Network RoadNetwork;
  Simulation Settings;
  Region SiteRegion;
  SimulationEventManager Timetable;
  PollutantUnitManager HourlyUnits;
  PollutantUnitManager SummaryUnits;
  alignas(16) BaseTrafficTableStandIn TableStandIn;
  PollutantProcessor Processor;
};

}  // namespace emissions_test
