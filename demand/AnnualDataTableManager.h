#pragma once

// Tables of annual data kept by key in natural text order: the manager base
// of fleets (one table per vehicle type) and of the three flow scalings (one
// table per fleet or user class).

#include <string>

#include "core/ModelObjectManager.h"
#include "core/StringUtils.h"
#include "demand/AnnualDataTable.h"

using AnnualDataTableManagerBase =
    ModelObjectManager<std::string, AnnualDataTable,
                       ModelObjectManagerBaseAllocationFunction<AnnualDataTable>,
                       StringNaturalSortCriterion>;

// The reader of a manager file of tables and the base of the readers of the
// classes built on this manager.
template <class M>
class AnnualDataTableManagerJSONHandler : public ManagerBaseReaderHandler<M> {
 public:
  using ManagerBaseReaderHandler<M>::ManagerBaseReaderHandler;
};

class AnnualDataTableManager : public AnnualDataTableManagerBase {
 public:
  AnnualDataTableManager() = default;
  AnnualDataTableManager(const AnnualDataTableManager&) = default;
  AnnualDataTableManager& operator=(const AnnualDataTableManager&) = default;
  ~AnnualDataTableManager() override = default;

  [[nodiscard]] std::string GetTypeName() const override { return "AnnualDataTableManager"; }

  // Replaces the tables by those of a manager file. True when "Object_Count"
  // is not 0 and equals the number of tables held; a file that breaks off
  // after its last complete element still reads. Tables already added stay
  // after a failure.
  [[nodiscard]] bool ReadFromFile(const std::string& fileName) override;

  // Normalise on every table in key order; false when there is no table or
  // any table could not be normalised.
  bool NormaliseAll();

 protected:
  // AddObjectFromJSON for owners whose tables cover a known range of indexes
  // (years, months, week-hours): a table that reads but lies outside
  // first..last is refused, and `refusal` then says why.
  bool AddTableWithin(const std::string& typeName, const std::string& text, std::uint32_t first,
                      std::uint32_t last, std::string& refusal);
};
