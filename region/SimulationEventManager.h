#pragma once

// The simulation event table (the timetable): the simulation window cut into
// periods, each with the typed events that hold in it. EventPlan fills it and
// writes TimeTable/Timetable.json; EmitCalc reads that file back, binds the
// start events of sites, processes, phases and partial traffic states to the
// region's objects and checks the bindings.

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/ErrorManager.h"
#include "core/TimeWindow.h"
#include "region/SimulationEvent.h"

class Network;
class Region;
class Simulation;

class SimulationEventManager : public ErrorManager {
 public:
  // (Start, End) of a period's window, each widened to 64 bits with its sign
  // and compared unsigned: periods run by Start, then End, and an unset
  // bound (-1) sorts after every set one.
  using PeriodKey = std::pair<std::uint64_t, std::uint64_t>;
  using PeriodMap = std::map<PeriodKey, SimulationPeriod>;

  static constexpr std::uint32_t DefaultCreateMask = 900;

  SimulationEventManager() = default;
  ~SimulationEventManager() override = default;
  SimulationEventManager(const SimulationEventManager&) = delete;
  SimulationEventManager& operator=(const SimulationEventManager&) = delete;

  [[nodiscard]] static PeriodKey MakePeriodKey(const TimeWindow& window);

  // Replaces the periods by those of a timetable file (each through
  // AddPeriod). True when the file parsed completely and its declared
  // period count is not 0 and equals the number of periods held. Reports
  // nothing: the caller does.
  [[nodiscard]] virtual bool ReadFromFile(const std::string& path);
  // Adds one period made from a file record, its region-object events bound
  // through FindEventObject unless Use_Files is set. A period whose (Start,
  // End) is already held is dropped. True when the table then holds
  // `expectedCount` periods.
  virtual bool AddPeriod(const TimetablePeriodEntry& entry, std::uint32_t expectedCount);
  // The timetable document at `level` (the third argument is not used).
  // False, writing nothing, for a stream already failed.
  virtual bool WriteToJSON(std::ostream& stream, std::uint32_t level, std::uint32_t flag) const;
  // The document at level 1 into a new or truncated file; false for an empty
  // path or a file that was not written whole.
  [[nodiscard]] virtual bool WriteToFile(const std::string& path) const;

  // The site (17), process (18), phase (19) or partial traffic state (20,
  // 21) that a file event names in RegionRef; empty for every other type,
  // without a region, or when the object is not there.
  [[nodiscard]] WeakPtr<ModelObject> FindEventObject(const TimetableEventEntry& event) const;
  // Reports every period and every region-object event (types 1 to 6 and 17
  // to 22) whose object is missing. False without periods (and then silent)
  // or when any examined event has no live object.
  [[nodiscard]] bool CheckEvents();
  // Walks every period and event; it has no visible effect.
  void ListEvents() const;

  bool Use_Files = false;
  // The events of the timetable generation before they are cut into periods.
  std::vector<SimulationEvent> RawEvents;
  PeriodMap Periods;
  std::uint32_t Create_Mask = DefaultCreateMask;
  // The "Object_Count" of the last file read; 0 when none was read.
  std::uint32_t DeclaredPeriodCount = 0;
  Network* NetworkRef = nullptr;
  Region* RegionRef = nullptr;
  Simulation* SimulationRef = nullptr;
};
