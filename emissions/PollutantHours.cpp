// The hour layer of the pollutant processor: the hour's flow and speed
// states read into the network, and every link's emission or noise level
// per fleet computed into the pollutant state and the summary.

#include <exception>

#include "core/AtomicFileWriter.h"
#include "core/InputFile.h"
#include "core/StringConstants.h"
#include "emissions/PeriodFolderName.h"
#include "emissions/PollutantProcessor.h"
#include "emissions/PollutantUnitManager.h"
#include "network/Network.h"
#include "region/Simulation.h"
#include "region/SimulationEvent.h"

namespace {

// Each state is fetched with its key given as both arguments of GetState.
constexpr std::uint64_t FlowKey = Network::FlowStateKey;
constexpr std::uint64_t SpeedKey = Network::SpeedStateKey;
constexpr std::uint64_t PollutantKey = Network::EmissionStateKey;

// Add modes come from the table's GetAddMode; any other value writes 0 and adds nothing to the
// summary.
constexpr std::uint32_t AddModeFlow = 1;
constexpr std::uint32_t AddModeFlowLength = 2;
constexpr std::uint32_t AddModeNoise = 3;

// Widens a key part for the %llu formats of the messages.
unsigned long long KeyPart(std::uint64_t value) { return static_cast<unsigned long long>(value); }

// Reads a state file, turning a dependency's exception into a failed read.
bool ReadState(TrafficState& state, const std::string& path) {
  try {
    return state.ReadFromFile(path);
  } catch (const std::exception&) {
    return false;
  }
}

// The speed state holds the flow state's links and fleets (in any row and column order).
bool HaveSameCells(const TrafficState& flows, const TrafficState& speeds) {
  // The sizes are compared first, so the walks below cannot pass the end of the speed maps. Both
  // maps ascend by key, so equal walks mean equal keys even when the row indices differ.
  if (flows.LinkMap.size() != speeds.LinkMap.size() ||
      flows.FleetMap.size() != speeds.FleetMap.size()) {
    return false;
  }
  auto speedFleet = speeds.FleetMap.begin();
  for (const auto& [name, column] : flows.FleetMap) {
    if (speedFleet->first != name) return false;
    ++speedFleet;
  }
  auto speedLink = speeds.LinkMap.begin();
  for (const auto& [key, row] : flows.LinkMap) {
    if (speedLink->first != key) return false;
    ++speedLink;
  }
  return true;
}

}  // namespace

// An hour with no occurrence (zero, negative or NaN) is skipped and returns !Failed, so a failure
// from an earlier hour still shows. Otherwise the three states are fetched, the flow and speed
// files are read, the cells are checked to match, and the emissions are calculated and optionally
// written.
bool PollutantProcessor::DoProcessHourOfDay(const SimulationPeriod& period, bool siteActive) {
  static constexpr char Method[] = "DoProcessHourOfDay";
  const double occurrences = HourOccurrenceTable.GetValue(OccurrenceRow, CurrentDay, CurrentHour);
  if (!(occurrences > 0.0)) return !Failed;
  if (!CheckWiring(Method)) return false;
  Network& network = *m_wiring.RoadNetwork;
  static_cast<void>(network.ResetTrafficStates());

  const std::string folder = (siteActive ? SiteTrafficDirectory : BaseTrafficDirectory) +
                             PathSeparator + MakePeriodFolderName(period) + PathSeparator;
  // For example, day 3 at hour 14 reads "3_14_F.json" and "3_14_S.json" in the period's folder.
  const std::string flowPath = folder + FormatString("%u_%u_F.json", CurrentDay, CurrentHour);
  const std::string speedPath = folder + FormatString("%u_%u_S.json", CurrentDay, CurrentHour);

  const WeakPtr<TrafficState> flowRef = network.BaseStates.GetState(FlowKey, FlowKey);
  const WeakPtr<TrafficState> speedRef = network.BaseStates.GetState(SpeedKey, SpeedKey);
  const WeakPtr<TrafficState> pollutantRef =
      network.BaseStates.GetState(PollutantKey, PollutantKey);
  // Expiry is tested before locking; a lock can still give null, which is tested next.
  if (flowRef.Expired()) {
    Report(LevelFatal, Method, "Expired pointer to flow state!");
    Failed = true;
  } else if (speedRef.Expired()) {
    Report(LevelFatal, Method, "Expired pointer to speed state!");
    Failed = true;
  } else if (pollutantRef.Expired()) {
    Report(LevelFatal, Method, "Expired pointer to pollutant state!");
    Failed = true;
  }
  if (Failed) return false;
  const StrongPtr<TrafficState> flows = flowRef.Lock();
  const StrongPtr<TrafficState> speeds = speedRef.Lock();
  const StrongPtr<TrafficState> pollutant = pollutantRef.Lock();
  if (!flows) {
    Report(LevelFatal, Method, "NULL pointer to flow state!");
    Failed = true;
  } else if (!speeds) {
    Report(LevelFatal, Method, "NULL pointer to speed state!");
    Failed = true;
  } else if (!pollutant) {
    Report(LevelFatal, Method, "NULL pointer to pollutant state!");
    Failed = true;
  }
  if (Failed) return false;

  // Each names the file, with the system's reason when it did not open or read.
  const auto readFailed = [this](const char* lead, const std::string& path) {
    Report(LevelFatal, Method, "%s",
           FailedFileMessage(lead, path, InputReadFailureReason(path)).c_str());
    return false;
  };
  Failed = !ReadState(*flows, flowPath);
  if (Failed) return readFailed("Failed to read flow state from", flowPath);
  Failed = !ReadState(*speeds, speedPath);
  if (Failed) return readFailed("Failed to read speed state from", speedPath);
  // Cells are paired by link key and fleet name; a speed file of another shape has no pairing.
  if (!HaveSameCells(*flows, *speeds)) {
    Report(LevelFatal, Method,
           "Speed state '%s' does not hold the links and fleets of flow state '%s'!",
           speedPath.c_str(), flowPath.c_str());
    Failed = true;
    return false;
  }

  const bool ok = CalculateNetworkEmissions(flows, speeds, pollutant, occurrences, siteActive);
  if (!ok) Report(LevelError, Method, "Calculation failed!");
  // The hourly state is written only after a full calculation without failure, and the write
  // reports its own failure through Failed.
  if (ok && !Failed && m_wiring.SimulationSettings->Hourly_Outputs) {
    WriteHourlyPollutantState(pollutant, siteActive, period);
    if (Failed) Report(LevelError, Method, "Failed to write hourly pollutant state!");
  }
  return !Failed;
}

// Makes one column per flow fleet in name order and pairs it with the speed fleet at the same
// position; it fails at the first name that differs. A pollutant column index beyond the state's
// fleet count becomes NoEntry. AddMode stays 0 when the fleet has no table slot.
bool PollutantProcessor::PrepareColumns(const TrafficState& flows, const TrafficState& speeds,
                                        const TrafficState& pollutant) {
  m_columns.clear();
  m_columns.reserve(flows.FleetMap.size());
  auto speedFleet = speeds.FleetMap.begin();
  for (const auto& [name, column] : flows.FleetMap) {
    if (speedFleet == speeds.FleetMap.end() || speedFleet->first != name) return false;
    EmissionColumn entry;
    // Points at the key inside flows.FleetMap, so it stays valid only while that map is unchanged.
    entry.Fleet = &name;
    entry.FlowColumn = column;
    entry.SpeedColumn = speedFleet->second;
    ++speedFleet;
    const std::uint32_t pollutantColumn = pollutant.GetFleetIndex(name);
    entry.PollutantColumn =
        pollutantColumn < pollutant.GetFleetCount() ? pollutantColumn : LinkEmissionPlan::NoEntry;
    entry.TableSlot = m_plan.FindSlot(name);
    if (entry.TableSlot != LinkEmissionPlan::NoEntry)
      entry.AddMode = m_plan.Table(entry.TableSlot).GetAddMode();
    m_columns.push_back(entry);
  }
  return true;
}

bool PollutantProcessor::CalculateNetworkEmissions(const StrongPtr<TrafficState>& flows,
                                                   const StrongPtr<TrafficState>& speeds,
                                                   const StrongPtr<TrafficState>& pollutant,
                                                   double occurrences, bool siteActive) {
  static constexpr char Method[] = "CalculateNetworkEmissions";
  if (!flows || !speeds || !pollutant) {
    Report(LevelFatal, Method, "NULL pointer to flow, speed or pollutant state!");
    Failed = true;
    return false;
  }
  const TrafficState& flowState = *flows;
  const TrafficState& speedState = *speeds;
  TrafficState& pollutantState = *pollutant;
  // Positions are only valid when the speed state matches the flow state cell for cell.
  if (flowState.LinkMap.size() != speedState.LinkMap.size() ||
      !PrepareColumns(flowState, speedState, pollutantState) ||
      flowState.Data.size() != speedState.Data.size()) {
    Report(LevelFatal, Method, "Speed state does not hold the links and fleets of the flow state!");
    Failed = true;
    return false;
  }
  // PrepareYear does nothing when the year is already prepared.
  m_plan.PrepareYear(CurrentYear);
  const bool hourly = m_wiring.SimulationSettings->Hourly_Outputs;
  const std::size_t flowWidth = flowState.FleetMap.size();
  const std::size_t pollutantWidth = pollutantState.FleetMap.size();
  const std::vector<LinkKeyType>& networkKeys = m_plan.Keys();
  const std::size_t networkCount = networkKeys.size();
  const double* const flowCells = flowState.Data.data();
  const double* const speedCells = speedState.Data.data();
  double* const pollutantCells = pollutantState.Data.data();

  std::size_t link = 0;  // position in the network's key order, walked in step with the flow state
  auto speedRow = speedState.LinkMap.begin();
  for (auto flowRow = flowState.LinkMap.begin(); flowRow != flowState.LinkMap.end() && !Failed;
       ++flowRow, ++speedRow) {
    const LinkKeyType& key = flowRow->first;
    if (speedRow->first != key) {
      Report(LevelFatal, Method, "Speed state lacks link '%llu_%llu'!", KeyPart(key.first),
             KeyPart(key.second));
      Failed = true;
      break;
    }
    while (link < networkCount && networkKeys[link] < key) ++link;
    if (link == networkCount || networkKeys[link] != key) {
      Report(LevelFatal, Method, "Invalid pointer to link '%llu_%llu'!", KeyPart(key.first),
             KeyPart(key.second));
      Failed = true;
      break;
    }
    // A connector gets no value written and nothing added to the summary.
    if (m_plan.IsConnector(link)) continue;
    const double length = m_plan.Length(link);
    // The cells are row-major: row x width + column.
    const std::size_t flowBase = std::size_t{flowRow->second} * flowWidth;
    const std::size_t speedBase = std::size_t{speedRow->second} * flowWidth;
    const std::uint32_t pollutantRow = m_plan.PollutantRow(link);

    for (EmissionColumn& column : m_columns) {
      const double flow = flowCells[flowBase + column.FlowColumn];
      // A flow that is not positive, including NaN, skips the cell, so its pollutant cell is not
      // written.
      if (!(flow > 0.0)) continue;
      // A fleet with flow but no table is fatal. The break leaves only the column loop, and the
      // link loop then stops on Failed.
      if (column.TableSlot == LinkEmissionPlan::NoEntry) {
        Report(LevelFatal, Method, "Invalid pointer to pollution lookup table for class '%s'!",
               column.Fleet->c_str());
        Failed = true;
        break;
      }
      const double speed = speedCells[speedBase + column.SpeedColumn];
      const std::uint32_t index = m_plan.GetDataIndex(column.TableSlot, link, speed);
      double value = 0.0;
      // A lookup miss is counted and uses a value of 0; for noise, SetInputs then raises that
      // value to MinSoundPower.
      if (index == LinkEmissionPlan::NoEntry) {
        ++MissedLookups;
      } else {
        value = m_plan.Table(column.TableSlot).GetData()[index];
      }
      double result = 0.0;
      switch (column.AddMode) {
        case AddModeFlow: {
          const double emission = value * flow;
          result = HourlyScaleFactor * emission;
          column.EmissionSum += emission;
          column.Touched = true;
          break;
        }
        case AddModeFlowLength: {
          // For example, value 2, flow 100 and length 500 give 2 x 100 x 500 x 0.001 = 100.
          const double emission = value * flow * length * 0.001;
          result = HourlyScaleFactor * emission;
          column.EmissionSum += emission;
          column.Touched = true;
          break;
        }
        // A noise level is written to the hourly state only; it never reaches EmissionSum.
        case AddModeNoise:
          Noise.SetInputs(value, speed, flow);
          result = HourlyScaleFactor * Noise.CalculateLeq();
          break;
        default: break;
      }
      if (hourly) {
        // A link or fleet missing from the pollutant state is fatal only when hourly values are
        // written.
        if (pollutantRow == LinkEmissionPlan::NoEntry ||
            column.PollutantColumn == LinkEmissionPlan::NoEntry) {
          Report(LevelFatal, Method,
                 "Failed to set pollutant state value, Link: '%llu_%llu', Fleet: '%s'!",
                 KeyPart(key.first), KeyPart(key.second), column.Fleet->c_str());
          Failed = true;
          break;
        }
        pollutantCells[std::size_t{pollutantRow} * pollutantWidth + column.PollutantColumn] =
            result;
      }
    }
  }
  // What was added before a failure stays in the summary, as each cell would have left it.
  FlushSummaryContributions(occurrences, siteActive);
  return !Failed;
}

// Each touched column's sum is weighted by occurrences x SummaryScaleFactor and added under the
// fleet, TotalName and SimulationTotalName; for example, a sum of 10 with 4 occurrences and a
// factor of 0.5 adds 20 to each. The column is then reset for the next hour.
void PollutantProcessor::FlushSummaryContributions(double occurrences, bool siteActive) {
  const bool failedBefore = Failed;
  for (EmissionColumn& column : m_columns) {
    if (!column.Touched) continue;
    const double contribution = column.EmissionSum * occurrences * SummaryScaleFactor;
    AddSummaryValue(column.AddMode, *column.Fleet, siteActive, contribution);
    AddSummaryValue(column.AddMode, TotalName, siteActive, contribution);
    AddSummaryValue(column.AddMode, SimulationTotalName, siteActive, contribution);
    column.EmissionSum = 0.0;
    column.Touched = false;
  }
  // A failure flagged before the flush stays flagged, whatever the summary calls do to Failed.
  Failed = Failed || failedBefore;
}

// Gives the network's pollutant state the pollutant's name, binds its rows, and takes its hourly
// units and scale and its summary scale. Both unit lookups are tried even when the first one
// fails, so each problem is reported.
bool PollutantProcessor::InitialiseNetworkPollutantState(const std::string& name) {
  static constexpr char Method[] = "InitialiseNetworkPollutantState";
  if (!CheckWiring(Method)) return false;
  const WeakPtr<TrafficState> reference =
      m_wiring.RoadNetwork->BaseStates.GetState(PollutantKey, PollutantKey);
  if (reference.Expired()) {
    Report(LevelFatal, Method, "Invalid pointer to current pollutant state!");
    Failed = true;
    return false;
  }
  const StrongPtr<TrafficState> state = reference.Lock();
  if (!state) {
    Report(LevelFatal, Method, "NULL pointer to current pollutant state!");
    Failed = true;
    return false;
  }
  state->Key = name;
  // The rows bound here are the ones CalculateNetworkEmissions writes each hour's values into.
  m_plan.BindPollutantRows(*state);

  const WeakPtr<PollutantUnit> hourlyRef = m_wiring.HourlyUnits->FindObject(name);
  if (hourlyRef.Expired()) {
    Report(LevelFatal, Method, "Invalid pointer to pollutant units for hourly data!");
    Failed = true;
  } else if (const StrongPtr<PollutantUnit> hourly = hourlyRef.Lock(); !hourly) {
    Report(LevelFatal, Method, "NULL pointer to pollutant units for hourly data!");
    Failed = true;
  } else {
    state->SetUnits(hourly->Units);
    state->SetPrecision(hourly->Precision);
    state->UseSci = hourly->UseSci;
    HourlyScaleFactor = hourly->ScaleFactor;
  }
  const WeakPtr<PollutantUnit> summaryRef = m_wiring.SummaryUnits->FindObject(name);
  if (summaryRef.Expired()) {
    Report(LevelFatal, Method, "Invalid pointer to pollutant units for summary outputs!");
    Failed = true;
  } else if (const StrongPtr<PollutantUnit> summary = summaryRef.Lock(); !summary) {
    Report(LevelFatal, Method, "NULL pointer to pollutant units for summary outputs!");
    Failed = true;
  } else {
    SummaryScaleFactor = summary->ScaleFactor;
  }
  return !Failed;
}
