/*
 * Implements a site's identity, period checks, moves, rekeying, JSON form and copies, mostly
 * through shared region helpers and then through each process. The key pair packs SiteID and the
 * window bounds, so UpdateKey must run after either changes; the constructor does this once
 * location and period are set. Message clearing and checks descend through processes, phases and
 * states, and ShiftToStart and SetSiteID reach every process in the same way.
 */
#include "region/Site.h"

#include "core/ModelObjectReaderHandler.h"
#include "core/StringUtils.h"
#include "region/RegionJSON.h"
#include "region/RegionKeyChange.h"
#include "region/RegionObjectCopy.h"
#include "region/RegionObjectID.h"
#include "region/RegionPeriods.h"

Site::Site(std::uint16_t siteID, const std::string& key, const std::string& start,
           const std::string& end, const std::string& coordinates, const std::string& description,
           std::uint64_t nodeID)
    : PointObject(key, SiteSpatialType), SiteID(siteID), Description(description), NodeID(nodeID) {
  SetPoint(SPoint3DStruct(coordinates, ","));
  region_periods::SetFromTexts(Period, start, end);
  // UpdateKey comes last because ID2 packs the window just set.
  UpdateKey();
}

void Site::UpdateKey() {
  // Fleet index, process and phase are 0 for a site; only kind, SiteID and the two bounds go into
  // the key.
  const auto key = MakeObjectKey(RegionObjectID(0, SiteObjectKind, SiteID, 0, 0,
                                                PeriodValue(Period.Window.Start),
                                                PeriodValue(Period.Window.End)));
  ID1 = key.first;
  ID2 = key.second;
}

// ---- Checks and moves -------------------------------------------------------------

bool Site::CheckPeriods(const TimeWindow& parent) {
  static constexpr char Method[] = "CheckPeriods";
  const auto report = [this](const std::string& message, MessageLevel level) {
    AddMessage(message, level, GetTypeName(), Method);
  };
  // Clearing first leaves only this run's findings in the messages of the site and of everything
  // in it.
  ClearAllMessages();
  report(FormatString("Checking object periods associated with Site '%s'", Key.c_str()), LevelInfo);

  const TimeWindow& window = Period.Window;
  bool passed = true;
  if (!region_periods::LiesWithin(window, parent)) {
    report(FormatString("Site '%s' failed period check ['%s'-'%s'] versus ['%s'-'%s']!",
                        Key.c_str(), window.GetStartString().c_str(), window.GetEndString().c_str(),
                        parent.GetStartString().c_str(), parent.GetEndString().c_str()),
           LevelWarning);
    passed = false;
  }
  if (region_periods::Duration(window) < MinimumDuration) {
    report(FormatString("Site '%s' duration is too short [%d seconds]!", Key.c_str(),
                        region_periods::Duration(window)),
           LevelWarning);
    passed = false;
  }
  if (Objects.empty()) {
    report(FormatString("Site '%s' process map is empty!", Key.c_str()), LevelWarning);
    // An empty process map returns false at once, skipping the process checks and the OK report
    // even when the checks above passed.
    return false;
  }
  if (!region_periods::CheckEach(Objects, Handler, window)) passed = false;
  if (passed) report(FormatString("Site '%s' period checks passed - OK!", Key.c_str()), LevelInfo);
  return passed;
}

bool Site::ShiftToStart(const std::string& start) {
  std::int32_t offset = 0;
  // All checks run before any shift, since a process refusing halfway through would otherwise
  // leave the site moved and some of its processes not.
  if (!region_periods::OffsetToStart(Period.Window, start, offset)) return false;
  if (!region_periods::CanShift(Period.Window, offset)) return false;
  for (const auto& entry : Objects) {
    if (!entry.second->CanShiftPeriod(offset)) return false;
  }
  region_periods::Shift(Period, offset);
  for (auto& entry : Objects) static_cast<void>(entry.second->ShiftPeriod(offset));
  return true;
}

bool Site::SetSiteID(std::uint16_t id) {
  SiteID = id;
  UpdateKey();
  const auto outcome =
      region_keys::RekeyEntries(Objects, [id](std::uint64_t, StrongPtr<Process>& process) {
        // Renews the key of every process, phase and state, also when the
        // identifier stays (their periods may have moved).
        static_cast<void>(process->SetSiteID(id));
        return process->ID1;
      });
  // Example: a site without processes yields no changes and returns false even though its own
  // identifier and key did change.
  return !outcome.Changes.empty() && outcome.Moved;
}

std::uint32_t Site::ChangeLinkKey(std::uint64_t oldA, std::uint64_t oldB, std::uint64_t newA,
                                  std::uint64_t newB) {
  std::uint32_t changed = 0;
  for (auto& processEntry : Objects) {
    for (auto& phaseEntry : processEntry.second->Objects) {
      for (auto& stateEntry : phaseEntry.second->Objects) {
        // Every state is offered the change; the count rises only for the states that report one,
        // across all processes and phases.
        if (stateEntry.second->ChangeLinkKey(oldA, oldB, newA, newB)) ++changed;
      }
    }
  }
  return changed;
}

// ---- JSON form -----------------------------------------------------------------------

bool Site::ReadFromFile(const std::string& fileName) {
  return region_json::ParseFile<SiteJSONHandler<Site>>(*this, fileName) && HasDeclaredCount();
}

bool Site::ReadFromJSON(const std::string& text) {
  return region_json::ReadObject<SiteJSONHandler<Site>>(*this, text);
}

bool Site::WriteToJSON(std::ostream& stream, std::uint32_t level, bool /*braces*/) const {
  JSONMemberWriter writer(level);
  region_json::WriteOwnMembers(writer, *this);
  writer.String("Coords", GetPoint().ToString(","));
  writer.Uint64("NodeID", NodeID);
  return region_json::WriteWithChildren<ProcessManager>(stream, writer, *this);
}

bool Site::WriteToJSON(std::ostream& stream, std::uint32_t level) const {
  // The two-argument form forwards with braces set, a flag the three-argument writer does not
  // read.
  return WriteToJSON(stream, level, true);
}

// ---- Copies and diagnostics --------------------------------------------------------------

void Site::CopyFrom(const Site* other) {
  region_copy::CopyObject(*this, other, [this, other] {
    // Beyond the shared copy, only the node and the first point are taken from the other site.
    NodeID = other->NodeID;
    SetPoint(other->GetPoint(0), 0);
  });
}

void Site::CopyFrom(const ModelObject& source) { region_copy::CopyFromModelObject(*this, source); }

void Site::ClearAllMessages() {
  ClearMessages(AllLevels);
  for (auto& entry : Objects) entry.second->ClearAllMessages();
}

void Site::DumpProcesses(std::uint32_t level) const {
  // Level 0 dumps nothing; any other level is handed unchanged to each process.
  if (level == 0) return;
  for (const auto& entry : Objects) entry.second->DumpPhases(level);
}

void Site::DumpStates() const {
  for (const auto& entry : Objects) entry.second->DumpStates();
}
