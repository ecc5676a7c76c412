#pragma once

// What the annual, monthly and weekly flow scalings share: one table per
// fleet (or user class) in the manager part, the list of fleet names with
// their positions, a display name, and the reader state of their "Fleets"
// JSON member.

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/ErrorManager.h"
#include "core/ModelObject.h"
#include "core/StringConstants.h"
#include "core/StringUtils.h"
#include "demand/AnnualDataTableManager.h"

class FileParser;

using FleetIndexMap = std::map<std::string, std::uint32_t, StringNaturalSortCriterion>;

class FlowScaling : public AnnualDataTableManager, public ModelObject, public ErrorManager {
 public:
  static constexpr std::uint32_t TablePrecision = 4;

  // Both writers stay reachable: the ModelObject part's (base members only)
  // and the scaling's own form, which each scaling gives.
  using AnnualDataTableManager::WriteToJSON;
  using ModelObject::WriteToJSON;

  FlowScaling() : ModelObject(0, 0, UndefinedString) {}
  ~FlowScaling() override = default;

  [[nodiscard]] std::string GetTypeName() const override = 0;
  // Always true: a scaling without fleets is a valid, empty scaling.
  [[nodiscard]] bool IsValid() const override { return true; }
  // Diagnostic hook; no output.
  void Dump(std::uint32_t /*flags*/) const {}

  // "UNDEFINED!" for an empty text.
  void SetName(const std::string& name);
  [[nodiscard]] const std::string& GetName() const { return m_name; }

  [[nodiscard]] bool HasFleets() const { return !m_fleetIndex.empty(); }
  [[nodiscard]] const FleetIndexMap& GetFleetIndex() const { return m_fleetIndex; }
  // Empties the list and appends every fleet name in order; answers their number.
  std::uint32_t GetFleetNames(std::vector<std::string>& names) const;
  // The fleet names as lines of nine; answers the number of lines.
  std::uint32_t GetFleetLines(std::vector<std::string>& lines) const;

  // A table whose indexes lie outside the scaling's range (GetIndexRange) is
  // refused with a message, and the JSON read that met it fails.
  bool AddObjectFromJSON(const std::string& typeName, const std::string& text) override;
  // The first and last index that the scaling's tables may cover.
  [[nodiscard]] virtual std::pair<std::uint32_t, std::uint32_t> GetIndexRange() const = 0;

  // Sets the fleet names from the text of the "Fleets" array: the non-empty
  // parts between commas, each with its running position. False, with no
  // names, for an empty text or a count other than `count`.
  virtual bool SetFleetNamesFromText(const std::string& text, std::uint32_t count);

 protected:
  // Empties names, tables and count before a JSON read.
  void BeginJSONRead();

  // Steps shared by every SetFleetList: empty the index; drop empty names and
  // adjacent repeats, sort in natural order and number them from 0. False,
  // with an empty index, for an empty list or names equal under natural
  // comparison. `sorted` receives the cleaned list.
  bool BuildFleetIndex(const std::vector<std::string>& names, std::vector<std::string>& sorted);
  // One zero table per fleet name over start..end with ID1 1, 2, ...; the
  // first refusal clears the tables and gives false.
  bool BuildTables(std::uint32_t start, std::uint32_t end);
  // Copies the tables, the identity, the name and the fleet index.
  void CopyScaling(const FlowScaling& other);
  // The message of a failed CSV read and the removal of the tables.
  bool FailRead(MessageLevel level, const std::string& message);

  // Checks the parsed header line of a scaling table and gives the number of
  // fields of every further line; false after its own FailRead.
  using CSVHeaderRule = std::function<bool(const FileParser& parser, std::uint32_t& fieldCount)>;
  // Sets the values of one parsed line in the table of its name (null when
  // there is none); false after its own FailRead.
  using CSVLineRule = std::function<bool(
      const FileParser& parser, const StrongPtr<AnnualDataTable>& table, std::uint32_t lineNumber)>;
  // The read that every scaling's ReadFromCSV runs: empties the tables, the
  // names and the messages; opens the table and checks its header line by
  // `header`; gathers the names of the first fields (every line must parse
  // and hold the header's field count) and sets them by `setFleets`; then
  // hands every line that parses, with its table, to `assign`.
  bool ReadTablesFromCSV(const std::string& fileName, const CSVHeaderRule& header,
                         const std::function<bool(const std::vector<std::string>&)>& setFleets,
                         const CSVLineRule& assign);
  // The header rule of a table with `count` fields on every line.
  [[nodiscard]] CSVHeaderRule FixedFieldCount(std::uint32_t count);

  // The JSON reads of every scaling: empties it, parses with a fresh
  // Handler<S> of the scaling, and fails when a table was refused.
  template <template <class> class Handler, class S>
  bool ReadJSONFileWith(S* self, const std::string& fileName) {
    BeginJSONRead();
    Handler<S> handler(self);
    return ParseJSONFile(fileName, handler) == JSONParseStatus::Success && !m_tableRefused &&
           IsValid();
  }
  template <template <class> class Handler, class S>
  bool ReadJSONTextWith(S* self, const std::string& text) {
    BeginJSONRead();
    Handler<S> handler(self);
    return ParseJSONText(text, handler) && !m_tableRefused && IsValid();
  }
  void Report(MessageLevel level, const char* method, const std::string& message);

  std::string m_name = UndefinedString;
  FleetIndexMap m_fleetIndex;
  // A table of the last JSON read was refused for its range.
  bool m_tableRefused = false;
};

// Reads a scaling's own members and its "Fleets" array; everything else goes
// to the base rule (the elements of "Objects" become tables).
template <class S>
class FlowScalingJSONHandler : public NamedTableOwnerJSONHandler<S> {
  using Base = NamedTableOwnerJSONHandler<S>;

 public:
  using typename Base::SizeType;

  explicit FlowScalingJSONHandler(S* scaling = nullptr) : Base(scaling) {}

  bool Uint(unsigned value) override {
    if (this->Manager == nullptr) return false;
    if (this->Depth == 0 && this->MemberIs("Fleet_Count")) {
      FleetCount = value;
      return true;
    }
    return Base::Uint(value);
  }

  bool String(const char* text, SizeType length, bool copy) override {
    if (this->Manager == nullptr) return false;
    if (this->Depth == 0 && InFleetArray) {
      FleetText.append(text, length);
      return true;
    }
    return Base::String(text, length, copy);
  }

  bool StartArray() override {
    if (this->Manager == nullptr) return false;
    if (this->Depth == 0 && !InFleetArray && this->MemberIs("Fleets")) {
      FleetText.clear();
      InFleetArray = true;
      return true;
    }
    return Base::StartArray();
  }

  bool EndArray(SizeType elementCount) override {
    if (this->Manager == nullptr) return false;
    if (this->Depth == 0 && InFleetArray) {
      // A list that does not match its count leaves the scaling without names.
      static_cast<void>(this->Manager->SetFleetNamesFromText(FleetText, FleetCount));
      InFleetArray = false;
      return true;
    }
    return Base::EndArray(elementCount);
  }

 protected:
  bool InFleetArray = false;
  std::string FleetText;
  std::uint32_t FleetCount = 0;
};
