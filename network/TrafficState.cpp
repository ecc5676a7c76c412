/*
 * Keeps a links-by-fleets table of doubles in step with its two index maps: LinkMap gives each (A,
 * B) key a row and FleetMap gives each fleet name a column, and cell (row, column) sits at row x
 * fleet count + column in Data. Each list setter replaces one map and re-lays Data as zeros only
 * when both maps are non-empty, so fleets and links may be set in either order. IsValid checks the
 * sizes and that no row or column number reaches past the table. The accessors and the arithmetic
 * also check their own bounds, answering 0.0, false or an unchanged state.
 */
#include "network/TrafficState.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/KeyPairText.h"
#include "core/ListText.h"
#include "network/PartialTrafficState.h"

// Only the header is set here: there are no rows, columns or cells. The base year 2000 goes
// through SetBaseYear, so KeepYearInWindow may move it into the window just set. An empty units
// text leaves Units at its default.
TrafficState::TrafficState(const std::string& key, const std::string& units,
                           const std::string& start, const std::string& end)
    : ModelObject(0, 0, key) {
  Period.Window.SetStartString(start);
  Period.Window.SetEndString(end);
  Period.Mask.SetFromTimeWindow(Period.Window);
  SetBaseYear(2000);
  if (!units.empty()) Units = units;
}

TrafficState::~TrafficState() = default;

bool TrafficState::IsValid() const {
  const std::size_t fleets = FleetMap.size();
  const std::size_t links = LinkMap.size();
  // For example, 3 links and 2 fleets need exactly 6 cells and 2 PCU factors.
  if (fleets == 0 || links == 0 || Data.size() != links * fleets || PCU_Values.size() != fleets) {
    return false;
  }
  // A list set from texts with a repeat that was not adjacent skips a number:
  // a row or column beyond the table would send every walker past the cells.
  const auto beyond = [](const auto& map, std::size_t count) {
    return std::any_of(map.begin(), map.end(),
                       [count](const auto& entry) { return entry.second >= count; });
  };
  return !beyond(LinkMap, links) && !beyond(FleetMap, fleets);
}

// Base_Year is set straight to 2000, not through KeepYearInWindow. Period, Units, Precision,
// UseSci and Default_Op are left as they are.
void TrafficState::Clear() {
  LinkMap.clear();
  FleetMap.clear();
  Data.clear();
  PCU_Values.clear();
  Base_Year = 2000;
}

void TrafficState::PrintTable(std::uint32_t /*level*/) const {}

void TrafficState::Copy(const TrafficState& source) {
  if (&source == this) return;
  CopyFrom(source);
  UseSci = source.UseSci;
  Precision = source.Precision;
  Base_Year = source.Base_Year;
  Period = source.Period;
  Units = source.Units;
  LinkMap = source.LinkMap;
  FleetMap = source.FleetMap;
  Data = source.Data;
  PCU_Values = source.PCU_Values;
  Default_Op = source.Default_Op;
}

// ---- Header ----------------------------------------------------------------

void TrafficState::SetUnits(const std::string& units) { AssignOrUndefined(Units, units); }

void TrafficState::SetBaseYear(std::uint32_t year) {
  Base_Year = KeepYearInWindow(Period.Window, year);
}

void TrafficState::SetPrecision(std::uint32_t precision) {
  // A precision of 20, for example, is stored as 16.
  Precision = precision > 16 ? 16 : precision;
}

// ---- Fleets ----------------------------------------------------------------

void TrafficState::ResetCellsIfComplete() {
  if (!LinkMap.empty() && !FleetMap.empty()) Data.assign(LinkMap.size() * FleetMap.size(), 0.0);
}

bool TrafficState::SetFleetList(const std::vector<std::string>& names) {
  const bool set = EnterFleetNames(names);
  // On failure FleetMap may still hold the names that were entered while PCU_Values is empty, so
  // the cells are not re-laid and IsValid answers false.
  if (set && !LinkMap.empty()) Data.assign(LinkMap.size() * FleetMap.size(), 0.0);
  return set;
}

bool TrafficState::EnterFleetNames(const std::vector<std::string>& names) {
  FleetMap.clear();
  PCU_Values.clear();
  if (names.empty()) return false;

  std::vector<std::string> worked;
  worked.reserve(names.size());
  for (const auto& name : names) {
    if (name.empty()) continue;
    if (!worked.empty() && worked.back() == name) continue;  // adjacent repeat
    worked.push_back(name);
  }
  // The repeats that were not adjacent now stand together. Column numbers follow the map's own
  // order, so GetFleetNames gives the names in that order.
  std::stable_sort(worked.begin(), worked.end(), StringNaturalSortCriterion());

  std::uint32_t column = 0;
  // try_emplace keeps the first of equal names, but column still counts the repeat. For example,
  // A,B,A sorts to A,A,B and gives A column 0 and B column 2. The sizes then differ and the call
  // fails.
  for (const auto& name : worked) FleetMap.try_emplace(name, column++);

  if (FleetMap.size() != worked.size()) return false;
  PCU_Values.assign(FleetMap.size(), 1.0);
  return true;
}

bool TrafficState::EnterFleetList(std::string_view names) {
  FleetMap.clear();
  PCU_Values.clear();
  if (names.empty()) return false;
  std::vector<std::string> pieces;
  // Empty pieces are dropped here before EnterFleetNames would drop them.
  ForEachCommaPiece(names, [&pieces](std::string_view piece) {
    if (!piece.empty()) pieces.emplace_back(piece);
  });
  return EnterFleetNames(pieces);
}

bool TrafficState::SetFleets(const std::string& names, std::uint32_t expectedCount) {
  if (EnterFleetList(names) && !LinkMap.empty()) Data.assign(LinkMap.size() * FleetMap.size(), 0.0);
  // The result reflects only the column count, not whether entering succeeded. For example, an
  // empty text with expectedCount 0 answers true.
  return FleetMap.size() == expectedCount;
}

bool TrafficState::SetPCUValue(std::uint32_t column, double value) {
  // GetFleetIndex gives the fleet count for an unknown fleet, so SetFleetPCUValue fails here for
  // it.
  if (PCU_Values.empty() || column >= PCU_Values.size()) return false;
  PCU_Values[column] = ClampPCUValue(value);
  return true;
}

bool TrafficState::SetFleetPCUValue(const std::string& fleet, double value) {
  return SetPCUValue(GetFleetIndex(fleet), value);
}

std::uint32_t TrafficState::GetFleetIndex(const std::string& fleet) const {
  const auto found = FleetMap.find(fleet);
  return found == FleetMap.end() ? GetFleetCount() : found->second;
}

bool TrafficState::HasFleet(const std::string& fleet) const {
  return FleetMap.find(fleet) != FleetMap.end();
}

std::vector<std::string> TrafficState::GetFleetNames() const {
  std::vector<std::string> names(FleetMap.size());
  for (const auto& [name, column] : FleetMap) {
    // A column beyond the list, left by a failed entry, is skipped, and its place stays an empty
    // name.
    if (column < names.size()) names[column] = name;
  }
  return names;
}

// ---- Links and cells -------------------------------------------------------

bool TrafficState::SetLinkKeys(const std::vector<std::string>& keys) {
  auto next = keys.begin();
  const bool complete = EnterLinkKeyTexts([&next, &keys](std::string_view& text, LinkKeyType& key) {
    if (next == keys.end()) return false;
    text = *next++;
    key = ParseKeyPair(text);
    return true;
  });
  // The cells are re-laid only when every key was entered.
  if (complete && !FleetMap.empty()) Data.assign(LinkMap.size() * FleetMap.size(), 0.0);
  return complete;
}

bool TrafficState::EnterLinkKeyList(std::string_view text) {
  // One pass over the text: each piece ends at the next comma, the last at
  // the end of the text (n commas give n + 1 pieces). A piece of the common
  // form, two runs of at most 19 digits (never beyond 64 bits) joined by
  // "_", is read as it is scanned; any other goes through ParseKeyPair.
  const char* p = text.data();
  const char* const end = p + text.size();
  bool more = !text.empty();
  const auto readRun = [end](const char*& q, std::uint64_t& value) {
    const char* const first = q;
    value = 0;
    // The unsigned cast makes characters below '0' wrap to large values, so one comparison checks
    // both ends of the digit range.
    while (q != end && static_cast<unsigned char>(*q - '0') < 10) {
      value = value * 10 + static_cast<unsigned char>(*q++ - '0');
    }
    // At most 19 digits cannot overflow 64 bits. A longer run may have wrapped, so it takes the
    // ParseKeyPair path, which reads it as the largest value.
    return q - first <= 19;
  };
  return EnterLinkKeyTexts([&p, end, &more, &readRun](std::string_view& piece, LinkKeyType& key) {
    if (!more) return false;
    const char* q = p;
    // For "12_34,5_6" the first call reads (12, 34) and stops at the comma. "_5" also passes as
    // (0, 5), which is how ParseKeyPair reads it.
    bool common = readRun(q, key.first) && q != end && *q == '_';
    if (common) {
      ++q;
      common = readRun(q, key.second) && (q == end || *q == ',');
    }
    const char* stop = q;
    while (stop != end && *stop != ',') ++stop;
    piece = std::string_view(p, static_cast<std::size_t>(stop - p));
    if (!common) key = ParseKeyPair(piece);
    more = stop != end;
    // A trailing comma, as in "1_2,", yields a last empty piece, which EnterLinkKeyTexts drops.
    p = stop + (more ? 1 : 0);
    return true;
  });
}

template <class NextText>
bool TrafficState::EnterLinkKeyTexts(NextText&& nextText) {
  LinkMap.clear();
  std::string_view text;
  LinkKeyType key;
  if (!nextText(text, key)) return false;  // an empty list

  // The worked list is the texts without the empty ones and with runs of
  // identical adjacent texts merged; row i goes to its i-th text.
  constexpr LinkKeyType noKey{NoKeyHalf, NoKeyHalf};
  std::string_view previous;
  LinkKeyType previousKey = noKey;
  LinkKeyType lastKey = noKey;  // the largest key entered
  std::uint32_t row = 0;
  bool complete = true;
  do {
    // A continue inside this do-while jumps to the loop condition, so the next text is still
    // fetched.
    if (text.empty()) continue;
    // Equal texts give equal keys: only then are the texts compared.
    if (key == previousKey && text == previous) continue;
    // Rows entered so far stay in place, and no later text is read.
    if (key.first == NoKeyHalf || key.second == NoKeyHalf) {
      complete = false;
      break;
    }
    previous = text;
    previousKey = key;
    // Keys in ascending order (the writer's order) land at the end in O(1).
    if (LinkMap.empty() || lastKey < key) {
      LinkMap.emplace_hint(LinkMap.end(), key, row++);
      lastKey = key;
      continue;
    }
    // For "1_2","3_4","1_2","5_6" the third text finds its key, takes number 2 without a row, and
    // "5_6" gets row 3 in a map of three entries. IsValid then rejects the state.
    const auto hint = LinkMap.lower_bound(key);
    if (hint->first == key) {
      complete = false;  // a repeat apart: no row, but the number is taken
      ++row;
      continue;
    }
    LinkMap.emplace_hint(hint, key, row++);
  } while (nextText(text, key));
  return complete;
}

std::uint32_t TrafficState::GetLinkIndex(std::uint64_t aNode, std::uint64_t bNode) const {
  const auto found = LinkMap.find(LinkKeyType(aNode, bNode));
  // An absent key gives the link count, one past the last row.
  return found == LinkMap.end() ? GetLinkCount() : found->second;
}

bool TrafficState::SetLinkValues(LinkMapType::const_iterator link, double value) {
  const std::size_t fleets = FleetMap.size();
  if (Data.empty() || fleets == 0 || link == LinkMap.end()) return false;
  const std::size_t first = static_cast<std::size_t>(link->second) * fleets;
  // This guards against a row number beyond the table, which a repeated link key can leave.
  if (first + fleets > Data.size()) return false;
  std::fill_n(Data.begin() + static_cast<std::ptrdiff_t>(first), fleets, value);
  return true;
}

double TrafficState::GetLinkPCUFlow(LinkMapType::const_iterator link,
                                    std::uint32_t excludedColumn) const {
  if (link == LinkMap.end()) return 0.0;
  return GetRowPCUFlow(link->second, excludedColumn);
}

// For example, with PCU factors {1, 2.5} and cells {100, 10}, an excluded column of 2 gives 100 +
// 25 = 125, and excluding column 0 gives 25.
double TrafficState::GetRowPCUFlow(std::uint32_t row, std::uint32_t excludedColumn) const {
  const std::size_t fleets = FleetMap.size();
  if (PCU_Values.size() < fleets) return 0.0;
  const std::size_t first = static_cast<std::size_t>(row) * fleets;
  if (fleets == 0 || first + fleets > Data.size()) return 0.0;
  const double* cells = Data.data() + first;
  double flow = 0.0;
  for (std::size_t k = 0; k < fleets; ++k) {
    if (k != excludedColumn) flow += cells[k] * PCU_Values[k];
  }
  return flow;
}

double TrafficState::GetFirstFleetTotal() const {
  const std::size_t fleets = FleetMap.size();
  const std::size_t links = LinkMap.size();
  if (Data.empty() || fleets == 0 || links == 0) return 0.0;
  double total = 0.0;
  // The loop steps by the fleet count through column 0. With 2 fleets and Data {3, 1, 4, 1} the
  // total is 3 + 4 = 7.
  for (std::size_t offset = 0; offset < Data.size() && offset < links * fleets; offset += fleets) {
    total += Data[offset];
  }
  return total;
}

// ---- Arithmetic ------------------------------------------------------------

TrafficState& TrafficState::operator*=(double factor) {
  for (double& cell : Data) cell *= factor;
  return *this;
}

TrafficState& TrafficState::operator+=(const TrafficState& other) {
  // Cells are paired only by position: keys and fleets are not compared. A size mismatch returns
  // the state unchanged without any message.
  if (Data.empty() || Data.size() != other.Data.size()) return *this;
  VectorAdd(Data.begin(), Data.end(), other.Data.begin(), Data.begin());
  return *this;
}

TrafficState& TrafficState::operator-=(const TrafficState& other) {
  if (Data.empty() || Data.size() != other.Data.size()) return *this;
  VectorSubtract(Data.begin(), Data.end(), other.Data.begin(), Data.begin());
  return *this;
}

// Rows are paired by row number, not by key. Each table is walked with its own stride: a target
// with 3 fleets and column 1 touches cells 1, 4, 7 and so on.
bool TrafficState::CopyFleetData(const TrafficState& source, const std::string& fleet, bool add,
                                 double factor) {
  const std::size_t fleets = FleetMap.size();
  const std::size_t sourceFleets = source.FleetMap.size();
  const std::size_t links = LinkMap.size();
  const std::uint32_t column = GetFleetIndex(fleet);
  const std::uint32_t sourceColumn = source.GetFleetIndex(fleet);
  if (column >= fleets || sourceColumn >= sourceFleets) return false;
  if (links == 0 || links != source.LinkMap.size()) return false;
  // Both tables must be whole, or the row walk would leave them.
  if (Data.size() != links * fleets || source.Data.size() != links * sourceFleets) return false;

  double* target = Data.data() + column;
  const double* from = source.Data.data() + sourceColumn;
  for (std::size_t r = 0; r < links; ++r) {
    const double value = from[r * sourceFleets] * factor;
    if (add) {
      target[r * fleets] += value;
    } else {
      target[r * fleets] = value;
    }
  }
  return true;
}

TrafficState& TrafficState::LogAddPartialTrafficState(const PartialTrafficState& partial) {
  if (Data.empty() || partial.LinkValues.empty()) return *this;
  const std::size_t fleets = FleetMap.size();
  // The partial state's Key names the fleet column it is combined into.
  const std::uint32_t column = GetFleetIndex(partial.Key);
  if (column >= fleets) return *this;
  for (const auto& entry : partial.LinkValues) {
    const std::uint32_t row = GetLinkIndex(entry.ANode, entry.BNode);
    // Links that this state lacks are skipped.
    if (row >= LinkMap.size()) continue;
    const std::size_t index = static_cast<std::size_t>(row) * fleets + column;
    if (index >= Data.size()) continue;
    Data[index] = LogSum(entry.Value, Data[index]);
  }
  return *this;
}

bool TransferFleetData(const std::string& fleet, bool add, WeakPtr<TrafficState> source,
                       WeakPtr<TrafficState> target, double factor) {
  // Both states are locked for the whole copy, so neither can go away during it.
  StrongPtr<TrafficState> lockedSource(source);
  StrongPtr<TrafficState> lockedTarget(target);
  if (lockedSource.Get() == nullptr || lockedTarget.Get() == nullptr) return false;
  return lockedTarget.Get()->CopyFleetData(*lockedSource.Get(), fleet, add, factor);
}
