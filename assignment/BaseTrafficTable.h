#pragma once

// The weekly base traffic table: the base week cut into periods (a day code
// from the day type by a time code from the time type), each period holding
// one action per fleet, with the table's fleets, its time window and the
// folders from which the actions read and into which they write. Read from
// the weekly traffic table (Weekly_traffic.csv) and written and read as JSON.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "assignment/BaseTrafficEntry.h"
#include "assignment/PeriodTrafficEntry.h"
#include "core/ErrorManager.h"
#include "core/ModelObjectManager.h"
#include "core/StringUtils.h"
#include "core/TimeWindow.h"

using BaseTrafficTableBase =
    ModelObjectManager<std::pair<std::uint64_t, std::uint64_t>, PeriodTrafficEntry,
                       ModelObjectManagerBaseAllocationFunction<PeriodTrafficEntry>,
                       std::less<std::pair<std::uint64_t, std::uint64_t>>>;

class BaseTrafficTable : public BaseTrafficTableBase, public ErrorManager {
 public:
  // (day code, time code).
  using PeriodKey = std::pair<std::uint64_t, std::uint64_t>;
  using FleetMapType = std::map<std::string, std::uint32_t, StringNaturalSortCriterion>;

  // Day_Type codes.
  static constexpr std::uint32_t DayTypeAll = 1;               // "All": 7 day codes
  static constexpr std::uint32_t DayTypeSingle = 2;            // "Single": 1
  static constexpr std::uint32_t DayTypeWeekdayWeekend = 3;    // "WDay_WEnd": 2
  static constexpr std::uint32_t DayTypeWeekdaySatSun = 4;     // "WDay_Sat_Sun": 3
  static constexpr std::uint32_t DayTypeWeekdayFriSatSun = 5;  // "WDay_Fri_Sat_Sun": 4
  // Time_Type codes.
  static constexpr std::uint32_t TimeTypeHourly = 1;  // "Hourly": 24 codes of 3600 seconds
  // Fields of the header line of the weekly traffic table.
  static constexpr std::uint32_t HeaderFieldCount = 13;
  // Fleet names per string of the JSON "Fleets" array.
  static constexpr std::uint32_t FleetsPerLine = 9;

  // Day type 2, time type 1, no fleets and no periods (the failed period
  // creation leaves "Table is empty!" in the log), folders unset.
  BaseTrafficTable();
  ~BaseTrafficTable() override = default;
  BaseTrafficTable(const BaseTrafficTable&) = delete;
  BaseTrafficTable& operator=(const BaseTrafficTable&) = delete;

  [[nodiscard]] std::string GetTypeName() const override { return "BaseTrafficTable"; }

  // ---- Day and time types ----
  // Clear the periods; false, with the type 0, for an unknown code.
  bool SetDayType(std::uint32_t dayType);
  bool SetTimeType(std::uint32_t timeType);
  // The code of a day or time type text (any case); 0 for an unknown text.
  [[nodiscard]] static std::uint32_t ParseDayType(const std::string& text);
  [[nodiscard]] static std::uint32_t ParseTimeType(const std::string& text);

  [[nodiscard]] std::uint32_t GetDayType() const { return Day_Type; }
  [[nodiscard]] std::uint32_t GetTimeType() const { return Time_Type; }
  // The day code of each day of the week, Sunday first; -1 without a day type.
  [[nodiscard]] const std::array<std::int32_t, 7>& GetDayCodeMap() const { return m_dayCodes; }
  [[nodiscard]] std::uint32_t GetDayCodeCount() const { return m_dayCodeCount; }
  [[nodiscard]] std::uint32_t GetTimeCodeCount() const { return m_timeCodeCount; }
  [[nodiscard]] std::uint32_t GetTimeCodeLength() const { return m_timeCodeLength; }

  // ---- Fleets ----
  // Replaces the fleets: neighbouring repeats merged, natural order, indexes
  // from 0. False, with no fleets, for an empty list, an empty name, a name
  // repeated elsewhere (any case), or a name that cannot serve as a fleet
  // (IsValidFleetName).
  bool SetFleets(const std::vector<std::string>& names);
  // SetFleets of the non-empty pieces of a ","-separated text; true when the
  // table then holds `expectedCount` fleets, else the fleets are emptied.
  bool SetFleetsFromText(const std::string& text, std::uint32_t expectedCount);
  // The fleet names joined by "," into strings of at most nine names (every
  // string but the last ends with ","); answers their number.
  std::uint32_t GetFleetLines(std::vector<std::string>& lines) const;
  [[nodiscard]] const FleetMapType& GetFleetMap() const { return m_fleets; }
  // A fleet name names output files and is joined into the fleet list and
  // the action keys: it is not empty and holds no ",", "|", "/", "\" or "..".
  [[nodiscard]] static bool IsValidFleetName(const std::string& name);

  // ---- Folders ----
  // Home_DIR with "/" separators when set, else the project folder
  // (ProjectPath, which may be empty: the current folder).
  [[nodiscard]] std::string GetHomeDirectory() const;
  // The home folder joined with In_DIR when set, else with "BaseInputs".
  [[nodiscard]] std::string GetInDirectory() const;
  // The home folder joined with Out_DIR when set, else with "BaseWeek".
  [[nodiscard]] std::string GetOutDirectory() const;
  // Set the folder text and create the resulting folder when it is missing.
  // False for an empty text or "UNDEFINED!" (the folder then unset), and
  // when the folder cannot be created (the text kept).
  bool SetHomeDirectory(const std::string& folder);
  bool SetInDirectory(const std::string& folder);
  bool SetOutDirectory(const std::string& folder);
  // A folder text of the JSON form may be used: neither absolute (after
  // "\" becomes "/") nor holding a ".." step.
  [[nodiscard]] static bool IsRelativeFolder(const std::string& folder);
  [[nodiscard]] const std::string& GetHomeText() const { return Home_DIR; }
  [[nodiscard]] const std::string& GetInText() const { return In_DIR; }
  [[nodiscard]] const std::string& GetOutText() const { return Out_DIR; }

  // ---- Periods and actions ----
  // One empty period per day code and time code; the result is IsValid
  // without the actions. On failure no period is left and both code counts
  // are 0.
  bool CreateTablePeriods();
  // The number of actions of all periods.
  [[nodiscard]] std::uint32_t GetActionCount() const;
  // The action of a fleet in a period; empty when either is absent.
  [[nodiscard]] WeakPtr<BaseTrafficEntry> FindAction(const PeriodKey& key,
                                                     const std::string& fleet) const;
  // The action named by a key "<day code>|<time code>|<fleet>"; empty for a
  // text of another shape.
  [[nodiscard]] WeakPtr<BaseTrafficEntry> FindAction(const std::string& actionKey) const;
  // Whether a period has a model action: model periods run first.
  [[nodiscard]] static bool IsModelPeriod(const PeriodTrafficEntry& period);

  // ---- Checks ----
  // The periods complete and, with `testActions`, one action per fleet in
  // each and every period valid (IsValidEntry). Reports the first failure.
  bool IsValid(bool testActions);
  // The scaled actions of a period rely on actions that run before them and
  // write what they read; the input files of its model actions exist.
  bool IsValidEntry(const PeriodKey& key);

  // ---- Files ----
  // Reads the weekly traffic table (Weekly_traffic.csv): the table-level
  // lines, then the "Entry" lines. False, with the periods cleared, at the
  // first failure, which is reported.
  [[nodiscard]] bool ReadFromCSV(const std::string& path);
  // Reads the JSON form; the result is IsValid with the actions.
  [[nodiscard]] bool ReadFromFile(const std::string& fileName) override;
  // A period from its JSON text, filed under its codes.
  bool AddObjectFromJSON(const std::string& typeName, const std::string& text) override;
  // The table object at `level` (always with its braces): its own members,
  // then "Object_Count" and "Objects" with each period at level + 1.
  bool WriteToJSON(std::ostream& stream, std::uint32_t level, bool braces) const override;

  // The table's period ("Start_Date", "End_Date"); base year 2000.
  TimeWindow Window;

 private:
  void Report(MessageLevel level, const char* method, const std::string& message);
  // Creates `folder` (with every missing level) when nothing of that name exists.
  static bool EnsureFolder(const std::string& folder);
  // The first pass of ReadFromCSV: the table-level lines and the end checks,
  // then the fleets and the periods. False at the first failure (reported).
  bool ReadTableLines(FileParser& parser);
  // The second pass: one action per "Entry" line. False at the first failure.
  bool ReadEntryLines(FileParser& parser);

  std::uint32_t Day_Type = 0;
  std::uint32_t Time_Type = 0;
  FleetMapType m_fleets;
  std::array<std::int32_t, 7> m_dayCodes{};
  std::uint32_t m_dayCodeCount = 0;
  std::uint32_t m_timeCodeCount = 0;
  std::uint32_t m_timeCodeLength = 0;
  std::string Home_DIR = UndefinedString;
  std::string In_DIR = UndefinedString;
  std::string Out_DIR = UndefinedString;
};

// The reader of the table's JSON form: "Day_Type", "Time_Type",
// "Fleet_Count", "Object_Count", the folders, "Start", "End" and the
// "Fleets" strings (joined end to end, then cut at ","). Every element of
// "Objects" becomes a period through the table's AddObjectFromJSON. A folder
// text that is absolute or holds ".." is refused: the folder keeps its
// default.
template <class M>
class BaseTrafficTableJSONHandler : public ManagerBaseReaderHandler<M> {
  using Base = ManagerBaseReaderHandler<M>;

 public:
  using typename Base::SizeType;

  explicit BaseTrafficTableJSONHandler(M* table = nullptr) : Base(table) {}

  bool Uint(unsigned value) override {
    if (this->Depth != 0) return Base::Uint(value);
    if (this->Manager == nullptr) return false;
    M& table = *this->Manager;
    if (this->MemberIs("Day_Type")) {
      static_cast<void>(table.SetDayType(value));
    } else if (this->MemberIs("Time_Type")) {
      static_cast<void>(table.SetTimeType(value));
    } else if (this->MemberIs("Fleet_Count")) {
      m_fleetCount = value;
    } else {
      return Base::Uint(value);  // "Object_Count"
    }
    return true;
  }

  bool String(const char* text, SizeType length, bool copy) override {
    if (this->Depth != 0) return Base::String(text, length, copy);
    if (this->Manager == nullptr) return false;
    M& table = *this->Manager;
    const std::string value = json_detail::TextUpToNul(text, length);
    if (m_inFleets) {
      m_fleetText += value;
    } else if (this->MemberIs("Home_DIR")) {
      static_cast<void>(table.SetHomeDirectory(UsableFolder(value)));
    } else if (this->MemberIs("In_DIR")) {
      static_cast<void>(table.SetInDirectory(UsableFolder(value)));
    } else if (this->MemberIs("Out_DIR")) {
      static_cast<void>(table.SetOutDirectory(UsableFolder(value)));
    } else if (this->MemberIs("Start")) {
      static_cast<void>(table.Window.SetStartString(value));
    } else if (this->MemberIs("End")) {
      static_cast<void>(table.Window.SetEndString(value));
    }
    return true;
  }

  bool StartArray() override {
    if (this->Depth != 0) return Base::StartArray();
    if (this->Manager == nullptr) return false;
    if (this->MemberIs("Fleets") && !m_inFleets) {
      m_fleetText.clear();
      m_inFleets = true;
    }
    return true;
  }

  bool EndArray(SizeType elementCount) override {
    if (this->Depth != 0) return Base::EndArray(elementCount);
    if (this->Manager == nullptr) return false;
    if (m_inFleets && this->MemberIs("Fleets")) {
      static_cast<void>(this->Manager->SetFleetsFromText(m_fleetText, m_fleetCount));
    }
    m_inFleets = false;
    return true;
  }

 private:
  static std::string UsableFolder(const std::string& folder) {
    return M::IsRelativeFolder(folder) ? folder : std::string(UndefinedString);
  }

  bool m_inFleets = false;
  std::uint32_t m_fleetCount = 0;
  std::string m_fleetText;
};
