#pragma once

// The pollutant units of one kind of output, by pollutant name (without
// regard to case), read from a pollutant unit table
// (BaseInputs/Pollutant_units_<kind>.csv) or from a manager JSON file.

#include <cstdint>
#include <string>

#include "core/ErrorManager.h"
#include "core/ModelObjectManager.h"
#include "core/StringUtils.h"
#include "emissions/PollutantUnit.h"

class FileParser;

using PollutantUnitManagerBase =
    ModelObjectManager<std::string, PollutantUnit,
                       ModelObjectManagerBaseAllocationFunction<PollutantUnit>,
                       StringNaturalSortCriterion>;

template <class M>
class PollutantUnitManagerJSONHandler : public ManagerBaseReaderHandler<M> {
 public:
  using ManagerBaseReaderHandler<M>::ManagerBaseReaderHandler;
};

class PollutantUnitManager : public PollutantUnitManagerBase, public ErrorManager {
 public:
  // Fields of every line of a pollutant unit table, the header included.
  static constexpr std::uint32_t CSVFieldCount = 5;

  PollutantUnitManager() = default;
  ~PollutantUnitManager() override = default;

  [[nodiscard]] std::string GetTypeName() const override { return "PollutantUnitManager"; }

  // Replaces the units by those of a pollutant unit table: a header of 5
  // fields, then one unit per line (Key, Units, ScaleFactor, Precision,
  // UseSci). The first bad line ends the read with a line-numbered message
  // (the header is line 1) and leaves the manager empty; a header-only table
  // reads as no units.
  [[nodiscard]] bool ReadFromCSV(const std::string& fileName);
  // Replaces the units by those of a manager JSON file: true when it parsed,
  // its "Object_Count" is not 0 and every unit was added.
  [[nodiscard]] bool ReadFromFile(const std::string& fileName) override;

 private:
  // One data line of the table into the manager; false, reported, when it is refused.
  bool AddUnitFromLine(const FileParser& parser, std::uint32_t lineNumber);
  void Report(MessageLevel level, const std::string& message);
};
