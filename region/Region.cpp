/*
 * Holds the region's fleet list as two mirrored maps, name to index and index to name, and walks
 * the site hierarchy to find objects by their packed keys. It also carries the JSON read and
 * write, copy and dump entry points. SetFleetList is the one place both maps are filled: SetFleets
 * goes through it, and the JSON reader calls SetFleets when the "Fleets" array ends.
 * GetFleetNameLines feeds the writer. FindObjects builds each level's key from the object found
 * one level up, so a level that is missing ends the walk there.
 */
#include "region/Region.h"

#include <algorithm>

#include "core/ListText.h"
#include "core/ModelObjectReaderHandler.h"
#include "demand/AnnualDataTable.h"
#include "region/RegionJSON.h"
#include "region/RegionObjectCopy.h"
#include "region/RegionPeriods.h"

Region::Region() : ModelObject(0, 0, UndefinedString) {}

// ---- Fleets -----------------------------------------------------------------------

std::uint32_t Region::GetFleetIndex(const std::string& name) const {
  const auto found = m_fleetIndexMap.find(name);
  // A miss returns the fleet count rather than a fixed sentinel: with three fleets, an unknown
  // name gets 3, one past the last index. That is why the count, too, must fit the key's fleet
  // byte.
  return found == m_fleetIndexMap.end() ? static_cast<std::uint32_t>(m_fleetIndexMap.size())
                                        : found->second;
}

std::uint32_t Region::GetFleetNames(std::vector<std::string>& names) const {
  names.clear();
  // The map sorts by the same natural criterion that assigned the indices, so names come out in
  // index order.
  for (const auto& entry : m_fleetIndexMap) names.push_back(entry.first);
  return static_cast<std::uint32_t>(names.size());
}

bool Region::SetFleetList(const std::vector<std::string>& names) {
  // Both maps are emptied first, so every early return below leaves the region with no fleets.
  m_fleetIndexMap.clear();
  m_fleetNameMap.clear();
  if (names.empty()) return false;
  std::vector<std::string> cleaned;
  for (const std::string& name : names) {
    // Only a repeat of the name just before is dropped. In ["A", "B", "A"] both A's survive,
    // collide in the map and fail the size check below.
    if (name.empty() || (!cleaned.empty() && cleaned.back() == name)) continue;
    cleaned.push_back(name);
  }
  // A name's index is its position after this sort.
  std::stable_sort(cleaned.begin(), cleaned.end(), StringNaturalSortCriterion());
  // An index must fit the key's fleet byte, and so must the count that a name
  // outside the list is given.
  if (cleaned.size() > MaxRegionFleetCount) return false;
  for (std::size_t i = 0; i < cleaned.size(); ++i) {
    const auto index = static_cast<std::uint32_t>(i);
    m_fleetIndexMap.emplace(cleaned[i], index);
    m_fleetNameMap.emplace(index, cleaned[i]);
  }
  // emplace skips a key that compares equal to one already present. A shortfall in either map
  // therefore means two names were equal under natural comparison, and the whole list is rejected.
  if (m_fleetIndexMap.size() != cleaned.size() || m_fleetNameMap.size() != cleaned.size()) {
    m_fleetIndexMap.clear();
    m_fleetNameMap.clear();
    return false;
  }
  return true;
}

bool Region::SetFleets(const std::string& text, std::uint32_t expected) {
  m_fleetIndexMap.clear();
  m_fleetNameMap.clear();
  // An empty text leaves no fleets and succeeds only when none were expected.
  if (text.empty()) return expected == 0;
  std::vector<std::string> names;
  for (std::string& piece : SplitString(text, CommaSeparator)) {
    if (!piece.empty()) names.push_back(std::move(piece));
  }
  // The result is ignored and success is judged by the count alone. A rejected list leaves 0
  // fleets, so it passes only when 0 were expected.
  static_cast<void>(SetFleetList(names));
  return m_fleetIndexMap.size() == expected;
}

std::uint32_t Region::GetFleetNameLines(std::vector<std::string>& lines) const {
  std::vector<std::string> names;
  GetFleetNames(names);
  // The return value counts lines, not fleets: 20 fleets in lines of at most nine give 3 lines.
  lines = JoinInLinesOfNine(names);
  return static_cast<std::uint32_t>(lines.size());
}

// ---- The hierarchy ----------------------------------------------------------------------

void Region::CountObjects(std::vector<std::uint32_t>& counts) const {
  std::uint32_t processes = 0;
  std::uint32_t phases = 0;
  std::uint32_t states = 0;
  // Counts three levels down: processes per site, phases per process, and states summed per phase.
  for (const auto& siteEntry : Objects) {
    for (const auto& processEntry : siteEntry.second->Objects) {
      ++processes;
      for (const auto& phaseEntry : processEntry.second->Objects) {
        ++phases;
        states += static_cast<std::uint32_t>(phaseEntry.second->Objects.size());
      }
    }
  }
  // The order is fleets, sites, processes, phases, states.
  counts = {static_cast<std::uint32_t>(m_fleetIndexMap.size()),
            static_cast<std::uint32_t>(Objects.size()), processes, phases, states};
}

RegionObjectPointers Region::FindObjects(const RegionObjectID& id) const {
  RegionObjectPointers found;
  // Only the site identifier is set in the site key, and only the first of the key pair is used
  // for the map look-up.
  const auto siteKey = MakeObjectKey(RegionObjectID(0, SiteObjectKind, id.SiteID, 0, 0, 0, 0));
  found.SiteObject = FindObject(siteKey.first);
  const StrongPtr<Site> site = found.SiteObject.Lock();
  if (!site) return found;

  const auto processKey =
      MakeObjectKey(RegionObjectID(0, ProcessObjectKind, site->SiteID, id.ProcessID, 0, 0, 0));
  found.ProcessObject = site->FindObject(processKey.first);
  const StrongPtr<Process> process = found.ProcessObject.Lock();
  if (!process) return found;

  const auto phaseKey = MakeObjectKey(
      RegionObjectID(0, PhaseObjectKind, process->SiteID, process->ProcessID, id.PhaseID, 0, 0));
  found.PhaseObject = process->FindObject(phaseKey.first);
  const StrongPtr<ProcessPhase> phase = found.PhaseObject.Lock();
  if (!phase) return found;

  // The period values as the seconds of a window of the default base year
  // (a value outside its range is unset).
  const TimeWindow period(static_cast<std::int32_t>(id.Value1),
                          static_cast<std::int32_t>(id.Value2), TimeWindow::DefaultBaseYear);
  // Any kind other than OutboundStateObjectKind, including 0, looks for a state that is not
  // outbound.
  found.StateObject = phase->FindState(id.FleetIndex, id.Kind == OutboundStateObjectKind, period);
  return found;
}

RegionObjectPointers Region::FindProcessObjects(std::uint16_t siteID, std::uint16_t processID,
                                                const TimeWindow& period) const {
  // Fleet, kind and phase are 0, so the phase looked up is PhaseID 0 and the state is fleet 0, not
  // outbound. A period bound of -1 packs as 0xFFFFFFFF and is cast back to -1 in FindObjects.
  return FindObjects(RegionObjectID(0, 0, siteID, processID, 0, PeriodValue(period.Start),
                                    PeriodValue(period.End)));
}

bool Region::CheckPeriods(const TimeWindow& simulation) {
  // Earlier messages are cleared, so only this check's messages remain.
  ClearMessages(AllLevels);
  if (Objects.empty()) {
    AddMessage("Site map is empty!", LevelWarning, GetTypeName(), "CheckPeriods");
    return false;
  }
  return region_periods::CheckEach(Objects, Handler, simulation);
}

// ---- JSON form ------------------------------------------------------------------------

bool Region::ReadFromFile(const std::string& fileName) {
  // The count is tested only after the parse succeeded.
  return region_json::ParseFile<RegionJSONHandler<Region>>(*this, fileName) && HasDeclaredCount();
}

// Unlike ReadFromFile, no object count is checked here.
bool Region::ReadFromJSON(const std::string& text) {
  return region_json::ReadObject<RegionJSONHandler<Region>>(*this, text);
}

bool Region::WriteToJSON(std::ostream& stream, std::uint32_t level, bool /*braces*/) const {
  if (!stream) return false;
  // Level 0 is written as level 1.
  if (level == 0) level = 1;
  std::vector<std::string> fleetLines;
  GetFleetNameLines(fleetLines);
  JSONMemberWriter writer(level);
  writer.String("Type", GetTypeName());
  writer.String("Key", Key);
  writer.String("Description", Description);
  // "Fleet_Count" comes before "Fleets" because the reader applies the fleet text when that array
  // ends, using the count it has already read.
  writer.Uint64("Fleet_Count", m_fleetIndexMap.size());
  writer.StringArray("Fleets", fleetLines);
  return region_json::WriteWithChildren<SiteManager>(stream, writer, *this);
}

bool Region::WriteToJSON(std::ostream& stream, std::uint32_t level) const {
  return WriteToJSON(stream, level, true);
}

// ---- Copies and diagnostics --------------------------------------------------------------

void Region::CopyFrom(const Region* other) {
  // A null source or a self-copy leaves the region unchanged.
  if (other == nullptr || other == this) return;
  ModelObject::CopyFrom(*other);
  static_cast<void>(CopyObjects(*other));
  Description = other->Description;
  // Both maps are copied together so they stay mirrored.
  m_fleetIndexMap = other->m_fleetIndexMap;
  m_fleetNameMap = other->m_fleetNameMap;
}

void Region::CopyFrom(const ModelObject& source) {
  // A Region source gets the full copy; any other model object gives its identity alone.
  region_copy::CopyFromModelObject(*this, source);
}

void Region::DumpSites(std::uint32_t level) const {
  // Level 0 prints nothing.
  if (level == 0) return;
  std::vector<std::string> lines;
  GetFleetNameLines(lines);
  for (const auto& entry : Objects) entry.second->DumpProcesses(level);
}

void Region::DumpStates() const {
  for (const auto& entry : Objects) entry.second->DumpStates();
}
