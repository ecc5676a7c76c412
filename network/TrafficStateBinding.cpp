// The parts of a traffic state that read the network's managers: its rows
// from the links, its columns and PCU factors from the fleets.

#include "demand/Fleet.h"
#include "demand/FleetManager.h"
#include "demand/VehicleManager.h"
#include "network/NetworkLinkManager.h"
#include "network/TrafficState.h"

TrafficState::TrafficState(const NetworkLinkManager& links, const FleetManager& fleets,
                           const VehicleManager& vehicles, std::uint64_t id1, std::uint64_t id2,
                           const std::string& key, const std::string& units,
                           const std::string& start, const std::string& end)
    : TrafficState(key, units, start, end) {
  // The delegating constructor has already set the base year, so the PCU factors below are
  // computed for it. While SetLinks runs there are no fleets yet, so the cells are laid by
  // SetFleetsFromManager.
  ID1 = id1;
  ID2 = id2;
  SetLinks(links);
  SetFleetsFromManager(fleets, vehicles);
}

bool TrafficState::SetFleetsFromManager(const FleetManager& fleets,
                                        const VehicleManager& vehicles) {
  FleetMap.clear();
  PCU_Values.clear();
  if (fleets.Objects.empty()) return false;
  std::uint32_t column = 0;
  // Columns follow the manager's order and are not re-sorted.
  for (const auto& entry : fleets.Objects) FleetMap.try_emplace(entry.first, column++);
  if (FleetMap.size() != fleets.Objects.size()) return false;
  SetPCUValuesFromFleets(fleets, vehicles);
  if (!LinkMap.empty()) Data.assign(LinkMap.size() * FleetMap.size(), 0.0);
  return true;
}

bool TrafficState::SetPCUValuesFromFleets(const FleetManager& fleets,
                                          const VehicleManager& vehicles) {
  PCU_Values.assign(FleetMap.size(), 1.0);
  if (FleetMap.empty()) return false;
  for (const auto& [name, column] : FleetMap) {
    StrongPtr<Fleet> fleet(fleets.FindObject(name));
    if (fleet.Get() == nullptr) continue;
    const double pcu = fleet.Get()->GetPCUValue(Base_Year, vehicles);
    // A factor that is not positive becomes 0. A fleet the manager cannot find keeps 1.0.
    PCU_Values[column] = pcu > 0.0 ? pcu : 0.0;
  }
  return true;
}

bool TrafficState::SetLinks(const NetworkLinkManager& links) {
  // An empty manager returns false with the old rows kept.
  if (links.Objects.empty()) return false;
  LinkMap.clear();
  std::uint32_t row = 0;
  for (const auto& entry : links.Objects) {
    // Keys arriving in ascending order are inserted at the end hint in constant time.
    LinkMap.emplace_hint(LinkMap.end(), LinkKeyType(entry.first.first, entry.first.second), row++);
  }
  const bool complete = LinkMap.size() == links.Objects.size();
  ResetCellsIfComplete();
  return complete;
}
