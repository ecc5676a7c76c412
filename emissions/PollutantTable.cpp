/*
 * Holds one pollutant table's values in a flat vector and maps a look-up of year, four keyed
 * dimensions and speed to a position in it. The year, speed and dimension setters each recompute
 * the index steps through UpdateIndexSteps and resize the values through ResizeData, except while
 * m_loading is set during construction or reading. ReadFromJSON sets m_loading and lets the
 * handler collect members into a Layout, which ApplyLayout applies when the table's object closes;
 * the result is then checked with IsValid. GetDataIndex combines key positions with the steps, and
 * GetValue reads a position, giving 0.0 for a miss.
 */
#include "emissions/PollutantTable.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <new>
#include <type_traits>

#include "core/ListText.h"
#include "core/NumberListText.h"
#include "demand/AnnualDataTable.h"

namespace {

// The JSON names of the dimensions, by dimension number - 1.
constexpr const char* DimensionNames[] = {"Vehicles", "Road_Types", "Loadings", "Gradients"};

// The most values a table may hold, so that every position and every step fits 32 bits.
constexpr std::uint64_t Max32 = std::numeric_limits<std::uint32_t>::max();

// Position of a look-up key in a dimension; nullopt for an empty or
// "UNDEFINED!" key, an absent key, or a position beyond the keys.
std::optional<std::uint32_t> KeyPosition(const PollutantTable::KeyMap& map,
                                         const std::string& key) {
  if (key.empty() || StringNaturalCompare(key.c_str(), UndefinedString) == 0) return std::nullopt;
  const auto found = map.find(key);
  // A key whose stored position is at or past the number of keys has no value block, so it counts
  // as a miss.
  if (found == map.end() || found->second >= map.size()) return std::nullopt;
  return found->second;
}

}  // namespace

PollutantTable::PollutantTable() : ModelObject(0, 0, UndefinedString) {
  // Building under m_loading keeps each setter below from resizing the values on its own; the
  // vector is sized once at the end.
  m_loading = true;
  SetSpeedBins(DefaultMinSpeed, DefaultMaxSpeed, DefaultSpeedStep);
  for (const std::uint32_t d :
       {VehicleDimension, RoadTypeDimension, GradientDimension, LoadingDimension})
    SetDefaultDimension(d);
  m_loading = false;
  // With the defaults there are 28 speed bins (5 to 140 in steps of 5) and 51 years with one key
  // in each dimension, so count = 28 * 51 = 1,428.
  const std::uint32_t count = UpdateIndexSteps();
  m_data.assign(count, 0.0);
}

void PollutantTable::Report(const char* method, const std::string& message) {
  AddMessage(message, LevelError, GetTypeName(), method);
}

// Selects a const map for a const table, so DimensionMap and GetDimensionKeys share one switch.
template <class Self>
auto* PollutantTable::MapOf(Self& self, std::uint32_t d) {
  using Map = std::conditional_t<std::is_const_v<Self>, const KeyMap, KeyMap>;
  Map* map = nullptr;
  switch (d) {
    case VehicleDimension: map = &self.m_vehicles; break;
    case RoadTypeDimension: map = &self.m_roadTypes; break;
    case LoadingDimension: map = &self.m_loadings; break;
    case GradientDimension: map = &self.m_gradients; break;
    default: break;
  }
  return map;
}

PollutantTable::KeyMap* PollutantTable::DimensionMap(std::uint32_t d) { return MapOf(*this, d); }

const PollutantTable::KeyMap* PollutantTable::GetDimensionKeys(std::uint32_t d) const {
  return MapOf(*this, d);
}

// m_indexSteps[0] is 0 whenever the steps were cleared, so an empty table or a cleared layout is
// never valid.
bool PollutantTable::IsValid() const { return !m_data.empty() && m_data.size() == m_indexSteps[0]; }

std::uint32_t PollutantTable::UpdateIndexSteps() {
  if (m_endYear < m_startYear) {
    m_indexSteps = {};
    return 0;
  }
  // Steps are built from the fastest-varying dimension outward; for example 28 bins, 2 gradients
  // and 3 vehicles, with one key elsewhere, give steps 28, 56, 56, 56 and 168 per year.
  const std::uint64_t years = std::uint64_t{m_endYear} - m_startYear + 1;
  const std::uint64_t gradient = m_speedBins.size();
  const std::uint64_t loading = m_gradients.size() * gradient;
  const std::uint64_t roadType = m_loadings.size() * loading;
  const std::uint64_t vehicle = m_roadTypes.size() * roadType;
  const std::uint64_t year = m_vehicles.size() * vehicle;
  const std::uint64_t count = years * year;
  // Each factor is far below 2^32, so the products cannot wrap in 64 bits.
  if (count > Max32) {
    m_indexSteps = {};
    return 0;
  }
  m_indexSteps = {static_cast<std::uint32_t>(count),   static_cast<std::uint32_t>(year),
                  static_cast<std::uint32_t>(vehicle), static_cast<std::uint32_t>(roadType),
                  static_cast<std::uint32_t>(loading), static_cast<std::uint32_t>(gradient)};
  return m_indexSteps[0];
}

bool PollutantTable::ResizeData() {
  const std::uint32_t count = UpdateIndexSteps();
  // While loading only the steps change; the vector is filled later by SetData or by the
  // constructor.
  if (m_loading) return true;
  if (count == 0) {
    m_data.clear();
    return false;
  }
  // A failed allocation leaves an empty, invalid table instead of throwing to the caller.
  try {
    m_data.resize(count, 0.0);
  } catch (const std::bad_alloc&) {
    m_data.clear();
    return false;
  }
  return true;
}

bool PollutantTable::SetSpeedBins(std::uint32_t min, std::uint32_t max, std::uint32_t step) {
  m_speedBins.clear();
  // Swapped bounds are accepted. The stored step is capped, so min 10, max 10, step 5 stores step
  // 0 and gives the single bin 10.
  m_minSpeed = std::min(min, max);
  m_maxSpeed = std::max(min, max);
  m_speedStep = std::min(step, m_maxSpeed - m_minSpeed);
  if (step == 0) {
    Report("SetSpeedBins", "Speed step must be greater than 0!");
    m_data.clear();
    UpdateIndexSteps();
    return false;
  }
  // The count is computed in 64 bits so that a wide range with step 1 cannot wrap before the cap
  // is checked.
  const std::uint64_t binCount = (std::uint64_t{m_maxSpeed} - m_minSpeed) / step + 1;
  if (binCount > MaxSpeedBinCount) {
    Report("SetSpeedBins",
           FormatString("Speeds %u to %u in steps of %u give more than %u speed bins!", m_minSpeed,
                        m_maxSpeed, step, MaxSpeedBinCount));
    m_data.clear();
    UpdateIndexSteps();
    return false;
  }
  // The bins are laid out with the step as given, not the stored one.
  for (std::uint64_t speed = m_minSpeed; speed <= m_maxSpeed; speed += step)
    m_speedBins.push_back(static_cast<std::uint32_t>(speed));
  return ResizeData();
}

bool PollutantTable::SetStartYear(std::uint32_t year) {
  // For example, 1999 becomes 2000 and 2060 becomes 2050.
  m_startYear = std::clamp(year, FirstYear, LastYear);
  return ResizeData();
}

bool PollutantTable::SetEndYear(std::uint32_t year) {
  m_endYear = std::clamp(year, FirstYear, LastYear);
  return ResizeData();
}

bool PollutantTable::SetDefaultDimension(std::uint32_t d) {
  KeyMap* map = DimensionMap(d);
  if (map == nullptr) {
    m_data.clear();
    return false;
  }
  map->clear();
  map->emplace("1", 0);
  return ResizeData();
}

bool PollutantTable::SetDimensionKeys(std::uint32_t d, const std::string& text,
                                      std::uint32_t expected) {
  KeyMap* map = DimensionMap(d);
  if (map == nullptr) {
    m_data.clear();
    return false;
  }
  map->clear();
  if (text.empty()) {
    if (expected == 0) return ResizeData();
    m_data.clear();
    UpdateIndexSteps();
    return false;
  }
  bool repeated = false;
  std::uint32_t position = 0;
  // Empty pieces take no position: "A,,B" gives A at 0 and B at 1.
  for (const std::string& piece : SplitString(text, CommaSeparator)) {
    if (piece.empty()) continue;
    // A repeated key would leave a position that no value block belongs to.
    if (!map->emplace(piece, position).second) {
      Report("SetDimensionKeys", FormatString("Key '%s' is given more than once in %s!",
                                              piece.c_str(), DimensionNames[d - 1]));
      repeated = true;
    }
    // Position advances even for a repeated key, so later keys keep the place they have in the
    // text.
    ++position;
  }
  // The values are kept only when every key is new and their count matches the file's count
  // member.
  if (!repeated && map->size() == expected) return ResizeData();
  m_data.clear();
  UpdateIndexSteps();
  return false;
}

bool PollutantTable::SetData(const std::string& text, std::uint32_t expected) {
  m_data.clear();
  const std::uint32_t count = UpdateIndexSteps();
  // An empty text is accepted only when no values were expected; a count that disagrees with the
  // dimensions is likewise accepted only when it is 0, leaving the values empty.
  if (text.empty()) return expected == 0;
  if (expected != count) return expected == 0;
  // Values are appended as the text holds them, whatever the count claims.
  AppendNumberList(text, m_data);
  // A text with more or fewer numbers than its count makes the read fail.
  return m_data.size() == expected;
}

bool PollutantTable::ApplyLayout(const Layout& layout) {
  bool applied = true;
  // Each setter is called before `&& applied`, so every member is applied even after an earlier
  // one fails.
  if (layout.StartYear) applied = SetStartYear(*layout.StartYear) && applied;
  if (layout.EndYear) applied = SetEndYear(*layout.EndYear) && applied;
  // Speed members that are missing keep their current values; with the defaults and only
  // Speed_Step 10, the bins are 5, 15, ..., 135 (14 bins).
  if (layout.MinSpeed || layout.MaxSpeed || layout.SpeedStep) {
    applied =
        SetSpeedBins(layout.MinSpeed.value_or(m_minSpeed), layout.MaxSpeed.value_or(m_maxSpeed),
                     layout.SpeedStep.value_or(m_speedStep)) &&
        applied;
  }
  for (std::uint32_t d = VehicleDimension; d <= GradientDimension; ++d) {
    const std::optional<std::string>& keys = layout.DimensionKeys[d - 1];
    if (keys) applied = SetDimensionKeys(d, *keys, layout.DimensionCounts[d - 1]) && applied;
  }
  if (!applied) {
    // Values laid out for other dimensions would be read in the wrong places.
    m_data.clear();
    UpdateIndexSteps();
    return false;
  }
  if (layout.Data) return SetData(*layout.Data, layout.DataCount);
  UpdateIndexSteps();
  return true;
}

bool PollutantTable::ReadFromJSON(const std::string& text) {
  // The handler applies the layout while m_loading is still set, so the dimension setters do not
  // resize and SetData alone fills the values.
  m_loading = true;
  PollutantTableJSONHandler<PollutantTable> handler(this);
  bool parsed = false;
  try {
    parsed = ParseJSONText(text, handler);
  } catch (const std::bad_alloc&) {
    m_data.clear();
    parsed = false;
  }
  if (!parsed) return false;
  m_loading = false;
  // Validity is judged only on the value count against the steps, after the collected members have
  // been applied.
  return IsValid();
}

std::uint32_t PollutantTable::GetDataIndex(std::uint32_t year, const std::string& vehicle,
                                           const std::string& roadType, const std::string& loading,
                                           const std::string& gradient, std::uint32_t speed) const {
  const auto miss = static_cast<std::uint32_t>(m_data.size());
  if (m_endYear < m_startYear || m_speedBins.empty()) return miss;
  const std::uint32_t yearIndex = year - m_startYear;  // wraps for a year before the start
  // The unsigned difference also rejects years before the start, whose subtraction wrapped to a
  // large number.
  if (yearIndex > m_endYear - m_startYear) return miss;

  const auto vehicleIndex = KeyPosition(m_vehicles, vehicle);
  if (!vehicleIndex) return miss;
  const auto roadTypeIndex = KeyPosition(m_roadTypes, roadType);
  if (!roadTypeIndex) return miss;
  const auto loadingIndex = KeyPosition(m_loadings, loading);
  if (!loadingIndex) return miss;
  const auto gradientIndex = KeyPosition(m_gradients, gradient);
  if (!gradientIndex) return miss;

  const std::uint32_t bin = GetSpeedBin(speed);
  if (bin >= m_speedBins.size()) return miss;

  // With the default table, year 2001 and speed 23 give yearIndex 1 and bin (23 - 5) / 5 = 3, so
  // the index is 1 * 28 + 3 = 31.
  const std::uint64_t index = std::uint64_t{yearIndex} * m_indexSteps[1] +
                              std::uint64_t{*vehicleIndex} * m_indexSteps[2] +
                              std::uint64_t{*roadTypeIndex} * m_indexSteps[3] +
                              std::uint64_t{*loadingIndex} * m_indexSteps[4] +
                              std::uint64_t{*gradientIndex} * m_indexSteps[5] + bin;
  return index < m_data.size() ? static_cast<std::uint32_t>(index) : miss;
}

std::uint32_t PollutantTable::GetSpeedBin(std::uint32_t speed) const {
  const auto miss = static_cast<std::uint32_t>(m_speedBins.size());
  if (m_speedBins.empty() || m_maxSpeed < m_minSpeed) return miss;
  // Speeds outside the range take the edge bin: 200 becomes 140, giving bin 27 in the default
  // table, and 0 gives bin 0.
  const std::uint32_t kept = std::clamp(speed, m_minSpeed, m_maxSpeed);
  // A stored step of 0 means Min_Speed equals Max_Speed: every speed is that one bin.
  const std::uint32_t bin = m_speedStep == 0 ? 0 : (kept - m_minSpeed) / m_speedStep;
  return bin < m_speedBins.size() ? bin : miss;  // a step wider than the speed range misses
}

std::uint32_t PollutantTable::GetDimensionKeyLines(std::uint32_t d,
                                                   std::vector<std::string>& lines) const {
  lines.clear();
  const KeyMap* map = GetDimensionKeys(d);
  if (map == nullptr || map->empty()) return 0;
  // Position order, so that the keys read back at the positions their values were laid out for.
  std::vector<std::pair<std::uint32_t, std::string>> keys;
  keys.reserve(map->size());
  // The map iterates in key order, so each pair is flipped to position first for the sort.
  for (const auto& [key, position] : *map) keys.emplace_back(position, key);
  std::sort(keys.begin(), keys.end());
  std::vector<std::string> items;
  items.reserve(keys.size());
  for (auto& entry : keys) items.push_back(std::move(entry.second));
  lines = JoinInLinesOfNine(items);
  return static_cast<std::uint32_t>(lines.size());
}

std::uint32_t PollutantTable::GetDataLines(std::vector<std::string>& lines) const {
  lines.clear();
  if (m_data.empty()) return 0;
  // Precision is capped at MaxWrittenPrecision whatever value SetPrecision stored.
  const int precision = static_cast<int>(std::min(m_precision, MaxWrittenPrecision));
  std::vector<std::string> items;
  items.reserve(m_data.size());
  for (const double value : m_data) items.push_back(DoubleToString(value, precision, m_useSci));
  lines = JoinInLinesOfNine(items);
  return static_cast<std::uint32_t>(lines.size());
}

bool PollutantTable::WriteToJSON(std::ostream& stream, std::uint32_t level) const {
  JSONMemberWriter writer(level);
  writer.String("Type", GetTypeName());
  writer.Uint64("ID1", ID1);
  writer.Uint64("ID2", ID2);
  writer.String("Key", Key);
  writer.String("Pollutant", m_pollutant);
  writer.Uint64("Add_Mode", m_addMode);
  writer.String("Units", m_units);
  writer.Uint64("Start_Year", m_startYear);
  writer.Uint64("End_Year", m_endYear);
  writer.Uint64("Min_Speed", m_minSpeed);
  writer.Uint64("Max_Speed", m_maxSpeed);
  writer.Uint64("Speed_Step", m_speedStep);
  writer.Uint64("Speed_Bins", m_speedBins.size());
  writer.Uint64("Precision", m_precision);
  writer.Bool("UseSci", m_useSci);
  static constexpr const char* CountNames[] = {"Vehicle_Count", "Road_Type_Count", "Loading_Count",
                                               "Gradient_Count"};
  std::vector<std::string> lines;
  for (std::uint32_t d = VehicleDimension; d <= GradientDimension; ++d) {
    // d runs over the four named dimensions only, so GetDimensionKeys returns a map here.
    writer.Uint64(CountNames[d - 1], GetDimensionKeys(d)->size());
    GetDimensionKeyLines(d, lines);
    writer.StringArray(DimensionNames[d - 1], lines);
  }
  writer.Uint64("Data_Count", m_data.size());
  GetDataLines(lines);
  writer.StringArray("Data", lines);
  return writer.WriteObject(stream);
}

void PollutantTable::Copy(const PollutantTable* other) {
  if (other == nullptr || other == this) return;
  CopyFrom(*other);
  m_useSci = other->m_useSci;
  m_addMode = other->m_addMode;
  m_minSpeed = other->m_minSpeed;
  m_maxSpeed = other->m_maxSpeed;
  m_speedStep = other->m_speedStep;
  m_startYear = other->m_startYear;
  m_endYear = other->m_endYear;
  m_precision = other->m_precision;
  m_units = other->m_units;
  m_pollutant = other->m_pollutant;
  m_vehicles = other->m_vehicles;
  m_roadTypes = other->m_roadTypes;
  m_gradients = other->m_gradients;
  m_loadings = other->m_loadings;
  // The bins belong with the speeds: a later resize counts them.
  m_speedBins = other->m_speedBins;
  m_data = other->m_data;
  // The steps are copied as they stand, not recomputed, so they match the copied values even when
  // those are empty.
  m_indexSteps = other->m_indexSteps;
  // Clearing m_loading makes later setters on the copy resize its values.
  m_loading = false;
}
