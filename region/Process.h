#pragma once

// One activity at a site with its own period, split into process phases. A
// process owns its phases (keyed by their ID1) and checks them against its
// period.

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "core/ErrorManager.h"
#include "core/ModelObject.h"
#include "core/ModelObjectManager.h"
#include "core/PeriodMask.h"
#include "core/StringConstants.h"
#include "region/ProcessPhase.h"
#include "region/RegionObjectJSONHandler.h"

using ProcessPhaseManager =
    ModelObjectManager<std::uint64_t, ProcessPhase,
                       ModelObjectManagerBaseAllocationFunction<ProcessPhase>,
                       std::less<std::uint64_t>>;

class Process : public ProcessPhaseManager, public ModelObject, public ErrorManager {
 public:
  static constexpr std::int32_t MinimumDuration = 3600;

  Process(std::uint16_t siteID = 0, std::uint16_t processID = 0,
          const std::string& key = UndefinedString, const std::string& start = UndefinedString,
          const std::string& end = UndefinedString,
          const std::string& description = UndefinedString);
  ~Process() override = default;
  // A copy would share the phases; CopyFrom makes a deep one.
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  [[nodiscard]] std::string GetTypeName() const override { return "Process"; }

  // ID1 = 18 << 48 | SiteID << 32 | ProcessID << 16, ID2 = Start << 32 | End.
  void UpdateKey();

  // The period against the site's window, the duration, and every phase
  // (lent this process's message handler for its check). Every failure is a
  // WARNING; all checks run.
  bool CheckPeriods(const TimeWindow& site);
  // Whether ShiftPeriod(seconds) would move the process and all it holds.
  [[nodiscard]] bool CanShiftPeriod(std::int32_t seconds) const;
  // Moves the process, its phases and their states by `seconds`. All or
  // nothing: false, with nothing moved, when any of them would leave its
  // window's range. Keys stay; the callers re-key.
  bool ShiftPeriod(std::int32_t seconds);
  // ShiftPeriod by the offset that makes Start the given date-time; false for
  // a text that does not parse.
  bool ShiftToStart(const std::string& start);

  // Moves the phase under `oldKey` to `newKey` and gives it that ID1. False
  // for equal keys, an absent phase or a taken new key.
  bool ChangePhaseKey(std::uint64_t oldKey, std::uint64_t newKey);
  // Set the identifier, renew the key, re-key every phase (and its states)
  // and move each phase to its new key. True when every phase and state took
  // a new key (so false when the identifier is the one already held and the
  // process has phases).
  bool SetSiteID(std::uint16_t id);
  bool SetProcessID(std::uint16_t id);

  // ---- JSON form ----
  // Clears, reads a process file; true when it parsed and "Object_Count"
  // equals the number of phases read.
  [[nodiscard]] bool ReadFromFile(const std::string& fileName) override;
  [[nodiscard]] bool ReadFromJSON(const std::string& text) override;
  // The process object with its phases. `braces` is not looked at.
  bool WriteToJSON(std::ostream& stream, std::uint32_t level, bool braces) const override;
  bool WriteToJSON(std::ostream& stream, std::uint32_t level) const override;

  // Identity, deep copies of the phases, description, period and
  // identifiers. Nothing for null or this process.
  void CopyFrom(const Process* other);
  void CopyFrom(const ModelObject& source) override;
  // This process's messages and those of every phase.
  void ClearAllMessages();
  void DumpPhases(std::uint32_t level) const;
  void DumpStates() const;

  std::uint16_t SiteID = 0;
  std::uint16_t ProcessID = 0;
  std::string Description = UndefinedString;
  TimePeriod Period;

 private:
  // Applies `rekey` to every phase and moves each to its new ID1.
  template <class Rekey>
  bool RekeyPhases(Rekey&& rekey);
};

template <>
struct ModelObjectFullCopy<Process> {
  static void Apply(Process& target, const Process& source) { target.CopyFrom(&source); }
};

// Reads a process object: its own members, and the elements of "Objects" as phases.
template <class P>
class ProcessJSONHandler : public RegionObjectJSONHandler<P> {
 public:
  explicit ProcessJSONHandler(P* process = nullptr) : RegionObjectJSONHandler<P>(process) {}
};
