#pragma once

// One industrial site: a point with a network node at which its traffic
// joins the network, the period during which it is active, and the processes
// that run on it (keyed by their ID1).

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "core/ErrorManager.h"
#include "core/ModelObjectManager.h"
#include "core/PeriodMask.h"
#include "core/StringConstants.h"
#include "network/SpatialObject.h"
#include "region/Process.h"
#include "region/RegionObjectJSONHandler.h"

// The spatial type of a site.
inline constexpr std::uint32_t SiteSpatialType = 4;

using ProcessManager =
    ModelObjectManager<std::uint64_t, Process, ModelObjectManagerBaseAllocationFunction<Process>,
                       std::less<std::uint64_t>>;

class Site : public ProcessManager, public PointObject, public ErrorManager {
 public:
  static constexpr std::int32_t MinimumDuration = 3600;

  // The location is read from "x,y[,z]"; the period from the date-time texts
  // (a text that does not parse keeps the default bound).
  Site(std::uint16_t siteID = 0, const std::string& key = UndefinedString,
       const std::string& start = UndefinedString, const std::string& end = UndefinedString,
       const std::string& coordinates = UndefinedString,
       const std::string& description = UndefinedString, std::uint64_t nodeID = 0);
  ~Site() override = default;
  // A copy would share the processes; CopyFrom makes a deep one.
  Site(const Site&) = delete;
  Site& operator=(const Site&) = delete;

  [[nodiscard]] std::string GetTypeName() const override { return "Site"; }

  // ID1 = (0x110000 + SiteID) << 32, ID2 = Start << 32 | End.
  void UpdateKey();

  // Clears the messages of the site and everything in it, then checks the
  // period against the parent window, the duration and every process (lent
  // this site's message handler for its check).
  bool CheckPeriods(const TimeWindow& parent);
  // Moves the site and everything in it so that it starts at the given
  // date-time. All or nothing: false, with nothing moved, for a text that
  // does not parse or when anything would leave its window's range. Keys
  // stay; SetSiteID renews them.
  bool ShiftToStart(const std::string& start);
  // Sets the identifier and renews the keys of the site, its processes,
  // phases and states, moving each to its new key. True when the process
  // entries moved: false without processes or with the identifier already held.
  bool SetSiteID(std::uint16_t id);
  // PartialTrafficState::ChangeLinkKey on every state of the site; answers
  // the number of states that changed.
  std::uint32_t ChangeLinkKey(std::uint64_t oldA, std::uint64_t oldB, std::uint64_t newA,
                              std::uint64_t newB);

  // ---- JSON form ----
  [[nodiscard]] bool ReadFromFile(const std::string& fileName) override;
  [[nodiscard]] bool ReadFromJSON(const std::string& text) override;
  bool WriteToJSON(std::ostream& stream, std::uint32_t level, bool braces) const override;
  bool WriteToJSON(std::ostream& stream, std::uint32_t level) const override;

  // Identity, deep copies of the processes, description, period, identifiers,
  // node and location. Nothing for null or this site.
  void CopyFrom(const Site* other);
  void CopyFrom(const ModelObject& source) override;
  void ClearAllMessages();
  void DumpProcesses(std::uint32_t level) const;
  void DumpStates() const;

  std::uint16_t SiteID = 0;
  std::string Description = UndefinedString;
  TimePeriod Period;
  std::uint64_t NodeID = 0;
};

template <>
struct ModelObjectFullCopy<Site> {
  static void Apply(Site& target, const Site& source) { target.CopyFrom(&source); }
};

// Reads a site object: its own members ("Coords" as its location, "NodeID"),
// and the elements of "Objects" as processes.
template <class S>
class SiteJSONHandler : public RegionObjectJSONHandler<S> {
  using Base = RegionObjectJSONHandler<S>;

 public:
  using typename Base::SizeType;

  explicit SiteJSONHandler(S* site = nullptr) : Base(site) {}

  bool Uint(unsigned value) override { return Number(value) || Base::Uint(value); }
  bool Uint64(std::uint64_t value) override { return Number(value) || Base::Uint64(value); }

  bool String(const char* text, SizeType length, bool copy) override {
    if (this->Manager == nullptr) return false;
    if (this->Depth == 0 && this->MemberIs("Coords")) {
      this->Manager->SetPoint(SPoint3DStruct(json_detail::TextUpToNul(text, length), ","));
      return true;
    }
    return Base::String(text, length, copy);
  }

 private:
  // "NodeID" at the top level; false for every other number.
  bool Number(std::uint64_t value) {
    if (this->Manager == nullptr || this->Depth != 0 || !this->MemberIs("NodeID")) return false;
    this->Manager->NodeID = value;
    return true;
  }
};
