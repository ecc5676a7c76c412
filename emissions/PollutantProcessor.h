#pragma once

// EmitCalc's engine: for each pollutant, timetable period, day of the week
// and hour it reads the baseline and the site-active flow and speed states,
// computes every link's emission or noise level per fleet from the
// pollutant's tables, writes the hourly pollutant states (when the settings
// ask for them) and, at the end, the summary table.
//
//   processor.Wire({&simulation, &network, &region, &table, &events, &hourly, &summary});
//   processor.SetPollutantList(SelectedPollutants);
//   if (processor.InitialisePaths()) ok = processor.DoProcessing();
//
// The work is split by job over several files: the driver and the pollutant
// table (PollutantProcessor.cpp), the periods and their folders
// (PollutantPeriods.cpp), the hour and the link emissions
// (PollutantHours.cpp), the summary and the hourly files (PollutantOutputs.cpp).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/ClockHours.h"
#include "core/ErrorManager.h"
#include "core/Pointers.h"
#include "core/StringUtils.h"
#include "demand/WeeklyFlowScaling.h"
#include "emissions/LinkEmissionPlan.h"
#include "emissions/NoiseRecord.h"
#include "emissions/PollutantTableManager.h"

class BaseTrafficTable;
class Network;
class PollutantUnitManager;
class Region;
class Simulation;
class SimulationEventManager;
class SimulationPeriod;
class TrafficState;

// The objects a processor works on; it owns none of them.
struct PollutantProcessorWiring {
  Simulation* SimulationSettings = nullptr;
  Network* RoadNetwork = nullptr;
  Region* SiteRegion = nullptr;
  BaseTrafficTable* TrafficTable = nullptr;
  SimulationEventManager* Timetable = nullptr;
  PollutantUnitManager* HourlyUnits = nullptr;
  PollutantUnitManager* SummaryUnits = nullptr;
};

// One summary value with the parts it was made from; the joined key of the
// summary list only orders the entries, so names holding "_" stay whole.
struct SummaryEntry {
  std::string Pollutant;
  bool SiteActive = false;
  // False for the whole-simulation total of a pollutant and scenario.
  bool PerPeriod = false;
  std::uint32_t PeriodID = 0;
  // A fleet name or "TOTAL".
  std::string Name;
  double Value = 0.0;
};

class PollutantProcessor : public ErrorManager {
 public:
  // The walk of a pollutant's periods stops after a period whose ID reaches this.
  static constexpr std::uint32_t PeriodBreakpoint = 99999999;
  // The row of the hour-occurrence table.
  static constexpr char OccurrenceRow[] = "UC1";
  // Summary names: the fleets' common total, and the whole-simulation total.
  static constexpr char TotalName[] = "TOTAL";
  static constexpr char SimulationTotalName[] = "*";

  PollutantProcessor();
  ~PollutantProcessor() override = default;
  PollutantProcessor(const PollutantProcessor&) = delete;
  PollutantProcessor& operator=(const PollutantProcessor&) = delete;

  // ---- Driver (PollutantProcessor.cpp) ----
  void Wire(const PollutantProcessorWiring& wiring) { m_wiring = wiring; }
  [[nodiscard]] const PollutantProcessorWiring& GetWiring() const { return m_wiring; }
  bool SetPollutantList(const std::vector<std::string>& pollutants);
  // Sets and creates the seven folders under ProjectPath; false (ERROR) at
  // the first that cannot be made, leaving the later ones unset.
  bool InitialisePaths();
  bool InitialiseNetworkTrafficStates();
  bool DoProcessing();
  bool DoProcessPollutant(const std::string& name);
  bool LoadPollutantTable(const std::string& name);

  // ---- Periods (PollutantPeriods.cpp) ----
  bool CreatePeriodDirectories(const std::string& pollutant, bool siteActive);
  bool DoProcessPeriod(SimulationPeriod& period);
  bool InitialiseWeeklyScalings(const SimulationPeriod& period);
  // The clock hours of a period, shared out among the periods of the wired timetable so that
  // each hour of the simulation belongs to one period.
  [[nodiscard]] ClockHourSpan GetPeriodHours(const SimulationPeriod& period);
  bool DoGlobalStartEvents(const SimulationPeriod& period);

  // ---- Hours and link emissions (PollutantHours.cpp) ----
  bool DoProcessHourOfDay(const SimulationPeriod& period, bool siteActive);
  bool CalculateNetworkEmissions(const StrongPtr<TrafficState>& flows,
                                 const StrongPtr<TrafficState>& speeds,
                                 const StrongPtr<TrafficState>& pollutant, double occurrences,
                                 bool siteActive);
  bool InitialiseNetworkPollutantState(const std::string& name);

  // ---- Outputs (PollutantOutputs.cpp) ----
  [[nodiscard]] static std::string GetScenarioName(bool siteActive);
  [[nodiscard]] std::string GetSummaryKey(const std::string& name, bool siteActive) const;
  bool AddSummaryValue(std::uint32_t addMode, const std::string& name, bool siteActive,
                       double value);
  bool WriteHourlyPollutantState(const StrongPtr<TrafficState>& state, bool siteActive,
                                 const SimulationPeriod& period);
  bool WriteSummaryToFile();

  // ---- State, readable for callers and tests ----
  [[nodiscard]] bool HasFailed() const { return Failed; }
  void ClearFailure() { Failed = false; }
  [[nodiscard]] const std::map<std::string, SummaryEntry, StringNaturalSortCriterion>&
  GetSummaryList() const {
    return SummaryList;
  }
  [[nodiscard]] const std::vector<std::string>& GetPollutantList() const { return PollutantList; }
  [[nodiscard]] PollutantTableManager& GetPollutantTables() { return PollutantTables; }
  [[nodiscard]] const WeeklyFlowScaling& GetHourOccurrenceTable() const {
    return HourOccurrenceTable;
  }
  // Look-ups of the current pollutant that found no value (counted as 0).
  [[nodiscard]] std::uint64_t GetMissedLookups() const { return MissedLookups; }

  std::uint32_t CurrentPeriod = 0;
  std::uint32_t MaxPeriodBreakpoint = 0;
  std::uint32_t CurrentDay = 0;
  std::uint32_t CurrentHour = 0;
  std::uint32_t CurrentYear = 0;
  double HourlyScaleFactor = 1.0;
  double SummaryScaleFactor = 1.0;
  std::string CurrentPollutant;
  std::string ProjectDirectory = UndefinedString;
  std::string BaseInputDirectory = UndefinedString;
  std::string BaseTrafficDirectory = UndefinedString;
  std::string SiteTrafficDirectory;
  std::string BasePollutantDirectory = UndefinedString;
  std::string BasePollutionOutputDirectory = UndefinedString;
  std::string SitePollutionOutputDirectory = UndefinedString;
  std::string SummaryOutputDirectory;

 private:
  // The seven pointers are set; otherwise "Processor not initialised!" (ERROR) under `method`.
  bool CheckWiring(const char* method);
  [[gnu::format(printf, 4, 5)]] void Report(MessageLevel level, const char* method,
                                            const char* format, ...);
  // An output folder text that a file may be written into.
  [[nodiscard]] static bool IsUsableFolder(const std::string& folder);

  // PollutantPeriods.cpp: the year of the look-ups when no marker has set one.
  void SettleCurrentYear(const SimulationPeriod& period);
  // Fills m_periodHours from the wired timetable.
  void AssignPeriodHours();

  // PollutantHours.cpp: the emission loop's column set-up and its summary flush.
  bool PrepareColumns(const TrafficState& flows, const TrafficState& speeds,
                      const TrafficState& pollutant);
  void FlushSummaryContributions(double occurrences, bool siteActive);

  PollutantProcessorWiring m_wiring;
  bool Failed = false;
  // Set once a year marker (or the fallback to a period's start year) has set CurrentYear.
  bool m_yearSet = false;
  std::vector<std::string> PollutantList;
  PollutantTableManager PollutantTables;
  NoiseRecord Noise;
  std::map<std::string, SummaryEntry, StringNaturalSortCriterion> SummaryList;
  WeeklyFlowScaling HourOccurrenceTable;
  // The clock hours of each period of the timetable.
  std::map<const SimulationPeriod*, ClockHourSpan> m_periodHours;
  // Set while a pollutant's periods are walked, when m_periodHours is kept from period to period.
  bool m_walkingPeriods = false;
  // The hours summed for each period of the run, for the summary's Hours column.
  std::map<std::uint32_t, std::int64_t> m_summedHours;
  std::uint64_t MissedLookups = 0;

  // Flat per-link facts of the network and per-table look-up bases, built
  // once per run and per pollutant; the emission loop reads only these.
  LinkEmissionPlan m_plan;
  // Per column of the hour's flow state, in fleet-name order.
  std::vector<EmissionColumn> m_columns;
};
