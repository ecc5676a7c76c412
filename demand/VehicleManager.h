#pragma once

// The model's vehicle types by key, read from the vehicle table
// (Vehicles_sim_table.csv) or from a manager JSON file.

#include <string>

#include "core/ErrorManager.h"
#include "core/ModelObjectManager.h"
#include "core/StringUtils.h"
#include "demand/Vehicle.h"

using VehicleManagerBase =
    ModelObjectManager<std::string, Vehicle, ModelObjectManagerBaseAllocationFunction<Vehicle>,
                       StringNaturalSortCriterion>;

template <class M>
class VehicleManagerJSONHandler : public ManagerBaseReaderHandler<M> {
 public:
  using ManagerBaseReaderHandler<M>::ManagerBaseReaderHandler;
};

class VehicleManager : public VehicleManagerBase, public ErrorManager {
 public:
  VehicleManager() = default;
  ~VehicleManager() override = default;

  [[nodiscard]] std::string GetTypeName() const override { return "VehicleManager"; }

  // Replaces the vehicles by those of a vehicle table: a header of 9 fields,
  // then one vehicle per line. Stops at the first bad line with a
  // line-numbered message and leaves the manager empty.
  [[nodiscard]] bool ReadFromCSV(const std::string& fileName);
  // Replaces the vehicles by those of a manager JSON file; a failed read
  // leaves the manager empty.
  [[nodiscard]] bool ReadFromFile(const std::string& fileName) override;

 private:
  void Report(MessageLevel level, const char* method, const std::string& message);
};
