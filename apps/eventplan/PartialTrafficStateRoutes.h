#pragma once

// Whether the link lists of the region's partial traffic states can be laid
// on the road network: each list is either fixed routes (from a centroid over
// chained links of the network to a centroid) or a partial origin-destination
// matrix (every entry joins two centroids). The check classifies every state
// (ProcessMode, RouteCount) and reports each one on the network's log.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/Pointers.h"
#include "network/PartialTrafficState.h"

class Network;
class NetworkLinkManager;
class NetworkNodeManager;
class Region;

// Values of PartialTrafficState::ProcessMode.
enum PartialTrafficStateProcessMode : std::uint32_t {
  // The network has no nodes, or the state has no entries.
  NoProcessMode = 0,
  SingleFixedRoute = 1,
  FixedRoutes = 2,
  // Every entry joins two centroids.
  PartialODMatrix = 3,
  // A node of the list is not a node of the network.
  MissingNodes = 4,
  // Neither fixed routes nor an origin-destination matrix.
  InvalidStateData = 5
};

using PartialTrafficStateList = std::vector<WeakPtr<PartialTrafficState>>;

// True when the node exists and is a centroid (Node_Type 0).
[[nodiscard]] bool IsCentroid(const NetworkNodeManager& nodes, std::uint64_t nodeID);

// Inserts the A-node and the B-node of every entry; answers the set's size.
std::size_t GetNodeIDs(const PartialTrafficState& state, std::set<std::uint64_t>& nodeIDs);

// Counts the fixed routes of the state's entries and stores the count in
// RouteCount (0 when the entries are not fixed routes). A route starts at an
// entry from a centroid, runs over entries between other nodes, each starting
// where the one before it ended, and ends at the first entry into a centroid;
// an entry from one centroid to another is a route of its own. Every entry
// must lie on such a complete route and every link of a route (its last one
// and that of a one-link route included) must be a link of the network:
// otherwise the count is 0. An empty list or a network without nodes answers
// 0 and leaves RouteCount alone.
std::uint32_t CountFixedRoutes(PartialTrafficState& state, const NetworkNodeManager& nodes,
                               const NetworkLinkManager& links);

// Classifies the state: ProcessMode and RouteCount (the routes, or the
// origin-destination pairs). Clears the state's own messages; logs nothing.
void SetProcessMode(PartialTrafficState& state, const NetworkNodeManager& nodes,
                    const NetworkLinkManager& links);

// "site_process_phase_fleet_direction" of a state, the direction "Inbound",
// "Outbound" or "UNDEFINED!".
[[nodiscard]] std::string GetStateLabel(const PartialTrafficState& state);

// Empties the list and appends every partial traffic state of the region:
// sites, processes and phases in key order, each phase's states in its own
// (ID1, ID2) order. Answers the number of states.
std::uint32_t CollectPartialTrafficStates(const Region& region, PartialTrafficStateList& states);

// Classifies every state of the list against the network's nodes and links
// and reports each on the network's log (class "Network"). True only for a
// list that is not empty and whose every state holds fixed routes or an
// origin-destination matrix; a failed state does not stop the others.
bool CheckRegionPartialTrafficStates(Network& network, const PartialTrafficStateList& states);
