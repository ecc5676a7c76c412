/*
 * Implements a process phase: its key from the site, process and phase identifiers plus its
 * period, and the bookkeeping that keeps one multiplier record per partial traffic state, filed in
 * the map of the state's flow mode. The overrides that add, remove and clear states update those
 * records alongside the state map. Period checks record warnings through Warn and keep running, so
 * one call reports every problem. Shifting is all or nothing because CanShiftPeriod is tried
 * before anything moves. Re-keying rewrites only the identifier bits of each state's ID1, then
 * sets each state's own ID1 and ID2 to its new map key.
 */
#include "region/ProcessPhase.h"

#include <cstdint>
#include <memory>

#include "core/StringUtils.h"
#include "region/RegionKeyChange.h"
#include "region/RegionObjectCopy.h"
#include "region/RegionObjectID.h"
#include "region/RegionPeriods.h"

namespace {

// Method name attached to every warning that CheckPeriods records.
constexpr char CheckMethod[] = "CheckPeriods";

// Keys and display names the constructor gives the three profiles.
constexpr char TimePeriodProfileKey[] = "Time period profile";
constexpr char TimePeriodProfileName[] = "Occurences of hours by day-of-week in period";
constexpr char InboundProfileKey[] = "Inbound scaling profile";
constexpr char InboundProfileName[] = "Inbound flows to site - normalised profile";
constexpr char OutboundProfileKey[] = "Outbound scaling profile";
constexpr char OutboundProfileName[] = "Outbound flows from site - normalised profile";

// The bits of a state's ID1 that hold the site and the process identifier.
constexpr std::uint32_t SiteShift = 32;
// Bit 16 holds the low bit of the process identifier, bit 32 that of the site identifier, each
// field 16 bits wide.
constexpr std::uint32_t ProcessShift = 16;

// Clears the 16-bit field at `shift` and ORs in `id`, leaving every other bit. Example: id1
// 0x0013000100020003, shift 16, id 7 gives 0x0013000100070003.
std::uint64_t WithIdentifier(std::uint64_t id1, std::uint32_t shift, std::uint16_t id) {
  const std::uint64_t field = std::uint64_t{0xFFFF} << shift;
  return (id1 & ~field) | (std::uint64_t{id} << shift);
}

}  // namespace

bool IsOutboundDirection(const std::string& direction) {
  return StringNaturalCompare(direction, "Out") == 0;
}

std::uint8_t DirectionObjectKind(const std::string& direction) {
  return IsOutboundDirection(direction) ? OutboundStateObjectKind : InboundStateObjectKind;
}

ProcessPhase::ProcessPhase(std::uint16_t siteID, std::uint16_t processID, std::uint16_t phaseID,
                           const std::string& key, const std::string& start, const std::string& end,
                           const std::string& description)
    : ModelObject(0, 0, key),
      SiteID(siteID),
      ProcessID(processID),
      PhaseID(phaseID),
      Description(description) {
  // The period must be set first: the hour occurrence table is built from Period.Window, and
  // UpdateKey packs its start and end into ID2.
  region_periods::SetFromTexts(Period, start, end);
  // Results are discarded because a constructor cannot report failure.
  static_cast<void>(TimePeriodProfile.SetFleetList({"UC1"}));
  static_cast<void>(TimePeriodProfile.BuildHourOccurrenceTable(Period.Window));
  UpdateKey();
  TimePeriodProfile.Key = TimePeriodProfileKey;
  TimePeriodProfile.SetName(TimePeriodProfileName);
  InboundProfile.Key = InboundProfileKey;
  InboundProfile.SetName(InboundProfileName);
  OutboundProfile.Key = OutboundProfileKey;
  OutboundProfile.SetName(OutboundProfileName);
}

void ProcessPhase::UpdateKey() {
  // Fleet index 0 and PhaseObjectKind; the period's start and end values go into ID2.
  const auto key = MakeObjectKey(RegionObjectID(0, PhaseObjectKind, SiteID, ProcessID, PhaseID,
                                                PeriodValue(Period.Window.Start),
                                                PeriodValue(Period.Window.End)));
  ID1 = key.first;
  ID2 = key.second;
}

// Every message from this phase is recorded at warning level, tagged with the type name and the
// calling method.
void ProcessPhase::Warn(const char* method, const std::string& message) {
  AddMessage(message, LevelWarning, GetTypeName(), method);
}

// ---- States ----------------------------------------------------------------------

ProcessPhase::MultiplierMap* ProcessPhase::MultipliersOf(std::uint32_t flowMode) {
  // Any other flow mode yields null, so a state of that mode gets no record and FindMultiplier
  // returns null for it.
  if (flowMode == PartialTrafficState::FlowModeInbound) return &m_inboundMultipliers;
  if (flowMode == PartialTrafficState::FlowModeOutbound) return &m_outboundMultipliers;
  return nullptr;
}

const ProcessPhase::MultiplierMap* ProcessPhase::MultipliersOf(std::uint32_t flowMode) const {
  if (flowMode == PartialTrafficState::FlowModeInbound) return &m_inboundMultipliers;
  if (flowMode == PartialTrafficState::FlowModeOutbound) return &m_outboundMultipliers;
  return nullptr;
}

void ProcessPhase::RegisterMultiplier(const PartialTrafficState& state) {
  MultiplierMap* multipliers = MultipliersOf(state.Flow_Mode);
  if (multipliers == nullptr) return;
  TrafficStateMultiplier entry;
  entry.Name = state.Key;
  // try_emplace leaves an existing entry of the same Key untouched, so a record already filled in
  // is not reset.
  multipliers->try_emplace(state.Key, std::move(entry));
}

bool ProcessPhase::AddObject(PartialTrafficState* state) {
  if (state == nullptr) return false;
  // The key is taken before the base call, because that call owns the state from then on and
  // destroys it when the key is taken.
  const StateKey key(state->ID1, state->ID2);
  if (!BaseManager::AddObject(state)) return false;
  // The state is looked up again under its key rather than through `state`.
  RegisterMultiplier(*Objects.at(key));
  return true;
}

bool ProcessPhase::AddObjects(const BaseManager& other) {
  // Every state is registered, not only the new ones; existing records are kept by try_emplace.
  // The base call's result is returned unchanged.
  const bool added = BaseManager::AddObjects(other);
  for (const auto& entry : Objects) RegisterMultiplier(*entry.second);
  return added;
}

bool ProcessPhase::RemoveObject(const StateKey& key) {
  const auto found = Objects.find(key);
  if (found == Objects.end()) return false;
  // The record goes before the state itself is erased; the base RemoveObject is not called.
  if (MultiplierMap* multipliers = MultipliersOf(found->second->Flow_Mode))
    multipliers->erase(found->second->Key);
  Objects.erase(found);
  return true;
}

void ProcessPhase::Clear() {
  TimePeriodProfile.Clear();
  InboundProfile.Clear();
  OutboundProfile.Clear();
  m_inboundMultipliers.clear();
  m_outboundMultipliers.clear();
  BaseManager::Clear();
}

StrongPtr<PartialTrafficState> ProcessPhase::FindState(std::uint8_t fleetIndex, bool outbound,
                                                       const TimeWindow& period) const {
  // Builds the same key a state carries, so the period must match the state's start and end
  // exactly.
  const RegionObjectID id(fleetIndex, outbound ? OutboundStateObjectKind : InboundStateObjectKind,
                          SiteID, ProcessID, PhaseID, PeriodValue(period.Start),
                          PeriodValue(period.End));
  return FindObject(MakeObjectKey(id)).Lock();
}

const TrafficStateMultiplier* ProcessPhase::FindMultiplier(const PartialTrafficState& state) const {
  const MultiplierMap* multipliers = MultipliersOf(state.Flow_Mode);
  if (multipliers == nullptr) return nullptr;
  const auto found = multipliers->find(state.Key);
  return found == multipliers->end() ? nullptr : &found->second;
}

// ---- Checks and moves -------------------------------------------------------------

bool ProcessPhase::CheckPeriods(const TimeWindow& parent) {
  const TimeWindow& window = Period.Window;
  bool passed = true;
  // Each failure sets `passed` to false but the checks go on.
  if (!region_periods::LiesWithin(window, parent)) {
    Warn(CheckMethod,
         FormatString("Process phase '%s' failed period check ['%s'-'%s'] versus ['%s'-'%s']!",
                      Key.c_str(), window.GetStartString().c_str(), window.GetEndString().c_str(),
                      parent.GetStartString().c_str(), parent.GetEndString().c_str()));
    passed = false;
  }
  if (region_periods::Duration(window) < MinimumDuration) {
    Warn(CheckMethod, FormatString("Process phase '%s' duration is too short [%d seconds]!",
                                   Key.c_str(), region_periods::Duration(window)));
    passed = false;
  }
  // Without states, the state checks cannot run; false is returned even when the period checks
  // passed.
  if (Objects.empty()) {
    Warn(CheckMethod, FormatString("Phase '%s' partial traffic state map is empty!", Key.c_str()));
    return false;
  }
  for (const auto& entry : Objects) {
    const PartialTrafficState& state = *entry.second;
    const TimeWindow& stateWindow = state.Period.Window;
    // A state must have exactly the phase's start, end and base year; lying inside the phase's
    // window is not enough.
    if (stateWindow.Start != window.Start || stateWindow.End != window.End ||
        stateWindow.BaseYear != window.BaseYear) {
      Warn(CheckMethod,
           FormatString(
               "Partial traffic state '%s' failed period check ['%s'-'%s'] versus ['%s'-'%s']!",
               state.Key.c_str(), stateWindow.GetStartString().c_str(),
               stateWindow.GetEndString().c_str(), window.GetStartString().c_str(),
               window.GetEndString().c_str()));
      passed = false;
    }
    if (region_periods::Duration(stateWindow) < MinimumDuration) {
      Warn(CheckMethod,
           FormatString("Partial traffic state '%s' duration is too short [%d seconds]!",
                        state.Key.c_str(), region_periods::Duration(stateWindow)));
      passed = false;
    }
    // One warning per state, however many of its values are negative.
    for (const LinkValue& value : state.LinkValues) {
      if (value.Value < 0.0) {
        Warn(CheckMethod,
             FormatString("Partial traffic state '%s' contains one or more negative values!",
                          state.Key.c_str()));
        passed = false;
        break;
      }
    }
  }
  return passed;
}

bool ProcessPhase::CanShiftPeriod(std::int32_t seconds) const {
  if (!region_periods::CanShift(Period.Window, seconds)) return false;
  for (const auto& entry : Objects) {
    // The state's own rule decides, tried on a scratch state of the same period.
    PartialTrafficState trial;
    trial.Period = entry.second->Period;
    if (!trial.ShiftPeriod(seconds)) return false;
  }
  return true;
}

bool ProcessPhase::ShiftPeriod(std::int32_t seconds) {
  // After this check has passed, the shifts of the states below cannot fail, so their results are
  // ignored.
  if (!CanShiftPeriod(seconds)) return false;
  region_periods::Shift(Period, seconds);
  for (auto& entry : Objects) static_cast<void>(entry.second->ShiftPeriod(seconds));
  // The shift counts as done even when the refit fails, for instance when the phase has no states.
  static_cast<void>(UpdateScaling());
  return true;
}

// ---- Identifiers --------------------------------------------------------------------

template <class MakeID1>
bool ProcessPhase::RekeyStates(MakeID1&& makeID1) {
  // Each new key keeps ID2 and replaces ID1 with `makeID1` of the old one; a failed move returns
  // false.
  const auto outcome = region_keys::RekeyEntries(
      Objects, [&makeID1](const StateKey& key, const StrongPtr<PartialTrafficState>&) {
        return StateKey(makeID1(key.first), key.second);
      });
  if (!outcome.Moved) return false;
  // The states take their new identity once they stand under their new keys.
  for (const auto& change : outcome.Changes) {
    PartialTrafficState& state = *Objects.at(change.second);
    state.ID1 = change.second.first;
    state.ID2 = change.second.second;
  }
  // True only when no state kept its old key.
  return outcome.Kept == 0;
}

bool ProcessPhase::SetProcessID(std::uint16_t id) {
  // The phase's own key is renewed before its states, which are re-keyed independently of it.
  ProcessID = id;
  UpdateKey();
  return RekeyStates([id](std::uint64_t id1) { return WithIdentifier(id1, ProcessShift, id); });
}

bool ProcessPhase::SetSiteID(std::uint16_t id) {
  SiteID = id;
  UpdateKey();
  return RekeyStates([id](std::uint64_t id1) { return WithIdentifier(id1, SiteShift, id); });
}

bool ProcessPhase::ChangeStateKey(const StateKey& oldKey, const StateKey& newKey) {
  // MoveEntry rejects equal keys, an absent state and a taken new key; only after the move does
  // the state take its new identity.
  if (!region_keys::MoveEntry(Objects, oldKey, newKey)) return false;
  PartialTrafficState& state = *Objects.at(newKey);
  state.ID1 = newKey.first;
  state.ID2 = newKey.second;
  return true;
}

// ---- Copies and diagnostics --------------------------------------------------------------

void ProcessPhase::CopyFrom(const ProcessPhase* other) {
  // The copy of the states clears this phase first (profiles and multipliers
  // too) and gives every copied state a zero multiplier entry; the profiles
  // follow.
  region_copy::CopyObject(*this, other, [this, other] {
    // These run after the states have been copied, so the copied profiles replace the ones that
    // copy cleared.
    TimePeriodProfile.Copy(&other->TimePeriodProfile);
    InboundProfile.Copy(&other->InboundProfile);
    OutboundProfile.Copy(&other->OutboundProfile);
  });
}

void ProcessPhase::CopyFrom(const ModelObject& source) {
  region_copy::CopyFromModelObject(*this, source);
}

void ProcessPhase::ClearAllMessages() { ClearMessages(AllLevels); }

void ProcessPhase::DumpProfiles(std::uint32_t level) const {
  InboundProfile.Dump(level);
  OutboundProfile.Dump(level);
  // The time period profile is not dumped; the states follow the two direction profiles.
  for (const auto& entry : Objects) entry.second->Print(level);
}

void ProcessPhase::DumpStates() const {
  // Every state is printed at level 1.
  for (const auto& entry : Objects) entry.second->Print(1);
}
