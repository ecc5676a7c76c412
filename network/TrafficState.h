#pragma once

// A links-by-fleets table of doubles: flows, speeds, costs, emissions or
// noise levels of every link, one value per fleet, with the header of every
// traffic record and one PCU factor per fleet. Rows are links, columns
// fleets; the cells are one flat row-major array.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/ErrorManager.h"
#include "core/ModelObject.h"
#include "core/PeriodMask.h"
#include "core/Pointers.h"
#include "core/RecordHeader.h"
#include "core/StringConstants.h"
#include "core/StringUtils.h"
#include "network/PooledNodeAllocator.h"

class CSVTableFrame;
class FileParser;
class NetworkLinkManager;
class FleetManager;
class VehicleManager;
class PartialTrafficState;

class TrafficState : public ModelObject, public ErrorManager {
 public:
  // (A-node ID, B-node ID).
  using LinkKeyType = std::pair<std::uint64_t, std::uint64_t>;
  // Ordered by key; its nodes come from a pool of the map's own.
  using LinkMapType = std::map<
      LinkKeyType, std::uint32_t, std::less<LinkKeyType>,
      traffic_state_detail::PooledNodeAllocator<std::pair<const LinkKeyType, std::uint32_t>>>;
  using FleetMapType = std::map<std::string, std::uint32_t, StringNaturalSortCriterion>;

  // Default_Op codes: how a pre-load applies this state to another, cell by cell.
  static constexpr std::uint32_t OpAdd = 1;
  static constexpr std::uint32_t OpSubtract = 2;
  static constexpr std::uint32_t OpMultiply = 3;
  static constexpr std::uint32_t OpDivide = 4;
  static constexpr std::uint32_t OpLogSum = 6;

  // The header from texts; a start or end that does not parse keeps the
  // default bound, one out of range unsets it.
  explicit TrafficState(const std::string& key = UndefinedString,
                        const std::string& units = UndefinedString,
                        const std::string& start = UndefinedString,
                        const std::string& end = UndefinedString);
  // A state over the network's links and fleets, every cell 0, the PCU
  // factors of the fleets for the state's base year.
  TrafficState(const NetworkLinkManager& links, const FleetManager& fleets,
               const VehicleManager& vehicles, std::uint64_t id1, std::uint64_t id2,
               const std::string& key, const std::string& units, const std::string& start,
               const std::string& end);
  ~TrafficState() override;

  TrafficState(const TrafficState&) = default;
  TrafficState& operator=(const TrafficState&) = default;

  // ModelObject part. CopyFrom copies only Key, ID1 and ID2; Copy copies everything.
  [[nodiscard]] std::string GetTypeName() const override { return "TrafficState"; }
  bool ReadFromJSON(const std::string& text) override;
  [[nodiscard]] bool IsValid() const override;
  bool WriteToJSON(std::ostream& stream, std::uint32_t level) const override;
  virtual void Clear();
  virtual void PrintTable(std::uint32_t level) const;

  // The whole state: header, lists and cells (the message records excepted).
  void Copy(const TrafficState& source);

  // ---- Header ----
  void SetUnits(const std::string& units);
  void SetBaseYear(std::uint32_t year);
  void SetPrecision(std::uint32_t precision);

  // ---- Fleets and PCU factors ----
  bool SetFleetList(const std::vector<std::string>& names);
  bool SetFleets(const std::string& names, std::uint32_t expectedCount);
  bool SetFleetsFromManager(const FleetManager& fleets, const VehicleManager& vehicles);
  bool SetPCUValuesFromFleets(const FleetManager& fleets, const VehicleManager& vehicles);
  bool SetPCUValue(std::uint32_t column, double value);
  bool SetFleetPCUValue(const std::string& fleet, double value);
  [[nodiscard]] std::uint32_t GetFleetIndex(const std::string& fleet) const;
  [[nodiscard]] bool HasFleet(const std::string& fleet) const;

  // ---- Links and cells ----
  bool SetLinks(const NetworkLinkManager& links);
  bool SetLinkKeys(const std::vector<std::string>& keys);
  [[nodiscard]] std::uint32_t GetLinkIndex(std::uint64_t aNode, std::uint64_t bNode) const;
  bool SetLinkValues(LinkMapType::const_iterator link, double value);
  // The link's PCU flow: sum over the columns other than `excludedColumn` of
  // cell x PCU factor; F excludes no column. 0.0 at the end position.
  [[nodiscard]] double GetLinkPCUFlow(LinkMapType::const_iterator link,
                                      std::uint32_t excludedColumn) const;
  // The same by row number; 0.0 for a row that is not in the table.
  [[nodiscard]] double GetRowPCUFlow(std::uint32_t row, std::uint32_t excludedColumn) const;
  [[nodiscard]] double GetFirstFleetTotal() const;

  [[nodiscard]] std::uint32_t GetLinkCount() const {
    return static_cast<std::uint32_t>(LinkMap.size());
  }
  [[nodiscard]] std::uint32_t GetFleetCount() const {
    return static_cast<std::uint32_t>(FleetMap.size());
  }
  [[nodiscard]] std::size_t GetCellCount() const { return Data.size(); }
  // Cell (row, column); the caller keeps within the table.
  [[nodiscard]] double& Cell(std::uint32_t row, std::uint32_t column) {
    return Data[static_cast<std::size_t>(row) * FleetMap.size() + column];
  }
  [[nodiscard]] double Cell(std::uint32_t row, std::uint32_t column) const {
    return Data[static_cast<std::size_t>(row) * FleetMap.size() + column];
  }
  // Fleet names in column order.
  [[nodiscard]] std::vector<std::string> GetFleetNames() const;

  // ---- Arithmetic between states (cells paired by position) ----
  TrafficState& operator*=(double factor);
  TrafficState& operator+=(const TrafficState& other);
  TrafficState& operator-=(const TrafficState& other);
  bool CopyFleetData(const TrafficState& source, const std::string& fleet, bool add, double factor);
  TrafficState& LogAddPartialTrafficState(const PartialTrafficState& partial);

  // ---- File forms ----
  // The writers answer false when the file could not be written whole; `reason`, when given,
  // then takes what the system said (empty when the failure was not the system's).
  bool WriteToFile(const std::string& path, std::string* reason = nullptr) const;
  bool ReadFromFile(const std::string& path);
  bool WriteToBinaryFile(const std::string& path, std::string* reason = nullptr) const;
  bool ReadFromBinaryFile(const std::string& path);
  bool ReadFromCSV(const std::string& path);

  bool SetDataFromText(std::string_view text, std::uint32_t expectedCount);
  bool SetLinksFromText(std::string_view text, std::uint32_t expectedCount);
  bool SetPCUValuesFromText(std::string_view text, std::uint32_t expectedCount);

  std::uint32_t GetFleetLines(std::vector<std::string>& lines) const;
  std::uint32_t GetPCULines(std::vector<std::string>& lines) const;
  std::uint32_t GetLinkLines(std::vector<std::string>& lines) const;
  std::uint32_t GetDataLines(std::vector<std::string>& lines) const;

  // The JSON form as text at nesting level `level` (what WriteToJSON writes).
  void AppendJSON(std::string& out, std::uint32_t level) const;

  bool UseSci = false;
  std::uint32_t Precision = 4;
  std::uint32_t Base_Year = 2000;
  TimePeriod Period;
  std::string Units = UndefinedString;
  LinkMapType LinkMap;
  FleetMapType FleetMap;
  std::vector<double> Data;
  std::vector<double> PCU_Values;
  std::uint32_t Default_Op = OpAdd;

 private:
  friend class TrafficStateTextAccess;
  // Replaces the rows from key texts in their order: empty texts dropped,
  // adjacent repeats merged, the first text that is not a key stops the list,
  // a key already entered takes no row but still a number. `nextText(text,
  // key)` gives the texts one by one, each with its ParseKeyPair result, and
  // false after the last. True when every text of the worked list was
  // entered. The cells are left as they are.
  template <class NextText>
  bool EnterLinkKeyTexts(NextText&& nextText);
  // EnterLinkKeyTexts over the pieces of a non-empty text split at ",".
  bool EnterLinkKeyList(std::string_view text);
  // The columns from names (empty ones dropped, adjacent repeats merged, natural order) and a
  // PCU factor of 1 each; true when no name repeats. The cells are left as they are.
  bool EnterFleetNames(const std::vector<std::string>& names);
  // EnterFleetNames over the non-empty pieces of a text split at ",".
  bool EnterFleetList(std::string_view names);
  void ResetCellsIfComplete();
  // The two passes of ReadFromCSV.
  bool ReadCSVLists(FileParser& parser, const CSVTableFrame& frame);
  bool ReadCSVValues(FileParser& parser, const CSVTableFrame& frame);
};

// Copies one fleet's column from `source` into `target` (see CopyFleetData);
// false when either pointer is empty or its state is gone.
bool TransferFleetData(const std::string& fleet, bool add, WeakPtr<TrafficState> source,
                       WeakPtr<TrafficState> target, double factor);

// A manager's CopyObjects copies each state whole: header, lists and cells.
template <>
struct ModelObjectFullCopy<TrafficState> {
  static void Apply(TrafficState& target, const TrafficState& source) { target.Copy(source); }
};
