#pragma once

// One stage of a process at a site: a named period during which the site adds
// traffic to the network through its partial traffic states (per fleet,
// inbound to the site or outbound from it), with a weekly profile per
// direction, the hour occurrences of its own period, and the multiplier
// record of every state.

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/ErrorManager.h"
#include "core/ModelObject.h"
#include "core/PeriodMask.h"
#include "core/Pointers.h"
#include "core/StringConstants.h"
#include "demand/WeeklyFlowScaling.h"
#include "network/PartialTrafficState.h"
#include "network/PartialTrafficStateJSONHandler.h"
#include "network/PartialTrafficStateManager.h"
#include "region/RegionObjectJSONHandler.h"
#include "region/TrafficStateMultiplier.h"

// True when the direction text is "Out" (natural comparison, so any case).
[[nodiscard]] bool IsOutboundDirection(const std::string& direction);
// The object kind of a state of that direction: 20 for "Out", 21 for any other text.
[[nodiscard]] std::uint8_t DirectionObjectKind(const std::string& direction);

class ProcessPhase : public PartialTrafficStateManager, public ModelObject, public ErrorManager {
 public:
  using StateKey = std::pair<std::uint64_t, std::uint64_t>;
  // Keyed by the state's Key in byte order.
  using MultiplierMap = std::map<std::string, TrafficStateMultiplier>;

  // The shortest period that the checks accept, in seconds.
  static constexpr std::int32_t MinimumDuration = 3600;

  ProcessPhase(std::uint16_t siteID = 0, std::uint16_t processID = 0, std::uint16_t phaseID = 0,
               const std::string& key = UndefinedString, const std::string& start = UndefinedString,
               const std::string& end = UndefinedString,
               const std::string& description = UndefinedString);
  ~ProcessPhase() override = default;
  // A copy would share the states; CopyFrom makes a deep one.
  ProcessPhase(const ProcessPhase&) = delete;
  ProcessPhase& operator=(const ProcessPhase&) = delete;

  [[nodiscard]] std::string GetTypeName() const override { return "ProcessPhase"; }

  // ID1 = 19 << 48 | SiteID << 32 | ProcessID << 16 | PhaseID, ID2 = Start << 32 | End.
  void UpdateKey();

  // ---- States ----
  // Takes ownership; files the state under its (ID1, ID2) and gives it a zero
  // multiplier entry under its Key in the map of its Flow_Mode (an entry of
  // that name stays as it is). A taken key destroys the state: false.
  bool AddObject(PartialTrafficState* state) override;
  // Shares the other's states, each registered as AddObject does.
  bool AddObjects(const BaseManager& other) override;
  // Drops the state and the multiplier entry of its Key and direction.
  bool RemoveObject(const StateKey& key) override;
  // Drops every table of the three profiles, both multiplier maps and every state.
  void Clear() override;
  // The state of a fleet index and direction whose period is `period`.
  [[nodiscard]] StrongPtr<PartialTrafficState> FindState(std::uint8_t fleetIndex, bool outbound,
                                                         const TimeWindow& period) const;

  // ---- Checks and moves ----
  // The period against the process's window, the duration, and every state's
  // period, duration and values; every failure is a WARNING, all run.
  bool CheckPeriods(const TimeWindow& parent);
  // Whether ShiftPeriod(seconds) would move the phase and every state.
  [[nodiscard]] bool CanShiftPeriod(std::int32_t seconds) const;
  // Moves the phase and all its states by `seconds`, then refits the scaling.
  // All or nothing: false, with nothing moved, when the phase or any state
  // would leave its window's range. Keys stay; the callers re-key.
  bool ShiftPeriod(std::int32_t seconds);

  // ---- Identifiers ----
  // Set the identifier, renew the key, and re-key every state (bits 16-31 or
  // 32-47 of its ID1). True for a phase without states; otherwise true when
  // every state moved to a new key (false when the keys stay the same).
  bool SetProcessID(std::uint16_t id);
  bool SetSiteID(std::uint16_t id);
  // Moves the state under `oldKey` to `newKey` and gives it that identity.
  // False for equal keys, an absent state or a taken new key.
  bool ChangeStateKey(const StateKey& oldKey, const StateKey& newKey);

  // ---- JSON form ----
  // Clears, reads a phase file, and, when "Object_Count" matches the states
  // read, answers UpdateScaling.
  [[nodiscard]] bool ReadFromFile(const std::string& fileName) override;
  [[nodiscard]] bool ReadFromJSON(const std::string& text) override;
  // "InboundScaling" and "OutboundScaling" read the profiles; any other
  // non-empty type name makes, reads and adds a state.
  bool AddObjectFromJSON(const std::string& typeName, const std::string& text) override;
  // The phase object with its profiles and states. `braces` is not looked at.
  bool WriteToJSON(std::ostream& stream, std::uint32_t level, bool braces) const override;
  bool WriteToJSON(std::ostream& stream, std::uint32_t level) const override;

  // ---- Copies and diagnostics ----
  // Identity, deep copies of the states (with zero multipliers), description,
  // period, identifiers and the three profiles. Nothing for null or this phase.
  void CopyFrom(const ProcessPhase* other);
  void CopyFrom(const ModelObject& source) override;
  void ClearAllMessages();
  void DumpProfiles(std::uint32_t level) const;
  void DumpStates() const;

  // ---- Scaling ----
  // Fits both profiles to the period, rebuilds the hour occurrences and every
  // state's multiplier record. False without states, for an invalid period,
  // or when a state's record could not be computed.
  bool UpdateScaling();
  // Applies the policies of one direction's profile and fits each of its
  // tables to the period; false when the profile has no tables.
  bool UpdateScalingPhase1(bool outbound);
  // Recomputes the record of the state at `position` in key order.
  bool UpdateTrafficStateMultiplier(std::size_t position);

  [[nodiscard]] const MultiplierMap& GetInboundMultipliers() const { return m_inboundMultipliers; }
  [[nodiscard]] const MultiplierMap& GetOutboundMultipliers() const {
    return m_outboundMultipliers;
  }
  // The record of a state (by its Key and Flow_Mode); null when there is none.
  [[nodiscard]] const TrafficStateMultiplier* FindMultiplier(
      const PartialTrafficState& state) const;

  std::uint16_t SiteID = 0;
  std::uint16_t ProcessID = 0;
  std::uint16_t PhaseID = 0;
  std::string Description = UndefinedString;
  TimePeriod Period;
  // "UC1": how often each hour of the week occurs in the period.
  WeeklyFlowScaling TimePeriodProfile;
  // One table per fleet, for flows to the site and from it.
  WeeklyFlowScaling InboundProfile;
  WeeklyFlowScaling OutboundProfile;

 private:
  MultiplierMap* MultipliersOf(std::uint32_t flowMode);
  [[nodiscard]] const MultiplierMap* MultipliersOf(std::uint32_t flowMode) const;
  void RegisterMultiplier(const PartialTrafficState& state);
  // Gives every state a new ID1 from `makeID1`; see SetSiteID.
  template <class MakeID1>
  bool RekeyStates(MakeID1&& makeID1);
  bool UpdateMultiplierOf(const PartialTrafficState& state);
  void Warn(const char* method, const std::string& message);

  MultiplierMap m_inboundMultipliers;
  MultiplierMap m_outboundMultipliers;
};

template <>
struct ModelObjectFullCopy<ProcessPhase> {
  static void Apply(ProcessPhase& target, const ProcessPhase& source) { target.CopyFrom(&source); }
};

// Reads a phase object: its own members, the objects of its "Inbound" and
// "Outbound" arrays as its profiles, and the elements of "Objects" as states.
template <class P>
class ProcessPhaseJSONHandler
    : public RegionObjectJSONHandler<P, PartialTrafficStateManagerJSONHandler<P>> {
  using Base = RegionObjectJSONHandler<P, PartialTrafficStateManagerJSONHandler<P>>;

 public:
  using typename Base::SizeType;

  explicit ProcessPhaseJSONHandler(P* phase = nullptr) : Base(phase) {}

  bool Key(const char* text, SizeType length, bool copy) override {
    const bool result = Base::Key(text, length, copy);
    // Every member of the phase object names its direction anew.
    if (this->Depth == 0) {
      if (this->MemberIs("Inbound")) {
        m_direction = Direction::Inbound;
      } else if (this->MemberIs("Outbound")) {
        m_direction = Direction::Outbound;
      } else {
        m_direction = Direction::None;
      }
    }
    return result;
  }

  bool EndObject(SizeType memberCount) override {
    // An object of the two profile arrays is read as that profile, whatever
    // its own "Type" says.
    if (this->Depth == 1 && m_direction != Direction::None) {
      this->TypeName = m_direction == Direction::Inbound ? "InboundScaling" : "OutboundScaling";
    }
    return Base::EndObject(memberCount);
  }

 private:
  enum class Direction { None, Inbound, Outbound };
  Direction m_direction = Direction::None;
};
