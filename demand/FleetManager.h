#pragma once

// The model's fleets by key, read from the fleet table (Fleets_sim_table.csv)
// or from a manager JSON file, normalised per year and checked against the
// vehicle types, the simulation window and the fleet names of other tables.

#include <string>
#include <vector>

#include "core/ErrorManager.h"
#include "core/ModelObjectManager.h"
#include "core/StringUtils.h"
#include "core/TimeWindow.h"
#include "demand/Fleet.h"

class VehicleManager;

using FleetManagerBase =
    ModelObjectManager<std::string, Fleet, ModelObjectManagerBaseAllocationFunction<Fleet>,
                       StringNaturalSortCriterion>;

template <class M>
class FleetManagerJSONHandler : public ManagerBaseReaderHandler<M> {
 public:
  using ManagerBaseReaderHandler<M>::ManagerBaseReaderHandler;
};

class FleetManager : public FleetManagerBase, public ErrorManager {
 public:
  // Fields of a fleet table line before the yearly shares.
  static constexpr std::int32_t HeadFields = 6;

  FleetManager() = default;
  ~FleetManager() override = default;

  [[nodiscard]] std::string GetTypeName() const override { return "FleetManager"; }

  // Replaces the fleets by those of a fleet table and normalises every year.
  // Stops at the first bad line with a line-numbered message and leaves the
  // manager empty.
  [[nodiscard]] bool ReadFromCSV(const std::string& fileName);
  // Normalises every year of every fleet (over its first element's years).
  // False without fleets or for a fleet without elements.
  bool NormaliseAll();
  // CheckFleet on every fleet in key order; stops at the first failure.
  [[nodiscard]] bool CheckFleets(const VehicleManager& vehicles);
  // All fleets share one period (from 1 January of the first year to the
  // last second of the last year) that covers the window.
  [[nodiscard]] bool CheckPeriods(const TimeWindow& window);
  // Strict: the names equal the fleet keys in key order, exactly. Relaxed:
  // every name is a fleet key, exactly (letter case counts).
  [[nodiscard]] bool IsCompatibleWith(const std::vector<std::string>& names, bool strict);
  // Replaces the fleets by those of a manager JSON file. Reports nothing;
  // fleets already added stay after a failure.
  [[nodiscard]] bool ReadFromFile(const std::string& fileName) override;

 private:
  void Report(MessageLevel level, const char* method, const std::string& message);
  // Runs `work` on a fleet with this manager's handler lent to it.
  template <class Work>
  auto WithHandler(Fleet& fleet, Work&& work);
};
