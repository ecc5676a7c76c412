/*
 * Holds one table per fleet or user class over the 168 week-hours, plus a vehicle loading and a
 * policy mask for each name. The loadings and masks are kept in maps ordered naturally, like the
 * fleet index. Names come from SetFleetList, which is called directly, from a "UCn" count or from
 * the CSV names, or from the JSON "Fleets" array. Every one of these paths refills both maps and
 * empties them, together with the index, when names collide. The JSON handler reads the loadings
 * and policies after the names and assigns them in map order, which is the order in which
 * WriteToJSON writes them.
 */
#include "demand/WeeklyFlowScaling.h"

#include <utility>

#include "core/FileParser.h"

namespace {
// A fleet name, a day and the values of the hours 0 to 23.
constexpr std::uint32_t WeeklyFields = 26;
}  // namespace

WeeklyFlowScaling::WeeklyFlowScaling(std::string key) : WeeklyFlowScaling(0, 0, std::move(key)) {}

WeeklyFlowScaling::WeeklyFlowScaling(std::uint64_t id1, std::uint64_t id2, std::string key) {
  ID1 = id1;
  ID2 = id2;
  Key = std::move(key);
  // Zero user classes gives an empty name list, and the false result is discarded.
  static_cast<void>(SetUserClasses(0));
}

bool WeeklyFlowScaling::SetUserClasses(std::uint32_t count) {
  std::vector<std::string> names;
  // Names are numbered from 1; for example, a count of 3 gives "UC1", "UC2" and "UC3".
  for (std::uint32_t i = 1; i <= count; ++i) names.push_back(FormatString("UC%u", i));
  return SetFleetList(names);
}

bool WeeklyFlowScaling::SetFleetList(const std::vector<std::string>& names) {
  m_vehicleLoadings.clear();
  m_policies.clear();
  std::vector<std::string> sorted;
  if (!BuildFleetIndex(names, sorted)) return false;
  for (const std::string& name : sorted) {
    // Every name starts with the loading AllString and a policy of 0.
    m_vehicleLoadings.emplace(name, AllString);
    m_policies.emplace(name, PeriodMaskValue(0));
  }
  // The maps compare names naturally, so two names that compare equal collapse into one entry and
  // leave a map smaller than the list; all three structures are then emptied so that they cannot
  // disagree.
  if (m_vehicleLoadings.size() < sorted.size() || m_policies.size() < sorted.size()) {
    m_fleetIndex.clear();
    m_vehicleLoadings.clear();
    m_policies.clear();
    return false;
  }
  return BuildTables(FirstWeekHour, LastWeekHour);
}

double WeeklyFlowScaling::GetValue(const std::string& name, std::uint32_t day,
                                   std::uint32_t hour) const {
  // Computed wide: a large day must not wrap round into the week.
  const std::uint64_t index = std::uint64_t{day} * HoursPerDay + hour;
  // For example, day 6 hour 23 gives 167, the last week-hour, while day 7 hour 0 gives 168 and
  // returns AnnualDataNotSet.
  if (index > LastWeekHour) return AnnualDataNotSet;
  const StrongPtr<AnnualDataTable> table = FindObject(name).Lock();
  return table ? table->ValueAt(static_cast<std::uint32_t>(index)) : AnnualDataNotSet;
}

bool WeeklyFlowScaling::SetVehicleLoading(const std::string& userClass,
                                          const std::string& loading) {
  const auto found = m_vehicleLoadings.find(userClass);
  if (found == m_vehicleLoadings.end()) return false;
  found->second = loading;
  return true;
}

bool WeeklyFlowScaling::SetPolicy(const std::string& userClass, PeriodMask mask) {
  const auto found = m_policies.find(userClass);
  if (found == m_policies.end()) return false;
  found->second = mask.Value;
  return true;
}

bool WeeklyFlowScaling::ReadFromCSV(const std::string& fileName) {
  // The maps are emptied first; SetFleetList, called through the names callback, refills them.
  m_vehicleLoadings.clear();
  m_policies.clear();
  const auto assign = [this](const FileParser& parser, const StrongPtr<AnnualDataTable>& table,
                             std::uint32_t lineNumber) {
    // Field 1 names the day and fields 2 to 25 hold hours 0 to 23, so day index 2 with hour 5
    // writes week-hour 53; an unknown day gives a negative index and fails the row.
    const std::int32_t day = DayNameToIndex(parser.GetField(1));
    for (std::uint32_t hour = 0; hour < HoursPerDay; ++hour) {
      const double value = parser.GetFieldAsDouble(hour + 2, 0.0);
      if (!table || day < 0 ||
          !table->SetValueAt(static_cast<std::uint32_t>(day) * HoursPerDay + hour, value))
        return FailRead(LevelError, FormatString("Line %u, Failed to assign value at hour %u!",
                                                 lineNumber, hour));
    }
    return true;
  };
  return ReadTablesFromCSV(
      fileName, FixedFieldCount(WeeklyFields),
      [this](const std::vector<std::string>& names) { return SetFleetList(names); }, assign);
}

bool WeeklyFlowScaling::SetFleetNamesFromText(const std::string& text, std::uint32_t count) {
  m_vehicleLoadings.clear();
  m_policies.clear();
  if (!FlowScaling::SetFleetNamesFromText(text, count)) return false;
  for (const auto& entry : m_fleetIndex) {
    m_vehicleLoadings.emplace(entry.first, AllString);
    m_policies.emplace(entry.first, PeriodMaskValue(0));
  }
  // As in SetFleetList, a map smaller than the fleet index means that names collapsed, and all
  // three are emptied.
  if (m_vehicleLoadings.size() != m_fleetIndex.size() || m_policies.size() != m_fleetIndex.size()) {
    m_fleetIndex.clear();
    m_vehicleLoadings.clear();
    m_policies.clear();
    return false;
  }
  return true;
}

namespace {
// The comma-separated items of a JSON list for `names` entries: an empty text
// stands for no item, or for one empty item when one is expected.
std::vector<std::string> SplitItems(const std::string& text, std::size_t names) {
  // For one expected name, an empty text stands for one empty loading, so that a single empty
  // entry reads back; with two names, an empty text gives no items and fails the count check.
  if (text.empty()) return names == 1 ? std::vector<std::string>(1) : std::vector<std::string>();
  return SplitString(text, CommaSeparator);
}
}  // namespace

bool WeeklyFlowScaling::SetLoadingsFromText(const std::string& text, std::uint32_t count) {
  // Without names (no "Fleets", or a list dropped for its count) there is
  // nothing to attach the loadings to; the read goes on as it does for the
  // other scalings.
  if (m_fleetIndex.empty()) return true;
  const std::vector<std::string> items = SplitItems(text, m_vehicleLoadings.size());
  // The list must match both its declared count and the number of names; for example, three items
  // for two names fail before anything is assigned.
  if (items.size() != count || items.size() != m_vehicleLoadings.size()) return false;
  std::size_t i = 0;
  // Items go to the names in the map's natural order, the same order in which WriteToJSON writes
  // them.
  for (auto& entry : m_vehicleLoadings) entry.second = items[i++];
  return true;
}

bool WeeklyFlowScaling::SetPoliciesFromText(const std::string& text, std::uint32_t count) {
  if (m_fleetIndex.empty()) return true;
  const std::vector<std::string> items = SplitItems(text, m_policies.size());
  if (items.size() != count || items.size() != m_policies.size()) return false;
  std::vector<PeriodMaskValue> values;
  // Every item is parsed before any policy changes, so one bad mask leaves all the policies as
  // they were.
  for (const std::string& item : items) {
    PeriodMask mask;
    if (!mask.FromString(item)) return false;
    values.push_back(mask.Value);
  }
  std::size_t i = 0;
  for (auto& entry : m_policies) entry.second = values[i++];
  return true;
}

bool WeeklyFlowScaling::ReadFromFile(const std::string& fileName) {
  return ReadJSONFileWith<WeeklyFlowScalingJSONHandler>(this, fileName);
}

bool WeeklyFlowScaling::ReadFromJSON(const std::string& text) {
  return ReadJSONTextWith<WeeklyFlowScalingJSONHandler>(this, text);
}

bool WeeklyFlowScaling::WriteToJSON(std::ostream& stream, std::uint32_t level,
                                    bool /*braces*/) const {
  if (!stream) return false;
  std::vector<std::string> fleetLines;
  GetFleetLines(fleetLines);
  std::vector<std::string> loadings;
  for (const auto& entry : m_vehicleLoadings) loadings.push_back(entry.second);
  std::vector<std::string> policies;
  if (!m_fleetIndex.empty()) {
    for (const auto& entry : m_policies) policies.push_back(PeriodMask(entry.second).ToString());
  }

  JSONMemberWriter writer(level);
  WriteNamedIdentity(writer, m_name);
  writer.Uint64("Fleet_Count", m_fleetIndex.size());
  writer.StringArray("Fleets", fleetLines);
  // Each count is written ahead of its array so that reading can check the list against the names.
  writer.Uint64("Loading_Count", m_vehicleLoadings.size());
  writer.StringArray("Loadings", JoinInLinesOfNine(loadings));
  writer.Uint64("Policy_Count", m_policies.size());
  writer.StringArray("Policies", JoinInLinesOfNine(policies));
  return WriteWithTables(stream, writer);
}

void WeeklyFlowScaling::Copy(const WeeklyFlowScaling* other) {
  if (other == nullptr || other == this) return;
  CopyScaling(*other);
  // The loading and policy maps are copied whole, so they match the copied names.
  m_vehicleLoadings = other->m_vehicleLoadings;
  m_policies = other->m_policies;
}

void WeeklyFlowScaling::CopyFrom(const ModelObject& source) {
  if (const auto* scaling = dynamic_cast<const WeeklyFlowScaling*>(&source)) {
    Copy(scaling);
  } else {
    ModelObject::CopyFrom(source);
  }
}

void WeeklyFlowScaling::Print(std::uint32_t flags) const {
  // Only flags above 1 print the objects; 0 and 1 print nothing.
  if (flags > 1) PrintObjects();
}
