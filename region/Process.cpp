/*
 * A process is a model object whose key pair is derived from its site ID, process ID and period
 * window, and which owns its phases in Objects, keyed by each phase's ID1. A change of ID or of
 * period recomputes the process key and is then carried into every phase. Checks, shifts, message
 * clearing and dumps work the same way, handling the process first and then each of its phases.
 */
#include "region/Process.h"

#include "core/ModelObjectReaderHandler.h"
#include "core/StringUtils.h"
#include "region/RegionJSON.h"
#include "region/RegionKeyChange.h"
#include "region/RegionObjectCopy.h"
#include "region/RegionObjectID.h"
#include "region/RegionPeriods.h"

Process::Process(std::uint16_t siteID, std::uint16_t processID, const std::string& key,
                 const std::string& start, const std::string& end, const std::string& description)
    : ModelObject(0, 0, key), SiteID(siteID), ProcessID(processID), Description(description) {
  // The period must be set before UpdateKey, because the key encodes the window's start and end.
  region_periods::SetFromTexts(Period, start, end);
  UpdateKey();
}

void Process::UpdateKey() {
  // Both key halves are packed from one object ID made of the process kind, the site, the process
  // and both window ends, with the remaining fields at 0.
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
  // A failed check adds a warning but does not stop the later checks, so one call reports every
  // problem it finds.
  if (region_periods::Duration(window) < MinimumDuration) {
    AddMessage(FormatString("Process '%s' duration is too short [%d seconds]!", Key.c_str(),
                            region_periods::Duration(window)),
               LevelWarning, GetTypeName(), Method);
    passed = false;
  }
  if (Objects.empty()) {
    AddMessage(FormatString("Process '%s' phase map is empty!", Key.c_str()), LevelWarning,
               GetTypeName(), Method);
    // An empty phase map returns at once and skips the per-phase checks.
    return false;
  }
  // CheckEach stands first in the expression, so the phases are checked even when the process has
  // already failed.
  return region_periods::CheckEach(Objects, Handler, window) && passed;
}

bool Process::CanShiftPeriod(std::int32_t seconds) const {
  // The shift is refused when the window itself, or any one phase, cannot move by this offset.
  if (!region_periods::CanShift(Period.Window, seconds)) return false;
  for (const auto& entry : Objects) {
    if (!entry.second->CanShiftPeriod(seconds)) return false;
  }
  return true;
}

bool Process::ShiftPeriod(std::int32_t seconds) {
  // Testing everything first makes the move all or nothing, so the phase results below need no
  // checking.
  if (!CanShiftPeriod(seconds)) return false;
  region_periods::Shift(Period, seconds);
  for (auto& entry : Objects) static_cast<void>(entry.second->ShiftPeriod(seconds));
  return true;
}

bool Process::ShiftToStart(const std::string& start) {
  std::int32_t offset = 0;
  // The offset is the number of seconds from the current start to the given start text. A text
  // that yields no offset leaves everything unchanged.
  if (!region_periods::OffsetToStart(Period.Window, start, offset)) return false;
  return ShiftPeriod(offset);
}

// ---- Identifiers --------------------------------------------------------------------

bool Process::ChangePhaseKey(std::uint64_t oldKey, std::uint64_t newKey) {
  if (!region_keys::MoveEntry(Objects, oldKey, newKey)) return false;
  // After the move, the phase's ID1 is set to match its new map key.
  Objects.at(newKey)->ID1 = newKey;
  return true;
}

template <class Rekey>
bool Process::RekeyPhases(Rekey&& rekey) {
  bool all = true;
  const auto outcome = region_keys::RekeyEntries(
      Objects, [&rekey, &all](std::uint64_t, StrongPtr<ProcessPhase>& phase) {
        if (!rekey(*phase)) all = false;
        return phase->ID1;
      });
  // The result is true only when entries moved, none was counted as kept, and every phase accepted
  // its change.
  return outcome.Moved && outcome.Kept == 0 && all;
}

bool Process::SetSiteID(std::uint16_t id) {
  // The process's own ID and key change first; the result reflects only the phases.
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
  // A file read also requires the declared object count to be met, a test that ReadFromJSON does
  // not add here.
  return region_json::ParseFile<ProcessJSONHandler<Process>>(*this, fileName) && HasDeclaredCount();
}

bool Process::ReadFromJSON(const std::string& text) {
  return region_json::ReadObject<ProcessJSONHandler<Process>>(*this, text);
}

bool Process::WriteToJSON(std::ostream& stream, std::uint32_t level, bool /*braces*/) const {
  JSONMemberWriter writer(level);
  region_json::WriteOwnMembers(writer, *this);
  return region_json::WriteWithChildren<ProcessPhaseManager>(stream, writer, *this);
}

bool Process::WriteToJSON(std::ostream& stream, std::uint32_t level) const {
  // Forwards with braces set to true; the three-argument form does not use that flag.
  return WriteToJSON(stream, level, true);
}

// ---- Copies and diagnostics --------------------------------------------------------------

void Process::CopyFrom(const Process* other) {
  region_copy::CopyObject(*this, other, [] {});
}

void Process::CopyFrom(const ModelObject& source) {
  region_copy::CopyFromModelObject(*this, source);
}

void Process::ClearAllMessages() {
  ClearMessages(AllLevels);
  // Clears this process's messages of every level, then those of each phase.
  for (auto& entry : Objects) entry.second->ClearAllMessages();
}

void Process::DumpPhases(std::uint32_t level) const {
  for (const auto& entry : Objects) entry.second->DumpProfiles(level);
}

void Process::DumpStates() const {
  for (const auto& entry : Objects) entry.second->DumpStates();
}
