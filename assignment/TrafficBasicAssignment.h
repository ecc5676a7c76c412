#pragma once

// All-or-nothing assignment of one fleet's origin-destination demand: every
// pair's demand goes onto the one shortest path of the routing graph. The
// demand can be loaded in several increments, with the link costs
// recomputed between or within them, and the fleet's resulting flows, speeds
// and costs copied back into the network's base states. The basic action
// uses it directly; the Frank-Wolfe and incremental assignments use it for
// their all-or-nothing passes.

#include <cstdint>
#include <string>
#include <vector>

#include "assignment/NetworkBGL.h"
#include "core/ErrorManager.h"
#include "core/Pointers.h"
#include "network/ODMatrix.h"
#include "network/TrafficStateManager.h"

class Network;

class TrafficBasicAssignment : public ErrorManager {
 public:
  // The own states, each under (k, k).
  static constexpr std::uint64_t PreloadFlowsKey = 4000000;
  static constexpr std::uint64_t InitialFlowsKey = 4000001;
  static constexpr std::uint64_t InitialCostsKey = 4000002;
  static constexpr std::uint64_t CurrentFlowsKey = 4000003;
  static constexpr std::uint64_t CurrentSpeedsKey = 4000004;
  static constexpr std::uint64_t CurrentCostsKey = 4000005;
  static constexpr std::uint32_t StateCount = 6;

  // Assign modes: the order in which pairs are visited and where trees grow.
  static constexpr std::uint32_t ModeOriginsInZoneOrder = 0;       // forward graph
  static constexpr std::uint32_t ModeOriginsByTotal = 1;           // forward graph
  static constexpr std::uint32_t ModeDestinationsByTotal = 2;      // reversed graph
  static constexpr std::uint32_t ModeCellsByValue = 3;             // forward graph
  static constexpr std::uint32_t ModeDestinationsInZoneOrder = 4;  // reversed graph

  // Update modes: when the link costs are recomputed from the flows.
  static constexpr std::uint32_t UpdateEachIncrement = 0;
  static constexpr std::uint32_t UpdateEachPair = 1;
  static constexpr std::uint32_t UpdateEachRow = 2;
  static constexpr std::uint32_t UpdateNever = 4;

  // Post-mode bits: what PostAssign copies into the network's base states.
  static constexpr std::uint32_t PostFlows = 1;
  static constexpr std::uint32_t PostSpeeds = 2;
  static constexpr std::uint32_t PostCosts = 4;

  // Builds the own states from the network's base states and checks the
  // demand; afterwards IsFailed tells whether the object can assign. The
  // network and the matrix stay the caller's; the graph is held until
  // destruction. Modes 2 and 4 need a reversed graph, the others a forward one.
  TrafficBasicAssignment(Network* network, ODMatrix* matrix, WeakPtr<NetworkBGL> graph,
                         const std::vector<double>& multipliers, bool normaliseMultipliers,
                         std::uint32_t assignMode, std::uint32_t updateMode, std::uint32_t postMode,
                         bool checkConnectors);
  ~TrafficBasicAssignment() override = default;
  TrafficBasicAssignment(const TrafficBasicAssignment&) = delete;
  TrafficBasicAssignment& operator=(const TrafficBasicAssignment&) = delete;

  // Makes the fleet's column of `costs` the initial costs, so that the run
  // routes on them instead of the costs of the network's flows.
  bool ReInitialiseState(WeakPtr<TrafficState> costs, const std::string& fleet);
  // PreAssign, the loading of every increment, PostAssign.
  bool Assign();
  // Readies an object that has assigned for one more run over the same
  // network states and demand: Current_Flows back to Initial_Flows, and the
  // initial costs those of the network again until ReInitialiseState. The
  // run then does what a newly built object would, without building its
  // states, checks and visiting order again. False (nothing changed) once
  // failed.
  bool RestartFromInitialFlows();
  // For owners that read Current_Flows alone and want nothing copied back
  // (post mode 0): PostAssign then does nothing, leaving Current_Speeds and
  // Current_Costs as they are instead of recomputing them from the flows.
  void SetFlowsOnly(bool flowsOnly) { m_flowsOnly = flowsOnly; }

  [[nodiscard]] bool IsFailed() const { return m_failed; }
  // Appends the records this assignment holds to the owner's log (which
  // hands them on when it has a handler) and forgets them.
  void MoveMessagesTo(ErrorManager& owner);
  [[nodiscard]] const std::vector<double>& GetMultipliers() const { return m_multipliers; }
  [[nodiscard]] WeakPtr<TrafficState> GetState(std::uint64_t key) const {
    return States.GetState(key, key);
  }

  // The six working states of the fleet; read by the owner after Assign.
  TrafficStateManager States;

 private:
  // A zone of the matrix in ascending zone ID: its index in the matrix's
  // cells and its vertex in the graph (NoIndex when the graph lacks it).
  struct ZoneSlot {
    std::uint64_t ID;
    std::uint32_t Index;
    std::uint32_t Vertex;
  };
  // A cell of assign mode 3 by the ranks of its zones.
  struct RankedCell {
    double Value;
    std::uint32_t Origin;
    std::uint32_t Destination;
  };

  bool SetIncrementalMultipliers(const std::vector<double>& multipliers);
  bool NormaliseIncrementalMultipliers();
  void SetStateNames();
  bool InitialiseBaseTrafficStates();
  bool InitialiseOneState(std::uint64_t key, std::size_t index);
  bool Initialise();
  bool CheckFleet();
  bool CheckYear();
  bool CheckConnectors();
  bool PreAssign();
  bool PostAssign();

  // The zones and the visiting order of the assign mode (built once).
  void BuildVisitingOrder();
  // Loads one increment; false on failure.
  bool AssignIncrement(bool firstIncrement, double multiplier, TrafficState& flows);
  // Loads the row of one outer zone (a rank) on one tree: the fast path of
  // every update mode but 1. False on failure.
  bool AssignRow(std::uint32_t outer, double multiplier, bool updateCosts, TrafficState& flows);
  // Loads one pair (origin and destination as zone ranks): grows the tree it
  // needs and adds its demand; false on failure.
  bool AssignPair(std::uint32_t origin, std::uint32_t destination, double value, bool updateCosts,
                  TrafficState& flows);
  // Recomputes Current_Costs from the flows and resets the edge weights.
  bool UpdateCosts(std::uint64_t origin, std::uint64_t destination);
  // Loads the demand gathered by vertex along the current tree.
  void FlushTreeDemand(TrafficState& flows);
  void LoadPath(std::uint32_t target, double value, TrafficState& flows);
  [[nodiscard]] double CellValue(std::uint32_t origin, std::uint32_t destination) const;

  [[nodiscard]] std::size_t ErrorCount() const { return CountMessages(LevelError | LevelFatal); }
  [[nodiscard]] bool StepResult(std::size_t errorsBefore) const {
    return !m_failed && ErrorCount() == errorsBefore;
  }
  void Report(const std::string& message, MessageLevel level, const char* method, bool fail);

  bool m_checkConnectors;
  bool m_failed = false;
  bool m_normaliseMultipliers;
  bool m_initialCostsSupplied = false;
  bool m_flowsOnly = false;
  std::uint32_t m_postMode;
  std::uint32_t m_assignMode;
  std::uint32_t m_updateMode;
  std::vector<ZoneTotal> m_zoneTotals;
  std::vector<MatrixCell> m_cells;
  Network* m_network;
  ODMatrix* m_matrix;
  StrongPtr<NetworkBGL> m_graph;
  std::vector<double> m_multipliers;
  std::vector<std::string> m_stateNames;
  std::vector<std::string> m_stateUnits;
  std::string m_fleet;

  // Zones in ascending ID; the ranks of the outer loop (modes 0, 1, 2, 4) or
  // the cells (mode 3) in visiting order.
  std::vector<ZoneSlot> m_zones;
  std::vector<std::uint32_t> m_outerOrder;
  std::vector<RankedCell> m_cellOrder;
  bool m_cellsUsable = false;
  // Loading state: the tree's root, whether Current_Costs may differ from
  // the costs of Current_Flows, and demand waiting to go down the tree.
  std::uint32_t m_treeRoot = NetworkBGL::NoIndex;
  bool m_treeCurrent = false;
  bool m_costsStale = true;
  bool m_demandPending = false;
  std::vector<double> m_vertexDemand;
  std::uint32_t m_flowColumn = 0;
  std::uint32_t m_flowStride = 1;
};
