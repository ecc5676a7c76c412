#pragma once

// The root of the site hierarchy: the sites (keyed by their ID1), the
// region's name and description, and the fleets whose traffic the sites add
// to the network, numbered 0 to n - 1 in natural order.

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "core/ErrorManager.h"
#include "core/ModelObject.h"
#include "core/ModelObjectManager.h"
#include "core/Pointers.h"
#include "core/StringConstants.h"
#include "core/StringUtils.h"
#include "core/TimeWindow.h"
#include "network/PartialTrafficState.h"
#include "region/Process.h"
#include "region/ProcessPhase.h"
#include "region/RegionObjectID.h"
#include "region/Site.h"

using SiteManager =
    ModelObjectManager<std::uint64_t, Site, ModelObjectManagerBaseAllocationFunction<Site>,
                       std::less<std::uint64_t>>;

// What a look-up by identifier found; a level that was not found, and every
// level below it, stays empty.
struct RegionObjectPointers {
  WeakPtr<Site> SiteObject;
  WeakPtr<Process> ProcessObject;
  WeakPtr<ProcessPhase> PhaseObject;
  WeakPtr<PartialTrafficState> StateObject;
};

class Region : public SiteManager, public ModelObject, public ErrorManager {
 public:
  using FleetIndexMapType = std::map<std::string, std::uint32_t, StringNaturalSortCriterion>;
  using FleetNameMapType = std::map<std::uint32_t, std::string>;

  Region();
  ~Region() override = default;
  Region(const Region&) = delete;
  Region& operator=(const Region&) = delete;

  [[nodiscard]] std::string GetTypeName() const override { return "Region"; }

  // ---- Fleets ----
  // The index of a fleet name (natural comparison), or the fleet count when
  // the name is not a fleet of the region.
  [[nodiscard]] std::uint32_t GetFleetIndex(const std::string& name) const;
  // Empties the list and appends every fleet name in natural order.
  std::uint32_t GetFleetNames(std::vector<std::string>& names) const;
  // Empty names and names equal to the one before them dropped, the rest
  // numbered in natural order. False, with no fleets, for an empty list, for
  // two names that compare equal, and for more fleets than the one-byte fleet
  // index of the keys can tell apart (MaxRegionFleetCount).
  bool SetFleetList(const std::vector<std::string>& names);
  // The comma-separated names through SetFleetList; true when the region then
  // holds `expected` fleets (an empty text with 0 expected is true).
  bool SetFleets(const std::string& text, std::uint32_t expected);
  // The names in natural order as lines of at most nine, a comma after every
  // name but the last.
  std::uint32_t GetFleetNameLines(std::vector<std::string>& lines) const;
  [[nodiscard]] const FleetIndexMapType& GetFleetIndexMap() const { return m_fleetIndexMap; }
  [[nodiscard]] const FleetNameMapType& GetFleetNameMap() const { return m_fleetNameMap; }

  // ---- The hierarchy ----
  // Fleets, sites, processes, phases and partial traffic states.
  void CountObjects(std::vector<std::uint32_t>& counts) const;
  // The site, process, phase and state that an identifier names.
  [[nodiscard]] RegionObjectPointers FindObjects(const RegionObjectID& id) const;
  // FindObjects of (0, 0, site, process, 0, period Start, period End).
  [[nodiscard]] RegionObjectPointers FindProcessObjects(std::uint16_t siteID,
                                                        std::uint16_t processID,
                                                        const TimeWindow& period) const;
  // Every site against the simulation window (each lent the region's message
  // handler for its check). False, with "Site map is empty!", without sites.
  bool CheckPeriods(const TimeWindow& simulation);

  // ---- Files ----
  // Replaces the sites by those of the region table (Region.csv).
  [[nodiscard]] bool ReadFromCSV(const std::string& path);
  // Replaces the sites by those of a region JSON file; true when it parsed
  // and "Object_Count" is not 0 and equals the number of sites read.
  [[nodiscard]] bool ReadFromFile(const std::string& fileName) override;
  [[nodiscard]] bool ReadFromJSON(const std::string& text) override;
  // The region object with its fleets and sites. `braces` is not looked at.
  bool WriteToJSON(std::ostream& stream, std::uint32_t level, bool braces) const override;
  bool WriteToJSON(std::ostream& stream, std::uint32_t level) const override;

  // ---- Copies and diagnostics ----
  // Identity, deep copies of the sites, description and fleets. Nothing for
  // null or this region.
  void CopyFrom(const Region* other);
  void CopyFrom(const ModelObject& source) override;
  void DumpSites(std::uint32_t level) const;
  void DumpStates() const;

  std::string Description = UndefinedString;

 private:
  FleetIndexMapType m_fleetIndexMap;
  FleetNameMapType m_fleetNameMap;
};

// Reads a region object: "Key", "Description", "ID1", "ID2", the "Fleets"
// lines (set when the array ends, with the "Fleet_Count" read before them)
// and the elements of "Objects" as sites.
template <class R>
class RegionJSONHandler : public ManagerBaseReaderHandler<R> {
  using Base = ManagerBaseReaderHandler<R>;

 public:
  using typename Base::SizeType;

  explicit RegionJSONHandler(R* region = nullptr) : Base(region) {}

  bool Uint(unsigned value) override {
    if (this->Manager == nullptr) return false;
    if (this->Depth == 0 && this->MemberIs("Fleet_Count")) {
      m_fleetCount = value;
      return true;
    }
    return Number(value) || Base::Uint(value);
  }

  bool Uint64(std::uint64_t value) override {
    if (this->Manager == nullptr) return false;
    return Number(value) || Base::Uint64(value);
  }

  bool String(const char* text, SizeType length, bool copy) override {
    if (this->Manager == nullptr) return false;
    if (this->Depth == 0) {
      if (m_inFleets) {
        m_fleetText.append(text, length);
        return true;
      }
      if (this->MemberIs("Key")) {
        this->Manager->Key = json_detail::TextUpToNul(text, length);
        return true;
      }
      if (this->MemberIs("Description")) {
        this->Manager->Description = json_detail::TextUpToNul(text, length);
        return true;
      }
    }
    return Base::String(text, length, copy);
  }

  bool StartArray() override {
    if (this->Manager == nullptr) return false;
    if (this->Depth == 0 && this->MemberIs("Fleets")) {
      m_inFleets = true;
      m_fleetText.clear();
      return true;
    }
    return Base::StartArray();
  }

  bool EndArray(SizeType elementCount) override {
    if (this->Manager == nullptr) return false;
    if (this->Depth == 0 && m_inFleets) {
      m_inFleets = false;
      // The fleets are whatever the text sets; a mismatch does not stop the read.
      static_cast<void>(this->Manager->SetFleets(m_fleetText, m_fleetCount));
      return true;
    }
    return Base::EndArray(elementCount);
  }

 private:
  // "ID1" and "ID2" at the top level; false for every other number.
  bool Number(std::uint64_t value) {
    if (this->Depth != 0) return false;
    if (this->MemberIs("ID1")) {
      this->Manager->ID1 = value;
      return true;
    }
    if (this->MemberIs("ID2")) {
      this->Manager->ID2 = value;
      return true;
    }
    return false;
  }

  bool m_inFleets = false;
  std::string m_fleetText;
  std::uint32_t m_fleetCount = 0;
};
