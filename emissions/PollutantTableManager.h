#pragma once

// The processed pollutant tables of one pollutant, one per fleet, keyed by
// the fleet name (without regard to case), as read from the pollutant's
// file FleetPolTables/<pollutant>_processed_fleets.json; and the helpers
// that tell the pollutant of such a file.

#include <string>

#include "core/ErrorManager.h"
#include "core/ModelObjectManager.h"
#include "core/StringUtils.h"
#include "emissions/PollutantTable.h"

using PollutantTableManagerBase =
    ModelObjectManager<std::string, PollutantTable,
                       ModelObjectManagerBaseAllocationFunction<PollutantTable>,
                       StringNaturalSortCriterion>;

template <class M>
class PollutantTableManagerJSONHandler : public ManagerBaseReaderHandler<M> {
 public:
  using ManagerBaseReaderHandler<M>::ManagerBaseReaderHandler;
};

class PollutantTableManager : public PollutantTableManagerBase, public ErrorManager {
 public:
  PollutantTableManager() = default;
  ~PollutantTableManager() override = default;

  [[nodiscard]] std::string GetTypeName() const override { return "PollutantTableManager"; }

  // Replaces the tables by those of a processed pollutant table file. True
  // when the file parsed, its "Object_Count" is not 0 and every table was
  // read and added; so one bad table, or two under one key, fail the file.
  // A file that does not open fails without a message (the caller names
  // it); a refused table leaves its messages here.
  [[nodiscard]] bool ReadFromFile(const std::string& fileName) override;

  // A table made from the JSON text of one object of the file. A table that
  // fails to read passes its own messages on to this manager.
  bool AddObjectFromJSON(const std::string& typeName, const std::string& text) override;

 private:
  void Report(const std::string& message);
};

// The pollutant of a table file: the name between the path's last "/" or
// "\" and the suffix "_processed_fleets.json", which must end the path.
// "UNDEFINED!" for an empty path, a path that does not end with the suffix
// or holds nothing more, or a bare file name without any separator.
[[nodiscard]] std::string GetPollutantNameFromTableFile(const std::string& path);

// True for a name that no pollutant may have: empty, or (in the natural
// comparison) "NA", "UNDEFINED!", "Vehicle", "Vehicles", "Fleet" or "Fleets".
[[nodiscard]] bool IsReservedTableName(const std::string& name);
