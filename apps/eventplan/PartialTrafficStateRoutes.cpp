/*
 * Classifies each partial traffic state's link list against the network and logs the outcome.
 * CheckRegionPartialTrafficStates locks each weak pointer, logs the state's label and hands the
 * state to SetProcessMode. SetProcessMode first checks that every node exists, then lets the first
 * entry decide between an origin-destination matrix and fixed routes. Fixed routes are counted by
 * CountFixedRoutes, a walk that tracks whether it is inside a route. DescribeMode then turns the
 * stored ProcessMode into the logged message and level. Both SetProcessMode and CountFixedRoutes
 * write into the state, so its ProcessMode and RouteCount reflect the last check run.
 */
#include "apps/eventplan/PartialTrafficStateRoutes.h"

#include "core/StringUtils.h"
#include "network/Network.h"
#include "network/NetworkLinkManager.h"
#include "network/NetworkNodeManager.h"
#include "region/Region.h"

namespace {

constexpr char NetworkClass[] = "Network";

// The message and level of a state's classification.
struct ModeReport {
  std::string Message;
  MessageLevel Level = LevelWarning;
};

// Only the three successful modes give LevelInfo, and CheckRegionPartialTrafficStates treats any
// other level as a failed state. NoProcessMode reaches the default branch.
ModeReport DescribeMode(const PartialTrafficState& state) {
  switch (state.ProcessMode) {
    case SingleFixedRoute: return {"Single fixed route defined - OK!", LevelInfo};
    case FixedRoutes:
      return {FormatString("Total of %u fixed routes defined - OK!", state.RouteCount), LevelInfo};
    case PartialODMatrix:
      return {FormatString("Partial OD matrix of %u pairs defined - OK!", state.RouteCount),
              LevelInfo};
    case MissingNodes:
      return {"Processing failed - One or more specified Node IDs did not exist!", LevelWarning};
    case InvalidStateData: return {"Processing failed - Invalid state data!", LevelWarning};
    default: return {"Processing failed - no valid processing type was found!", LevelWarning};
  }
}

// Looks the link up by the pair (ANode, BNode) in that order, so an entry written B to A is only
// found if the network holds that key.
bool HasLink(const NetworkLinkManager& links, const LinkValue& entry) {
  return links.Objects.find(LinkKeyType(entry.ANode, entry.BNode)) != links.Objects.end();
}

// The entries first to last (both included) form one route: every link is
// in the network and each entry starts where the one before it ended.
bool IsCompleteRoute(const std::vector<LinkValue>& entries, std::size_t first, std::size_t last,
                     const NetworkLinkManager& links) {
  // Example: entries C1→5, 5→7, 7→C2 pass when all three links exist, because 5 follows 5 and 7
  // follows 7. An entry 5→8 followed by 7→C2 fails on the chain test.
  for (std::size_t i = first; i <= last; ++i) {
    if (!HasLink(links, entries[i])) return false;
    if (i < last && entries[i].BNode != entries[i + 1].ANode) return false;
  }
  return true;
}

}  // namespace

// A node that is missing, or held by a null pointer, counts as not a centroid. Callers that need
// to tell "missing" from "not a centroid" must check existence first.
bool IsCentroid(const NetworkNodeManager& nodes, std::uint64_t nodeID) {
  const auto found = nodes.Objects.find(nodeID);
  if (found == nodes.Objects.end() || !found->second) return false;
  return found->second->Node_Type == NodeTypeCentroid;
}

// The set is not cleared, so IDs already in it stay and are counted in the returned size.
std::size_t GetNodeIDs(const PartialTrafficState& state, std::set<std::uint64_t>& nodeIDs) {
  for (const LinkValue& entry : state.LinkValues) {
    nodeIDs.insert(entry.ANode);
    nodeIDs.insert(entry.BNode);
  }
  return nodeIDs.size();
}

std::uint32_t CountFixedRoutes(PartialTrafficState& state, const NetworkNodeManager& nodes,
                               const NetworkLinkManager& links) {
  const std::vector<LinkValue>& entries = state.LinkValues;
  if (entries.empty() || nodes.Objects.empty()) return 0;

  std::uint32_t count = 0;
  bool failed = false;
  bool insideRoute = false;
  std::size_t routeStart = 0;
  // Outside a route, an entry must leave a centroid. A centroid-to-centroid entry is a one-link
  // route; a centroid-to-other entry opens a route. Inside a route, an entry from a centroid
  // fails, an entry into a centroid closes the route and checks it whole, and other entries are
  // only checked at the close. Example: C1→5, 5→C2, C2→C1 gives two routes.
  for (std::size_t i = 0; i < entries.size() && !failed; ++i) {
    const bool fromCentroid = IsCentroid(nodes, entries[i].ANode);
    const bool toCentroid = IsCentroid(nodes, entries[i].BNode);
    if (!insideRoute) {
      if (!fromCentroid) {
        // An entry on no route cannot be laid on the network.
        failed = true;
      } else if (toCentroid) {
        if (HasLink(links, entries[i])) {
          ++count;
        } else {
          failed = true;
        }
      } else {
        insideRoute = true;
        routeStart = i;
      }
    } else if (fromCentroid) {
      failed = true;
    } else if (toCentroid) {
      insideRoute = false;
      if (IsCompleteRoute(entries, routeStart, i, links)) {
        ++count;
      } else {
        failed = true;
      }
    }
  }
  // A route that never reaches a centroid leaves its traffic nowhere.
  if (insideRoute) failed = true;
  // Any failure discards the routes counted so far, and RouteCount is then written as 0 rather
  // than left stale.
  if (failed) count = 0;
  state.RouteCount = count;
  return count;
}

void SetProcessMode(PartialTrafficState& state, const NetworkNodeManager& nodes,
                    const NetworkLinkManager& links) {
  // The reset runs before the early return, so a state with no entries, or a network with no
  // nodes, ends as NoProcessMode with RouteCount 0.
  state.ClearMessages(AllLevels);
  state.ProcessMode = NoProcessMode;
  state.RouteCount = 0;
  if (nodes.Objects.empty() || state.LinkValues.empty()) return;

  std::set<std::uint64_t> nodeIDs;
  GetNodeIDs(state, nodeIDs);
  // The existence check runs before any centroid test. Otherwise IsCentroid would report a missing
  // node as a plain node and the state would come out as InvalidStateData instead of MissingNodes.
  for (const std::uint64_t id : nodeIDs) {
    if (nodes.Objects.find(id) == nodes.Objects.end()) {
      state.ProcessMode = MissingNodes;
      return;
    }
  }

  // A first entry from a centroid to a centroid selects the matrix test. A first entry from a
  // centroid to another node selects the fixed-route count.
  const LinkValue& first = state.LinkValues.front();
  if (!IsCentroid(nodes, first.ANode)) {
    state.ProcessMode = InvalidStateData;
    return;
  }
  if (IsCentroid(nodes, first.BNode)) {
    for (const std::uint64_t id : nodeIDs) {
      if (!IsCentroid(nodes, id)) {
        state.ProcessMode = InvalidStateData;
        return;
      }
    }
    // Pairs of zones need no link between them: one pair per entry.
    state.ProcessMode = PartialODMatrix;
    // One pair per entry, so a pair listed twice counts twice.
    state.RouteCount = static_cast<std::uint32_t>(state.LinkValues.size());
    return;
  }

  const std::uint32_t routes = CountFixedRoutes(state, nodes, links);
  // CountFixedRoutes has already stored its count in RouteCount; a count of 0 marks the routes as
  // invalid.
  if (routes == 0) {
    state.ProcessMode = InvalidStateData;
  } else {
    state.ProcessMode = routes == 1 ? SingleFixedRoute : FixedRoutes;
  }
}

std::string GetStateLabel(const PartialTrafficState& state) {
  const char* direction = UndefinedString;
  if (state.Flow_Mode == PartialTrafficState::FlowModeInbound) {
    direction = "Inbound";
  } else if (state.Flow_Mode == PartialTrafficState::FlowModeOutbound) {
    direction = "Outbound";
  }
  // Each shift is cut to 16 bits by the cast, so bits 48 and above of ID1 are dropped. Example:
  // ID1 0x000100020003 with key "Car" inbound gives "1_2_3_Car_Inbound".
  return FormatString("%hu_%hu_%hu_%s_%s", static_cast<unsigned short>(state.ID1 >> 32),
                      static_cast<unsigned short>(state.ID1 >> 16),
                      static_cast<unsigned short>(state.ID1), state.Key.c_str(), direction);
}

std::uint32_t CollectPartialTrafficStates(const Region& region, PartialTrafficStateList& states) {
  states.clear();
  for (const auto& siteEntry : region.Objects) {
    if (!siteEntry.second) continue;
    for (const auto& processEntry : siteEntry.second->Objects) {
      if (!processEntry.second) continue;
      for (const auto& phaseEntry : processEntry.second->Objects) {
        if (!phaseEntry.second) continue;
        // Null sites, processes and phases are skipped, but state entries are appended unchecked.
        // The check later reports any that cannot be locked.
        for (const auto& stateEntry : phaseEntry.second->Objects) {
          states.emplace_back(stateEntry.second);
        }
      }
    }
  }
  return static_cast<std::uint32_t>(states.size());
}

bool CheckRegionPartialTrafficStates(Network& network, const PartialTrafficStateList& states) {
  static constexpr char Method[] = "CheckRegionPartialTrafficStates";
  if (states.empty()) {
    network.AddMessage("Empty partial traffic state list!", LevelFatal, NetworkClass, Method);
    return false;
  }
  bool result = true;
  // An expired or null pointer is fatal for that entry only; the loop goes on to the remaining
  // states.
  for (const WeakPtr<PartialTrafficState>& weak : states) {
    if (weak.Expired()) {
      network.AddMessage("Invalid pointer to partial traffic state!", LevelFatal, NetworkClass,
                         Method);
      result = false;
      continue;
    }
    const StrongPtr<PartialTrafficState> state = weak.Lock();
    if (!state) {
      network.AddMessage("NULL pointer to partial traffic state!", LevelFatal, NetworkClass,
                         Method);
      result = false;
      continue;
    }
    const std::string label = GetStateLabel(*state);
    network.AddMessage(FormatString("Checking partial traffic state '%s'.", label.c_str()),
                       LevelInfo, NetworkClass, Method);
    // An empty list is reported and skipped before SetProcessMode, so that state's ProcessMode and
    // RouteCount keep their earlier values.
    if (state->LinkValues.empty()) {
      network.AddMessage(
          FormatString("Partial traffic state '%s' has no route entries!", label.c_str()),
          LevelWarning, NetworkClass, Method);
      result = false;
      continue;
    }
    SetProcessMode(*state, network.Nodes, network.Links);
    const ModeReport report = DescribeMode(*state);
    network.AddMessage(report.Message, report.Level, NetworkClass, Method);
    if (report.Level != LevelInfo) result = false;
  }
  return result;
}
