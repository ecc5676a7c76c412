/*
 * Holds the weekly base traffic table, which is the day layout, the time layout, the fleets and
 * the folders, and keeps the periods keyed by (day code, time code), each holding actions keyed by
 * fleet. Changing the day type or the time type clears every period. CreateTablePeriods must
 * therefore run after both types and the fleets are set, and any actions are added after it.
 * Folder getters rebuild their paths from the stored texts on every call. IsValid first checks the
 * counts, then checks each period's scaled-action sources and model-action input files, and stops
 * at the first failing period.
 */
#include "assignment/BaseTrafficTable.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

#include "core/FileUtils.h"
#include "core/InputFile.h"
#include "core/ListText.h"
#include "core/StringConstants.h"

namespace {

// The day code of each day of the week (Sunday first) and the number of day
// codes, by day type (index = type - 1).
struct DayTypeLayout {
  const char* Text;
  std::uint32_t CodeCount;
  std::array<std::int32_t, 7> Codes;
};
// For example, "WDay_Sat_Sun" gives Sunday code 2, Monday to Friday code 0 and Saturday code 1,
// which is 3 distinct codes.
constexpr std::array<DayTypeLayout, 5> DayTypeLayouts = {{
    {"All", 7, {0, 1, 2, 3, 4, 5, 6}},
    {"Single", 1, {0, 0, 0, 0, 0, 0, 0}},
    {"WDay_WEnd", 2, {1, 0, 0, 0, 0, 0, 1}},
    {"WDay_Sat_Sun", 3, {2, 0, 0, 0, 0, 0, 1}},
    {"WDay_Fri_Sat_Sun", 4, {3, 0, 0, 0, 0, 1, 2}},
}};

// 24 codes of 3600 seconds each cover 86400 seconds, one day.
constexpr char HourlyText[] = "Hourly";
constexpr std::uint32_t HourlyCodeCount = 24;
constexpr std::uint32_t HourlyCodeLength = 3600;

// Both an empty text and UndefinedString count as unset.
bool IsSetText(const std::string& text) {
  return !text.empty() && StringNaturalCompare(text.c_str(), UndefinedString) != 0;
}

// Widens the period codes to the type that a %llu format expects.
unsigned long long AsULL(std::uint64_t value) { return static_cast<unsigned long long>(value); }

// The key of a period and the fleet of an action key "<day>|<time>|<fleet>";
// false for a text of another shape.
bool SplitActionKey(const std::string& actionKey, BaseTrafficTable::PeriodKey& period,
                    std::string& fleet) {
  if (!IsSetText(actionKey)) return false;
  const std::vector<std::string> pieces = SplitString(actionKey, "|");
  if (pieces.size() != 3) return false;
  // For example, "1|7|Cars" gives period (1, 7) and fleet "Cars".
  period = BaseTrafficTable::PeriodKey(StringToUInt64(pieces[0]), StringToUInt64(pieces[1]));
  fleet = pieces[2];
  return true;
}

}  // namespace

BaseTrafficTable::BaseTrafficTable() {
  m_dayCodes.fill(-1);
  // Every setter result is ignored. CreateTablePeriods runs last and fails here, because the fleet
  // list is empty.
  static_cast<void>(SetFleets({}));
  static_cast<void>(SetHomeDirectory(UndefinedString));
  static_cast<void>(SetInDirectory(UndefinedString));
  static_cast<void>(SetOutDirectory(UndefinedString));
  static_cast<void>(SetDayType(DayTypeSingle));
  static_cast<void>(SetTimeType(TimeTypeHourly));
  static_cast<void>(Window.SetStartString(UndefinedString));
  static_cast<void>(Window.SetEndString(UndefinedString));
  static_cast<void>(CreateTablePeriods());
}

void BaseTrafficTable::Report(MessageLevel level, const char* method, const std::string& message) {
  AddMessage(message, level, GetTypeName(), method);
}

// ---- Day and time types --------------------------------------------------------------

bool BaseTrafficTable::SetDayType(std::uint32_t dayType) {
  m_dayCodes.fill(-1);
  Day_Type = 0;
  // The periods are cleared before the code is checked, so a rejected type leaves no periods from
  // the old layout.
  Clear();
  if (dayType == 0 || dayType > DayTypeLayouts.size()) return false;
  const DayTypeLayout& layout = DayTypeLayouts[dayType - 1];
  m_dayCodes = layout.Codes;
  m_dayCodeCount = layout.CodeCount;
  Day_Type = dayType;
  return true;
}

bool BaseTrafficTable::SetTimeType(std::uint32_t timeType) {
  Time_Type = 0;
  Clear();
  // Hourly is the only accepted time type; any other code leaves Time_Type at 0 and both time
  // counts unchanged.
  if (timeType != TimeTypeHourly) return false;
  m_timeCodeCount = HourlyCodeCount;
  m_timeCodeLength = HourlyCodeLength;
  Time_Type = timeType;
  return true;
}

std::uint32_t BaseTrafficTable::ParseDayType(const std::string& text) {
  for (std::size_t i = 0; i < DayTypeLayouts.size(); ++i) {
    if (StringNaturalCompare(text.c_str(), DayTypeLayouts[i].Text) == 0) {
      // Table index + 1 is the type code, so "Single" at index 1 gives 2, which is DayTypeSingle.
      return static_cast<std::uint32_t>(i + 1);
    }
  }
  return 0;
}

std::uint32_t BaseTrafficTable::ParseTimeType(const std::string& text) {
  return StringNaturalCompare(text.c_str(), HourlyText) == 0 ? TimeTypeHourly : 0;
}

// ---- Fleets ------------------------------------------------------------------------------

bool BaseTrafficTable::IsValidFleetName(const std::string& name) {
  return !name.empty() && name.find_first_of(",|") == std::string::npos && IsLocalFileName(name);
}

bool BaseTrafficTable::SetFleets(const std::vector<std::string>& names) {
  m_fleets.clear();
  if (names.empty()) return false;
  std::vector<std::string> worked(names);
  // std::unique drops only neighbouring repeats. A repeat that is not next to its twin survives
  // into the sorted list, and try_emplace then refuses it.
  worked.erase(std::unique(worked.begin(), worked.end()), worked.end());
  std::stable_sort(worked.begin(), worked.end(), StringNaturalSortCriterion());

  std::uint32_t index = 0;
  for (const std::string& name : worked) {
    if (!IsValidFleetName(name)) break;  // an empty name included: the list fails below
    // The index advances only on an insert, so indexes stay dense in natural order.
    if (m_fleets.try_emplace(name, index).second) ++index;
  }
  // A break or a refused repeat leaves the map short. For example, {"B","A","B"} keeps 3 names,
  // but the map holds only A→0 and B→1, so 2 ≠ 3 and the whole list fails.
  if (m_fleets.size() == worked.size()) return true;
  m_fleets.clear();
  return false;
}

bool BaseTrafficTable::SetFleetsFromText(const std::string& text, std::uint32_t expectedCount) {
  m_fleets.clear();
  // An empty text succeeds only when no fleets are expected.
  if (text.empty()) return expectedCount == 0;
  std::vector<std::string> names = SplitString(text, CommaSeparator);
  // Dropping empty pieces lets "A,,B" give two fleets. The SetFleets result is ignored because the
  // count check below covers its failure.
  names.erase(std::remove(names.begin(), names.end(), std::string()), names.end());
  static_cast<void>(SetFleets(names));
  if (m_fleets.size() == expectedCount) return true;
  m_fleets.clear();
  return false;
}

std::uint32_t BaseTrafficTable::GetFleetLines(std::vector<std::string>& lines) const {
  lines.clear();
  std::vector<const std::string*> names;
  names.reserve(m_fleets.size());
  // Pointers avoid copying the names; they follow the map's natural order.
  for (const auto& entry : m_fleets) names.push_back(&entry.first);
  return BuildNineItemLines(lines, names.size(),
                            [&names](std::string& line, std::size_t i) { line += *names[i]; });
}

// ---- Folders --------------------------------------------------------------------------------

std::string BaseTrafficTable::GetHomeDirectory() const {
  // Backslashes in a set text become "/" before use; ProjectPath is used unchanged.
  return IsSetText(Home_DIR) ? ConvertPathSeparators(Home_DIR) : ProjectPath;
}

std::string BaseTrafficTable::GetInDirectory() const {
  return JoinFolderAndName(GetHomeDirectory(),
                           IsSetText(In_DIR) ? ConvertPathSeparators(In_DIR) : BaseInputsDirectory);
}

std::string BaseTrafficTable::GetOutDirectory() const {
  return JoinFolderAndName(GetHomeDirectory(),
                           IsSetText(Out_DIR) ? ConvertPathSeparators(Out_DIR) : BaseWeekDirectory);
}

bool BaseTrafficTable::EnsureFolder(const std::string& folder) {
  if (folder.empty()) return true;
  std::error_code error;
  // symlink_status counts a link as existing even when its target is missing, so no folder is
  // created over it. On an error the status reads as missing, and creation is attempted.
  if (std::filesystem::exists(std::filesystem::symlink_status(folder, error))) return true;
  return CreateDirectoryPath(folder);
}

bool BaseTrafficTable::SetHomeDirectory(const std::string& folder) {
  if (!IsSetText(folder)) {
    Home_DIR = UndefinedString;
    return false;
  }
  // The text is stored before the folder is made, so it stays set even when creation fails.
  Home_DIR = folder;
  return EnsureFolder(GetHomeDirectory());
}

bool BaseTrafficTable::SetInDirectory(const std::string& folder) {
  if (!IsSetText(folder)) {
    In_DIR = UndefinedString;
    return false;
  }
  In_DIR = folder;
  return EnsureFolder(GetInDirectory());
}

bool BaseTrafficTable::SetOutDirectory(const std::string& folder) {
  if (!IsSetText(folder)) {
    Out_DIR = UndefinedString;
    return false;
  }
  Out_DIR = folder;
  return EnsureFolder(GetOutDirectory());
}

bool BaseTrafficTable::IsRelativeFolder(const std::string& folder) {
  const std::string path = ConvertPathSeparators(folder);
  if (!path.empty() && path.front() == '/') return false;
  // A drive ("C:") makes a Windows path absolute.
  if (path.size() >= 2 && path[1] == ':') return false;
  // For example, "C:/in" and "a/../b" are refused, while "in/week" and "" are accepted.
  for (const std::string& step : SplitString(path, PathSeparator)) {
    if (step == "..") return false;
  }
  return true;
}

// ---- Periods and actions ----------------------------------------------------------------------

bool BaseTrafficTable::CreateTablePeriods() {
  Clear();
  // Without day codes, time codes or fleets, no period is made and the failure path runs.
  bool complete = m_dayCodeCount > 0 && m_timeCodeCount > 0 && !m_fleets.empty();
  for (std::uint32_t day = 0; complete && day < m_dayCodeCount; ++day) {
    for (std::uint32_t time = 0; complete && time < m_timeCodeCount; ++time) {
      std::unique_ptr<PeriodTrafficEntry> period;
      try {
        period = std::make_unique<PeriodTrafficEntry>(day, time);
      } catch (const std::bad_alloc&) {
        // A skipped period leaves `complete` true, so only IsValid's count check catches the gap.
        continue;  // the period count check below reports the gap
      }
      // A refused AddObject ends both loops at once.
      complete = AddObject(period.release());
    }
  }
  if (!complete) {
    Clear();
    // Zeroing both counts makes the expected period count 0, so IsValid reports the empty table.
    m_timeCodeCount = 0;
    m_dayCodeCount = 0;
  }
  // For example, "WDay_WEnd" with hourly time gives 2 × 24 = 48 periods.
  return IsValid(false);
}

std::uint32_t BaseTrafficTable::GetActionCount() const {
  std::size_t count = 0;
  // Sums the actions across every period before narrowing to 32 bits.
  for (const auto& entry : Objects) count += entry.second->Objects.size();
  return static_cast<std::uint32_t>(count);
}

WeakPtr<BaseTrafficEntry> BaseTrafficTable::FindAction(const PeriodKey& key,
                                                       const std::string& fleet) const {
  const StrongPtr<PeriodTrafficEntry> period = FindObject(key).Lock();
  if (!period) return {};
  return period->FindObject(fleet);
}

WeakPtr<BaseTrafficEntry> BaseTrafficTable::FindAction(const std::string& actionKey) const {
  PeriodKey period;
  std::string fleet;
  if (!SplitActionKey(actionKey, period, fleet)) return {};
  return FindAction(period, fleet);
}

bool BaseTrafficTable::IsModelPeriod(const PeriodTrafficEntry& period) {
  return std::any_of(period.Objects.begin(), period.Objects.end(),
                     [](const auto& entry) { return entry.second->IsModelAction(); });
}

// ---- Checks ------------------------------------------------------------------------------------

bool BaseTrafficTable::IsValid(bool testActions) {
  static constexpr char Method[] = "IsValid";
  if (Objects.empty()) {
    Report(LevelError, Method, "Table is empty!");
    return false;
  }
  // For example, "All" with hourly time expects 7 × 24 = 168 periods; with 3 fleets, 504 actions.
  const std::uint32_t expectedPeriods = m_dayCodeCount * m_timeCodeCount;
  const auto periods = static_cast<std::uint32_t>(Objects.size());
  if (periods != expectedPeriods) {
    Report(LevelError, Method,
           FormatString("Table period count '%u' and expected count '%u' don't match!", periods,
                        expectedPeriods));
    return false;
  }
  if (!testActions) return true;

  const std::uint32_t expectedActions =
      expectedPeriods * static_cast<std::uint32_t>(m_fleets.size());
  const std::uint32_t actions = GetActionCount();
  if (actions != expectedActions) {
    Report(LevelError, Method,
           FormatString("Table action count '%u' and expected count '%u' don't match!", actions,
                        expectedActions));
    return false;
  }
  // Periods are checked in key order, and only the first invalid one is reported here.
  for (const auto& entry : Objects) {
    if (!IsValidEntry(entry.first)) {
      Report(LevelError, Method,
             FormatString("Period %llu_%llu is invalid!", AsULL(entry.first.first),
                          AsULL(entry.first.second)));
      return false;
    }
  }
  return true;
}

bool BaseTrafficTable::IsValidEntry(const PeriodKey& key) {
  static constexpr char Method[] = "IsValidEntry";
  const unsigned long long day = AsULL(key.first);
  const unsigned long long time = AsULL(key.second);
  // An expired handle and a handle that locks to null get separate messages.
  const WeakPtr<PeriodTrafficEntry> found = FindObject(key);
  if (found.Expired()) {
    Report(LevelFatal, Method,
           FormatString("Invalid pointer to period entry '%llu_%llu'!", day, time));
    return false;
  }
  const StrongPtr<PeriodTrafficEntry> period = found.Lock();
  if (!period) {
    Report(LevelFatal, Method,
           FormatString("NULL pointer to period entry '%llu_%llu'!", day, time));
    return false;
  }
  if (period->Objects.empty()) {
    Report(LevelFatal, Method,
           FormatString("Period entry '%llu_%llu' has no traffic entries!", day, time));
    return false;
  }

  // Scaled actions: each source must be an action that is not scaled, that
  // runs before this period's scaled action (model periods run first, then
  // the others, each in key order) and that writes the data type it reads.
  const bool modelPeriod = IsModelPeriod(*period);
  bool sourcesValid = true;
  for (const auto& entry : period->Objects) {
    const BaseTrafficEntry& action = *entry.second;
    if (!action.IsScaleAction()) continue;
    // A scaled action's input file name is the action key of its source.
    const std::string sourceKey = action.GetInputFileName();
    const char* keyText = sourceKey.c_str();
    const WeakPtr<BaseTrafficEntry> sourceFound = FindAction(sourceKey);
    if (sourceFound.Expired()) {
      Report(LevelError, Method,
             FormatString("Invalid pointer for '%s' in period entry '%llu_%llu'!", keyText, day,
                          time));
      sourcesValid = false;
      continue;
    }
    const StrongPtr<BaseTrafficEntry> source = sourceFound.Lock();
    if (!source) {
      Report(
          LevelError, Method,
          FormatString("NULL pointer for '%s' in period entry '%llu_%llu'!", keyText, day, time));
      sourcesValid = false;
      continue;
    }
    if (source->IsScaleAction()) {
      Report(LevelError, Method,
             FormatString("A scaled assignment (period entry '%llu_%llu') cannot rely on another "
                          "scaled assignment ('%s')!",
                          day, time, keyText));
      sourcesValid = false;
      continue;
    }
    // This check has no continue, so the run-order check below still runs. Every problem of every
    // scaled action is reported before the method returns.
    if (source->Out_Data_Type != action.In_Data_Type) {
      Report(LevelError, Method,
             FormatString("A scaled assignment (period entry '%llu_%llu') reads '%s' data, but its "
                          "source ('%s') writes '%s' data!",
                          day, time, DataTypeText(action.In_Data_Type), keyText,
                          DataTypeText(source->Out_Data_Type)));
      sourcesValid = false;
    }
    PeriodKey sourcePeriodKey;
    std::string fleet;
    // The result is ignored, because the key already parsed inside FindAction.
    static_cast<void>(SplitActionKey(sourceKey, sourcePeriodKey, fleet));
    const StrongPtr<PeriodTrafficEntry> sourcePeriod = FindObject(sourcePeriodKey).Lock();
    const bool sourceModel = sourcePeriod && IsModelPeriod(*sourcePeriod);
    // Model periods run before all others, and within a group, earlier keys run first, comparing
    // the day code and then the time code. For example, a source in non-model (0,3) runs before a
    // target in non-model (0,5). A source in the same period has an equal key, so it never counts
    // as running before.
    const bool runsBefore =
        (sourceModel && !modelPeriod) || (sourceModel == modelPeriod && sourcePeriodKey < key);
    if (!runsBefore) {
      Report(
          LevelError, Method,
          FormatString("A scaled assignment (period entry '%llu_%llu') relies on '%s', which does "
                       "not run before it!",
                       day, time, keyText));
      sourcesValid = false;
    }
  }
  if (!sourcesValid) return false;

  // Computed once for all the model actions of the period.
  const std::string inDirectory = GetInDirectory();
  for (const auto& entry : period->Objects) {
    const BaseTrafficEntry& action = *entry.second;
    if (!action.IsModelAction()) continue;
    const std::string fileName = action.GetInputFileName();
    // Opened as its reader will open it, so that a link that names nothing, a folder or a pipe
    // fails here with the reason the read would give (a pipe is never opened).
    const std::string path = JoinFolderAndName(inDirectory, fileName);
    const InputFile probe(path);
    if (!probe.IsOpen()) {
      Report(LevelError, Method,
             FormatString("Invalid or non-existant file '%s' in period entry '%llu_%llu' - %s!",
                          fileName.c_str(), day, time, probe.FailureReason().c_str()));
      // The first model action whose input file does not open ends the check.
      return false;
    }
  }
  return true;
}
