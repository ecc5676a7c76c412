#include "region/Process.h"

#include <utility>
#include <vector>

#include "core/ModelObjectReaderHandler.h"
#include "core/StringUtils.h"
#include "region/RegionJSONWrite.h"
#include "region/RegionKeyChange.h"
#include "region/RegionObjectID.h"
#include "region/RegionPeriods.h"

Process::Process(std::uint16_t siteID, std::uint16_t processID, const std::string& key,
                 const std::string& start, const std::string& end, const std::string& description)
    : ModelObject(0, 0, key), SiteID(siteID), ProcessID(processID), Description(description) {
  region_periods::SetFromTexts(Period, start, end);
  UpdateKey();
}

void Process::UpdateKey() {
  const auto key = MakeObjectKey(RegionObjectID(0, ProcessObjectKind, SiteID, ProcessID, 0,
                                                PeriodValue(Period.Window.Start),
                                                PeriodValue(Period.Window.End)));
  ID1 = key.first;
  ID2 = key.second;
}

// ---- Checks and moves -------------------------------------------------------------

bool Process::CheckPeriods(const TimeWindow& site) {
  static constexpr char Method[] = "CheckPeriods";
  const TimeWindow& window = Period.Window;
  bool passed = true;
  if (!region_periods::LiesWithin(window, site)) {
    AddMessage(
        FormatString("Process '%s' failed period check ['%s'-'%s'] versus ['%s'-'%s']!",
                     Key.c_str(), window.GetStartString().c_str(), window.GetEndString().c_str(),
                     site.GetStartString().c_str(), site.GetEndString().c_str()),
        LevelWarning, GetTypeName(), Method);
    passed = false;
  }
  if (region_periods::Duration(window) < MinimumDuration) {
    AddMessage(FormatString("Process '%s' duration is too short [%d seconds]!", Key.c_str(),
                            region_periods::Duration(window)),
               LevelWarning, GetTypeName(), Method);
    passed = false;
  }
  if (Objects.empty()) {
    AddMessage(FormatString("Process '%s' phase map is empty!", Key.c_str()), LevelWarning,
               GetTypeName(), Method);
    return false;
  }
  for (auto& entry : Objects) {
    ProcessPhase& phase = *entry.second;
    if (Handler != nullptr) phase.SetHandler(Handler);
    if (!phase.CheckPeriods(window)) passed = false;
    phase.SetHandler(nullptr);
  }
  return passed;
}

bool Process::CanShiftPeriod(std::int32_t seconds) const {
  if (!region_periods::CanShift(Period.Window, seconds)) return false;
  for (const auto& entry : Objects) {
    if (!entry.second->CanShiftPeriod(seconds)) return false;
  }
  return true;
}

bool Process::ShiftPeriod(std::int32_t seconds) {
  if (!CanShiftPeriod(seconds)) return false;
  region_periods::Shift(Period, seconds);
  for (auto& entry : Objects) static_cast<void>(entry.second->ShiftPeriod(seconds));
  return true;
}

bool Process::ShiftToStart(const std::string& start) {
  std::int32_t offset = 0;
  if (!region_periods::OffsetToStart(Period.Window, start, offset)) return false;
  return ShiftPeriod(offset);
}

// ---- Identifiers --------------------------------------------------------------------

bool Process::ChangePhaseKey(std::uint64_t oldKey, std::uint64_t newKey) {
  if (oldKey == newKey || Objects.find(oldKey) == Objects.end()) return false;
  if (!region_keys::MoveEntries(Objects, {{oldKey, newKey}})) return false;
  Objects.at(newKey)->ID1 = newKey;
  return true;
}

template <class Rekey>
bool Process::RekeyPhases(Rekey&& rekey) {
  bool all = true;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> changes;
  for (auto& [key, phase] : Objects) {
    if (!rekey(*phase)) all = false;
    if (phase->ID1 == key) {
      all = false;
    } else {
      changes.emplace_back(key, phase->ID1);
    }
  }
  return region_keys::MoveEntries(Objects, changes) && all;
}

bool Process::SetSiteID(std::uint16_t id) {
  SiteID = id;
  UpdateKey();
  return RekeyPhases([id](ProcessPhase& phase) { return phase.SetSiteID(id); });
}

bool Process::SetProcessID(std::uint16_t id) {
  ProcessID = id;
  UpdateKey();
  return RekeyPhases([id](ProcessPhase& phase) { return phase.SetProcessID(id); });
}

// ---- JSON form -----------------------------------------------------------------------

bool Process::ReadFromFile(const std::string& fileName) {
  Clear();
  ObjectCount = 0;
  ProcessJSONHandler<Process> handler(this);
  if (ParseJSONFile(fileName, handler) != JSONParseStatus::Success) return false;
  return HasDeclaredCount();
}

bool Process::ReadFromJSON(const std::string& text) {
  ProcessJSONHandler<Process> handler(this);
  if (!ParseJSONText(text, handler)) return false;
  return ModelObject::IsValid();
}

bool Process::WriteToJSON(std::ostream& stream, std::uint32_t level, bool /*braces*/) const {
  if (!stream) return false;
  if (level == 0) level = 1;
  JSONMemberWriter writer(level);
  writer.String("Type", GetTypeName());
  writer.Uint64("ID1", ID1);
  writer.Uint64("ID2", ID2);
  writer.String("Key", Key);
  writer.Uint64("SiteID", SiteID);
  writer.Uint64("ProcessID", ProcessID);
  writer.String("Start", Period.Window.GetStartString());
  writer.String("End", Period.Window.GetEndString());
  writer.String("Mask", Period.Mask.ToString());
  writer.String("Description", Description);
  return region_json::WriteWithChildren<ProcessPhaseManager>(stream, writer, *this);
}

bool Process::WriteToJSON(std::ostream& stream, std::uint32_t level) const {
  return WriteToJSON(stream, level, true);
}

// ---- Copies and diagnostics --------------------------------------------------------------

void Process::CopyFrom(const Process* other) {
  if (other == nullptr || other == this) return;
  ModelObject::CopyFrom(*other);
  static_cast<void>(CopyObjects(*other));
  Description = other->Description;
  Period.Window = other->Period.Window;
  Period.Mask = other->Period.Mask;
  SiteID = other->SiteID;
  ProcessID = other->ProcessID;
}

void Process::CopyFrom(const ModelObject& source) {
  if (const auto* process = dynamic_cast<const Process*>(&source)) {
    CopyFrom(process);
  } else {
    ModelObject::CopyFrom(source);
  }
}

void Process::ClearAllMessages() {
  ClearMessages(AllLevels);
  for (auto& entry : Objects) entry.second->ClearAllMessages();
}

void Process::DumpPhases(std::uint32_t level) const {
  for (const auto& entry : Objects) entry.second->DumpProfiles(level);
}

void Process::DumpStates() const {
  for (const auto& entry : Objects) entry.second->DumpStates();
}
