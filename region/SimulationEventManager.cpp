/*
 * Builds the period map from timetable file records, checks that region-object events still reach
 * live objects, and walks the events. AddPeriod turns each record into a SimulationPeriod keyed by
 * MakePeriodKey. CheckEvents reports through the inherited message list, so periods must already
 * have been added, as ReadFromFile does.
 */
#include "region/SimulationEventManager.h"

#include "core/StringUtils.h"
#include "region/RegionObjectID.h"

namespace {

constexpr char ClassName[] = "SimulationEventManager";

// The fields of an object key, as the message of an invalid event lists them.
std::string DescribeObjectKey(std::uint64_t id1, std::uint64_t id2) {
  const RegionObjectID id = UnpackObjectKey(id1, id2);
  // Fleet index and kind are narrowed to unsigned short to match their %hu fields; each field is
  // led by a tab.
  return FormatString("\t%hu\t%hu\t%hu\t%hu\t%hu\t%u\t%u",
                      static_cast<unsigned short>(id.FleetIndex),
                      static_cast<unsigned short>(id.Kind), id.SiteID, id.ProcessID, id.PhaseID,
                      id.Value1, id.Value2);
}

}  // namespace

SimulationEventManager::PeriodKey SimulationEventManager::MakePeriodKey(const TimeWindow& window) {
  // Widening through int64 keeps the sign: Start 3600 and End -1 give the key (3600,
  // 18446744073709551615).
  return {static_cast<std::uint64_t>(static_cast<std::int64_t>(window.Start)),
          static_cast<std::uint64_t>(static_cast<std::int64_t>(window.End))};
}

bool SimulationEventManager::AddPeriod(const TimetablePeriodEntry& entry,
                                       std::uint32_t expectedCount) {
  SimulationPeriod period;
  period.ID = entry.ID;
  period.Period = entry.Period;
  period.Events.reserve(entry.Events.size());
  for (const TimetableEventEntry& event : entry.Events) {
    WeakPtr<ModelObject> object;
    if (!Use_Files) object = FindEventObject(event);
    // Every event takes the period's window start as its Time and a Value of 0; the record's Key
    // text is not carried over.
    period.Events.emplace_back(entry.Period.Window.Start, event.TypeID, object, event.ID1,
                               event.ID2, 0.0);
  }
  // try_emplace leaves an existing entry untouched, so for a repeated window the period read first
  // stays.
  Periods.try_emplace(MakePeriodKey(period.Period.Window), std::move(period));
  return Periods.size() == expectedCount;
}

bool SimulationEventManager::CheckEvents() {
  static constexpr char Method[] = "CheckEvents";
  if (Periods.empty()) return false;
  bool allValid = true;
  for (const auto& [key, period] : Periods) {
    const TimeWindow& window = period.Period.Window;
    AddMessage(FormatString("Checking period %u [%s - %s]", period.ID,
                            window.GetStartString().c_str(), window.GetEndString().c_str()),
               LevelInfo, ClassName, Method);
    bool periodValid = true;
    for (const SimulationEvent& event : period.Events) {
      if (!IsRegionObjectEventType(event.Type)) continue;
      // A bound object that is still alive passes; an empty or expired weak pointer makes the
      // event invalid.
      if (event.Object.Lock()) continue;
      periodValid = false;
      AddMessage(FormatString("Invalid pointer in event '%s'!",
                              DescribeObjectKey(event.ID1, event.ID2).c_str()),
                 LevelWarning, ClassName, Method);
    }
    if (periodValid) {
      AddMessage(
          FormatString("Checked %u sub-events - OK!", static_cast<unsigned>(period.Events.size())),
          LevelInfo, ClassName, Method);
    }
    // The loop goes on after a failed period, so every period gets its report, not only the first
    // bad one.
    allValid = allValid && periodValid;
  }
  return allValid;
}

void SimulationEventManager::ListEvents() const {
  if (Use_Files) return;
  for (const auto& entry : Periods) {
    for (const SimulationEvent& event : entry.second.Events) static_cast<void>(event.GetTypeName());
  }
}
