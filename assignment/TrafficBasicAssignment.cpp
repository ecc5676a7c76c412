/*
 * Assigns one fleet's OD matrix onto the network in increments, one per multiplier. Construction
 * checks the pointers, stores the multipliers and builds six one-fleet states from the network's
 * base flow, speed and cost states. Initialise then checks fleet, year and connectors and fixes
 * the order of zones or cells for the assign mode. Assign sets the initial costs as edge weights,
 * then loads each increment by growing shortest-path trees, gathering demand per vertex and
 * flushing it onto tree links in Current_Flows. Pending demand always belongs to the current tree
 * and must be flushed before the tree or the weights change.
 */
#include "assignment/TrafficBasicAssignment.h"

#include <algorithm>
#include <memory>
#include <new>

#include "core/StringConstants.h"
#include "core/StringUtils.h"
#include "network/Network.h"
#include "network/NetworkNode.h"

namespace {

constexpr char ClassName[] = "TrafficBasicAssignment";

using StateKey = Network::StateKey;

// Own and Base build the same pair; call sites use them to show whether the key addresses the
// assignment's table or the network's base states.
StateKey Own(std::uint64_t key) { return {key, key}; }
StateKey Base(std::uint64_t key) { return {key, key}; }

// Widens IDs for the %llu conversions in the messages.
unsigned long long Wide(std::uint64_t value) { return static_cast<unsigned long long>(value); }

// The network state each own state is built from, by position 0..5.
constexpr std::uint64_t SourceOf[TrafficBasicAssignment::StateCount] = {
    Network::FlowStateKey, Network::FlowStateKey,  Network::CostStateKey,
    Network::FlowStateKey, Network::SpeedStateKey, Network::CostStateKey};

}  // namespace

TrafficBasicAssignment::TrafficBasicAssignment(Network* network, ODMatrix* matrix,
                                               WeakPtr<NetworkBGL> graph,
                                               const std::vector<double>& multipliers,
                                               bool normaliseMultipliers, std::uint32_t assignMode,
                                               std::uint32_t updateMode, std::uint32_t postMode,
                                               bool checkConnectors)
    : m_checkConnectors(checkConnectors),
      m_normaliseMultipliers(normaliseMultipliers),
      m_postMode(postMode),
      m_assignMode(assignMode),
      m_updateMode(updateMode),
      m_network(network),
      m_matrix(matrix) {
  // m_graph holds a strong reference to the graph for the life of the object.
  m_graph = graph.Lock();
  // Each early return leaves no states and sets m_failed, so every later step returns false at
  // once.
  if (!m_graph) {
    Report("Invalid graph pointer in assignment constructor!", LevelFatal, ClassName, true);
    return;
  }
  if (m_network == nullptr || m_matrix == nullptr) {
    Report("Invalid network or matrix pointer in assignment constructor!", LevelFatal, ClassName,
           true);
    return;
  }
  m_fleet = m_matrix->Key;
  // The result is ignored here: a refused list sets m_failed, which stops the state loop and makes
  // Initialise return false.
  SetIncrementalMultipliers(multipliers);
  InitialiseBaseTrafficStates();
  Initialise();
}

void TrafficBasicAssignment::Report(const std::string& message, MessageLevel level,
                                    const char* method, bool fail) {
  AddMessage(message, level, ClassName, method);
  if (fail) m_failed = true;
}

// Records are copied to the owner and then cleared, so later ErrorCount baselines start from an
// empty log.
void TrafficBasicAssignment::MoveMessagesTo(ErrorManager& owner) {
  if (Records.empty()) return;
  owner.AddMessages(Records.cbegin(), Records.cend());
  ClearMessages(AllLevels);
}

// ---- Construction steps ------------------------------------------------------------------

bool TrafficBasicAssignment::SetIncrementalMultipliers(const std::vector<double>& multipliers) {
  static constexpr char Method[] = "SetIncrementalMultipliers";
  const std::size_t before = ErrorCount();
  // With no multipliers Assign would load no increment at all.
  if (multipliers.empty()) {
    Report("Incremental multiplier vector is empty!", LevelError, Method, true);
    return false;
  }
  // A negative increment would be skipped pair by pair while the others,
  // normalised by the smaller total, load more than the whole demand.
  for (std::size_t k = 0; k < multipliers.size(); ++k) {
    if (multipliers[k] < 0.0) {
      Report(FormatString("Incremental multiplier [%u] is negative (%.4f)!",
                          static_cast<unsigned>(k), multipliers[k]),
             LevelError, Method, true);
      // The first negative entry ends the check, and m_multipliers keeps its previous content.
      return false;
    }
  }
  // Stored as given. Example: {1, 1, 2} without normalisation loads the demand four times in
  // total; normalised it becomes {0.25, 0.25, 0.5}.
  m_multipliers = multipliers;
  return StepResult(before);
}

bool TrafficBasicAssignment::NormaliseIncrementalMultipliers() {
  static constexpr char Method[] = "NormaliseIncrementalMultipliers";
  if (m_failed) return false;
  const std::size_t before = ErrorCount();
  if (m_multipliers.empty()) {
    Report("Incremental multiplier vector is empty!", LevelError, Method, true);
    return false;
  }
  double total = 0.0;
  for (const double m : m_multipliers) total += m;
  // Negatives are refused at storage, so the total is zero or more. An all-zero list ends here
  // with an error and Failed set.
  if (total > 0.0) {
    for (double& m : m_multipliers) m /= total;
  } else {
    Report("Incremental multiplier total is zero!", LevelError, Method, true);
  }
  return StepResult(before);
}

void TrafficBasicAssignment::SetStateNames() {
  // Position k of both lists belongs to the state with key PreloadFlowsKey + k and to source
  // SourceOf[k]; reordering one list means reordering the other and SourceOf.
  m_stateNames = {"Pre-load_Flows", "Initial_Flows",  "Initial_Costs",
                  "Current_Flows",  "Current_Speeds", "Current_Costs"};
  m_stateUnits = {PCUUnits, VehicleUnits, SecondsUnits, VehicleUnits, SpeedUnits, SecondsUnits};
  // This catches lists edited without changing StateCount. Emptied lists make the caller report a
  // FATAL.
  if (m_stateNames.size() != StateCount || m_stateUnits.size() != StateCount) {
    m_stateNames.clear();
    m_stateUnits.clear();
    Report("Mismatch in number of defined states compared to number of state strings!", LevelError,
           "SetStateNames", true);
  }
}

bool TrafficBasicAssignment::InitialiseBaseTrafficStates() {
  static constexpr char Method[] = "InitialiseBaseTrafficStates";
  // The messages already held (a refused multiplier list) stay: they say why
  // the object cannot assign.
  const std::size_t before = ErrorCount();
  SetStateNames();
  if (m_stateNames.empty()) {
    Report("No assignment state names defined!", LevelFatal, Method, true);
    return false;
  }
  // Any states from an earlier build are dropped before the six are rebuilt.
  States.Clear();
  // The loop stops at the first failed state; states already added stay in the table.
  for (std::size_t k = 0; k < StateCount && !m_failed; ++k) {
    InitialiseOneState(PreloadFlowsKey + k, k);
  }
  return StepResult(before);
}

bool TrafficBasicAssignment::InitialiseOneState(std::uint64_t key, std::size_t index) {
  static constexpr char Method[] = "InitialiseBaseTrafficStates";
  const unsigned keyText = static_cast<unsigned>(key);
  StrongPtr<TrafficState> source(m_network->BaseStates.GetState(Base(SourceOf[index])));
  if (!source) {
    Report(FormatString("Invalid network pointer for state '%u' in assignment!", keyText),
           LevelFatal, Method, true);
    return false;
  }

  // The values from the source's column of the fleet, in the source's link order.
  std::vector<double> values;
  const std::uint32_t column = source->GetFleetIndex(m_fleet);
  const std::uint32_t fleets = source->GetFleetCount();
  // The source must hold its fleets link-major: with 100 links and 3 fleets, Data has 300 values
  // and link row p, column c sits at p*3+c. A layout that fails this test leaves values empty, and
  // the check further down reports it.
  if (column < fleets && source->Data.size() == source->LinkMap.size() * fleets) {
    values.reserve(source->LinkMap.size());
    for (auto link = source->LinkMap.cbegin(); link != source->LinkMap.cend(); ++link) {
      if (key == PreloadFlowsKey) {
        // The pre-load state takes the fleet's PCU flow; every other state takes the raw stored
        // value.
        values.push_back(source->GetLinkPCUFlow(link, column));
      } else {
        values.push_back(source->Data[static_cast<std::size_t>(link->second) * fleets + column]);
      }
    }
  }

  std::unique_ptr<TrafficState> state;
  try {
    state = std::make_unique<TrafficState>();
  } catch (const std::bad_alloc&) {
    Report(FormatString("Failed to allocate memory for state '%u' in assignment!", keyText),
           LevelFatal, Method, true);
    return false;
  }
  state->ID1 = key;
  state->ID2 = key;
  state->Key = m_stateNames[index];
  state->SetUnits(m_stateUnits[index]);
  state->SetFleetList({m_fleet});
  // The new state holds one fleet over the network's links, so it needs exactly one value per
  // network link.
  state->SetLinks(m_network->Links);
  // The pre-load is a PCU flow already: its factor is 1.
  const double pcu = key == PreloadFlowsKey ? 1.0
                     : column < source->PCU_Values.size()
                         ? ClampPCUValue(source->PCU_Values[column])
                         : 0.0;
  state->SetPCUValue(0, pcu);
  state->SetBaseYear(source->Base_Year);
  state->SetPrecision(source->Precision);
  state->UseSci = source->UseSci;

  // This fails when the source's LinkMap and the network's Links differ in count, or when the
  // source layout was rejected above.
  if (values.empty() ||
      values.size() != static_cast<std::size_t>(state->GetFleetCount()) * state->GetLinkCount()) {
    Report(FormatString("Failed to set data for state '%u' in assignment!", keyText), LevelError,
           Method, true);
    return false;
  }
  state->Data = std::move(values);
  // release hands the object to the table only after every check has passed.
  if (!States.AddObject(state.release())) {
    Report(FormatString("Failed to add state '%u' in assignment!", keyText), LevelError, Method,
           true);
    return false;
  }
  return true;
}

bool TrafficBasicAssignment::Initialise() {
  static constexpr char Method[] = "Initialise";
  const std::size_t before = ErrorCount();
  // A normalisation error sets m_failed, which the next line catches.
  if (m_normaliseMultipliers) NormaliseIncrementalMultipliers();
  if (m_failed) return false;
  // The check results are ignored. Their errors set m_failed and are counted by StepResult; year
  // mismatches are only warnings.
  CheckFleet();
  CheckYear();
  if (m_checkConnectors) CheckConnectors();

  m_zoneTotals.clear();
  m_cells.clear();
  // The two zone-order modes need no data from the matrix. The other modes take totals or cells
  // and compare the count returned with the matrix's own count.
  switch (m_assignMode) {
    case ModeOriginsInZoneOrder:
    case ModeDestinationsInZoneOrder: break;
    case ModeOriginsByTotal:
      if (m_matrix->GetOriginTotals(m_zoneTotals) != m_matrix->GetZoneCount()) {
        Report("Failed to obtain sorted row vector from OD matrix!", LevelError, Method, true);
      }
      break;
    case ModeDestinationsByTotal:
      if (m_matrix->GetDestinationTotals(m_zoneTotals) != m_matrix->GetZoneCount()) {
        Report("Failed to obtain sorted column vector from OD matrix!", LevelError, Method, true);
      }
      break;
    case ModeCellsByValue:
      if (m_matrix->GetSortedCells(m_cells) != m_matrix->Cells.size()) {
        Report("Failed to obtain sorted element vector from OD matrix!", LevelError, Method, true);
      }
      break;
    default: Report("ERROR! : Unknown assignment mode!", LevelError, Method, true); break;
  }
  // The visiting order is built only when everything so far has passed, because the sorted totals
  // or cells may be partial.
  if (!m_failed) BuildVisitingOrder();
  return StepResult(before);
}

bool TrafficBasicAssignment::CheckFleet() {
  static constexpr char Method[] = "CheckFleet";
  const std::size_t before = ErrorCount();
  StrongPtr<TrafficState> flows(m_network->BaseStates.GetState(Base(Network::FlowStateKey)));
  if (!flows) {
    Report("Invalid pointer to flow state!", LevelFatal, Method, true);
    return false;
  }
  if (!flows->HasFleet(m_fleet)) {
    Report(FormatString("FleetID '%s' not found in base network traffic state!", m_fleet.c_str()),
           LevelError, Method, true);
  }
  return StepResult(before);
}

bool TrafficBasicAssignment::CheckYear() {
  static constexpr char Method[] = "CheckYear";
  const std::size_t before = ErrorCount();
  StrongPtr<TrafficState> flows(m_network->BaseStates.GetState(Base(Network::FlowStateKey)));
  if (!flows) {
    Report("Invalid pointer to flow state!", LevelFatal, Method, true);
    return false;
  }
  // Warnings neither set m_failed nor count in ErrorCount, so the step still succeeds.
  if (m_network->Base_Year != m_matrix->Base_Year) {
    Report(FormatString("Network year [%u] does not match matrix year [%u]!", m_network->Base_Year,
                        m_matrix->Base_Year),
           LevelWarning, Method, false);
  }
  if (flows->Base_Year != m_matrix->Base_Year) {
    Report(FormatString("Traffic state year [%u] does not match matrix year [%u]!",
                        flows->Base_Year, m_matrix->Base_Year),
           LevelWarning, Method, false);
  }
  return StepResult(before);
}

bool TrafficBasicAssignment::CheckConnectors() {
  static constexpr char Method[] = "CheckConnectors";
  const std::size_t before = ErrorCount();
  StrongPtr<TrafficState> flows(m_network->BaseStates.GetState(Base(Network::FlowStateKey)));
  if (!flows) {
    Report("Invalid pointer to flow state!", LevelFatal, Method, false);
    return false;
  }
  // Every zone is checked and each bad one reported, rather than stopping at the first.
  for (const auto& zone : m_matrix->Zones) {
    StrongPtr<NetworkNode> node(m_network->Nodes.GetObject(zone.first));
    if (!node) {
      Report(
          FormatString("Invalid pointer to node '%llu' (or O-Node not found)!", Wide(zone.first)),
          LevelFatal, Method, true);
    } else if (node->Node_Type != NodeTypeCentroid) {
      Report(FormatString("Node '%llu' is not defined as centroid!", Wide(zone.first)), LevelError,
             Method, true);
    }
  }
  return StepResult(before);
}

// Ranks index m_zones. rankOf's binary search needs m_zones in ascending ID order, which holds
// when Zones iterates in ascending ID.
void TrafficBasicAssignment::BuildVisitingOrder() {
  m_zones.clear();
  m_outerOrder.clear();
  m_cellOrder.clear();
  m_zones.reserve(m_matrix->Zones.size());
  for (const auto& [id, index] : m_matrix->Zones) {
    m_zones.push_back({id, index, m_graph->GetVertex(id)});
  }
  const std::size_t n = m_zones.size();
  // Cells are used only when there are n*n of them and every zone's matrix index is below n; for 3
  // zones that means 9 cells. Otherwise CellValue gives 0 and rows load nothing.
  m_cellsUsable = n > 0 && m_matrix->Cells.size() == n * n &&
                  std::all_of(m_zones.begin(), m_zones.end(),
                              [n](const ZoneSlot& zone) { return zone.Index < n; });
  const auto rankOf = [this](std::uint64_t id) {
    const auto found =
        std::lower_bound(m_zones.begin(), m_zones.end(), id,
                         [](const ZoneSlot& zone, std::uint64_t value) { return zone.ID < value; });
    return found != m_zones.end() && found->ID == id
               ? static_cast<std::uint32_t>(found - m_zones.begin())
               : NetworkBGL::NoIndex;
  };

  switch (m_assignMode) {
    case ModeOriginsByTotal:
    case ModeDestinationsByTotal:
      // Zones missing from m_zones are dropped from the order without a message.
      for (const ZoneTotal& total : m_zoneTotals) {
        const std::uint32_t rank = rankOf(total.Zone);
        if (rank != NetworkBGL::NoIndex) m_outerOrder.push_back(rank);
      }
      break;
    case ModeCellsByValue:
      m_cellOrder.reserve(m_cells.size());
      for (const MatrixCell& cell : m_cells) {
        const std::uint32_t origin = rankOf(cell.Origin);
        const std::uint32_t destination = rankOf(cell.Destination);
        if (origin != NetworkBGL::NoIndex && destination != NetworkBGL::NoIndex) {
          // A cell is kept only when both of its zones are known.
          m_cellOrder.push_back({cell.Value, origin, destination});
        }
      }
      break;
    default:
      // Zone-order modes visit ranks 0..n-1, which is ascending ID order.
      for (std::uint32_t rank = 0; rank < n; ++rank) m_outerOrder.push_back(rank);
      break;
  }
  // One demand slot per graph vertex, all zero; FlushTreeDemand returns each slot it uses to zero.
  m_vertexDemand.assign(m_graph->GetVertexCount(), 0.0);
}

double TrafficBasicAssignment::CellValue(std::uint32_t origin, std::uint32_t destination) const {
  if (!m_cellsUsable) return 0.0;
  const std::size_t n = m_zones.size();
  // Maps ranks to matrix indices. Example: with n=3, origin index 1 and destination index 2 give
  // cell 1*3+2 = 5.
  return m_matrix
      ->Cells[static_cast<std::size_t>(m_zones[origin].Index) * n + m_zones[destination].Index];
}

// ---- Running -----------------------------------------------------------------------------

bool TrafficBasicAssignment::ReInitialiseState(WeakPtr<TrafficState> costs,
                                               const std::string& fleet) {
  static constexpr char Method[] = "ReInitialiseState";
  if (m_failed) return false;
  const std::size_t before = ErrorCount();
  WeakPtr<TrafficState> initial = States.GetState(Own(InitialCostsKey));
  if (initial.Expired()) {
    Report("Failed to get state pointer to re-initialise costs for assignment!", LevelFatal, Method,
           true);
    return false;
  }
  // A successful transfer makes PreAssign use these costs instead of computing them from the
  // flows.
  m_initialCostsSupplied = TransferFleetData(fleet, false, costs, initial, 1.0);
  if (!m_initialCostsSupplied) {
    Report("Failed to transfer state data during re-initialisation!", LevelError, Method, true);
  }
  return StepResult(before);
}

bool TrafficBasicAssignment::RestartFromInitialFlows() {
  if (m_failed) return false;
  StrongPtr<TrafficState> initial(States.GetState(Own(InitialFlowsKey)));
  StrongPtr<TrafficState> current(States.GetState(Own(CurrentFlowsKey)));
  // Missing states or different sizes return false with nothing reported.
  if (!initial || !current || initial->Data.size() != current->Data.size()) return false;
  // Both hold the fleet's column of the network's flows as built; only
  // Current_Flows has been loaded since.
  std::copy(initial->Data.cbegin(), initial->Data.cend(), current->Data.begin());
  // The next PreAssign computes the initial costs from the flows again.
  m_initialCostsSupplied = false;
  return true;
}

bool TrafficBasicAssignment::PreAssign() {
  static constexpr char Method[] = "PreAssign";
  if (m_failed) return false;
  const std::size_t before = ErrorCount();
  // Route on the costs of the flows already on the network (this fleet's
  // and the pre-load), unless the owner supplied costs of its own.
  if (!m_initialCostsSupplied &&
      !m_network->CalculateSpeedsOrCosts(States, false, Own(InitialFlowsKey), Own(InitialCostsKey),
                                         Own(PreloadFlowsKey))) {
    Report("Failed to obtain initial states from network!", LevelError, Method, true);
  }
  if (m_failed) return false;
  // Current_Costs starts each assignment as a copy of Initial_Costs.
  if (!TransferFleetData(m_fleet, false, States.GetState(Own(InitialCostsKey)),
                         States.GetState(Own(CurrentCostsKey)), 1.0)) {
    Report("Failed to transfer initial cost state to current cost state!", LevelError, Method,
           true);
    return false;
  }
  if (!m_graph->UpdateEdgeWeights(States.GetState(Own(CurrentCostsKey)), m_fleet)) {
    Report("Failed to update graph edge weights!", LevelError, Method, true);
  }
  return StepResult(before);
}

bool TrafficBasicAssignment::Assign() {
  static constexpr char Method[] = "Assign";
  if (m_failed) return false;
  const std::size_t before = ErrorCount();
  PreAssign();
  if (m_failed) return false;
  StrongPtr<TrafficState> flows(States.GetState(Own(CurrentFlowsKey)));
  if (!flows) {
    Report("Invalid pointer to flow state!", LevelFatal, Method, true);
    return false;
  }
  // FlushTreeDemand and LoadPath index flow cells as link row * m_flowStride + m_flowColumn, so
  // Data must hold exactly one row of m_flowStride values per graph edge.
  m_flowStride = flows->GetFleetCount();
  m_flowColumn = flows->GetFleetIndex(m_fleet);
  if (m_flowColumn >= m_flowStride ||
      flows->Data.size() != static_cast<std::size_t>(m_flowStride) * m_graph->GetEdgeCount()) {
    Report("Invalid pointer to flow state!", LevelFatal, Method, true);
    return false;
  }
  // PreAssign left the edge weights on the initial costs, which need not be
  // those of the current flows.
  m_costsStale = true;
  m_treeCurrent = false;
  // Only increment 0 is marked first, so it never recomputes costs before its first pair.
  for (std::size_t k = 0; k < m_multipliers.size() && !m_failed; ++k) {
    AssignIncrement(k == 0, m_multipliers[k], *flows);
  }
  if (m_failed) return false;
  PostAssign();
  return StepResult(before);
}

bool TrafficBasicAssignment::AssignIncrement(bool firstIncrement, double multiplier,
                                             TrafficState& flows) {
  // Modes above ModeDestinationsInZoneOrder are refused here as well, although Initialise has
  // already reported them.
  if (m_assignMode > ModeDestinationsInZoneOrder) {
    Report("Unknown assignment mode!", LevelError, "SetIteratorsForAssignmentLoop", true);
    return false;
  }
  // Costs are recomputed (when the flows changed since) before the first
  // pair of every increment but the first unless the update mode is 4;
  // update mode 1 before every later pair; update mode 2 before the first
  // pair of every row (not in assign mode 3, which has no rows).
  const bool updateAtStart = !firstIncrement && m_updateMode != UpdateNever;
  const bool updateEachPair = m_updateMode == UpdateEachPair;
  const bool updateEachRow = m_updateMode == UpdateEachRow && m_assignMode != ModeCellsByValue;
  bool firstPair = true;
  // The first call in an increment uses updateAtStart; later calls follow the update mode.
  // Example: with UpdateEachRow, in the second increment the first row updates through
  // updateAtStart and every later row start updates as well.
  const auto updateBefore = [&](bool rowStart) {
    const bool update = firstPair ? updateAtStart : (updateEachPair || (updateEachRow && rowStart));
    firstPair = false;
    return update;
  };

  if (m_assignMode == ModeCellsByValue) {
    for (const RankedCell& cell : m_cellOrder) {
      if (!AssignPair(cell.Origin, cell.Destination, cell.Value * multiplier, updateBefore(true),
                      flows)) {
        // A failed pair ends the increment; the flush below still puts demand gathered so far onto
        // the flows.
        break;
      }
    }
  } else if (updateEachPair) {
    // This path is taken for UpdateEachPair in the row modes and visits every pair, including
    // those with no demand, so the cost updates stay in step.
    const bool fromDestination =
        m_assignMode == ModeDestinationsByTotal || m_assignMode == ModeDestinationsInZoneOrder;
    const auto n = static_cast<std::uint32_t>(m_zones.size());
    bool ok = true;
    for (std::size_t r = 0; r < m_outerOrder.size() && ok; ++r) {
      const std::uint32_t outer = m_outerOrder[r];
      for (std::uint32_t inner = 0; inner < n && ok; ++inner) {
        const std::uint32_t origin = fromDestination ? inner : outer;
        const std::uint32_t destination = fromDestination ? outer : inner;
        // inner == 0 marks the row start.
        ok = AssignPair(origin, destination, CellValue(origin, destination) * multiplier,
                        updateBefore(inner == 0), flows);
      }
    }
  } else {
    // Costs change at most at the start of a row: the row's pairs share one tree.
    for (const std::uint32_t outer : m_outerOrder) {
      if (!AssignRow(outer, multiplier, updateBefore(true), flows)) break;
    }
  }
  // Demand gathered on the last tree reaches the flows before the next increment or PostAssign.
  FlushTreeDemand(flows);
  return !m_failed;
}

bool TrafficBasicAssignment::AssignRow(std::uint32_t outer, double multiplier, bool updateCosts,
                                       TrafficState& flows) {
  const bool fromDestination =
      m_assignMode == ModeDestinationsByTotal || m_assignMode == ModeDestinationsInZoneOrder;
  const std::size_t n = m_zones.size();
  const ZoneSlot& root = m_zones[outer];
  const auto pairIDs = [&](const ZoneSlot& other) {
    return fromDestination ? std::make_pair(other.ID, root.ID) : std::make_pair(root.ID, other.ID);
  };
  // Costs are recomputed only when the flows changed since the last update. The zone IDs passed in
  // are used only for messages.
  if (updateCosts && m_costsStale) {
    FlushTreeDemand(flows);
    const auto [origin, destination] = pairIDs(m_zones.front());
    if (!UpdateCosts(origin, destination)) return false;
    m_costsStale = false;
    m_treeCurrent = false;
  }
  if (!m_cellsUsable) return true;

  // The row's cells: an origin's row is contiguous, a destination's column
  // steps by the zone count.
  const double* cells = m_matrix->Cells.data() + (fromDestination ? root.Index : root.Index * n);
  const std::size_t stride = fromDestination ? n : 1;
  const auto demandOf = [&](std::size_t inner) {
    return cells[m_zones[inner].Index * stride] * multiplier;
  };
  // The tree is grown for the first pair with demand; a row without any grows none.
  std::size_t first = 0;
  while (first < n && (first == outer || !(demandOf(first) > 0.0))) ++first;
  if (first == n) return true;
  // A tree is reused while its root is unchanged and no cost update has happened since it was
  // grown.
  if (!m_treeCurrent || m_treeRoot != outer) {
    FlushTreeDemand(flows);
    m_graph->CalculateShortestPaths(root.ID);
    m_treeRoot = outer;
    m_treeCurrent = true;
  }
  // Most pairs carry demand and reach their zone: the loop tests the rare
  // failure once per pair and gathers without a branch on the demand (a pair
  // without demand adds 0 to a gathered sum, which is never -0).
  double* gathered = m_vertexDemand.data();
  for (std::size_t inner = first; inner < n; ++inner) {
    if (inner == outer) continue;
    const ZoneSlot& other = m_zones[inner];
    const double value = demandOf(inner);
    const bool loaded = value > 0.0;
    const bool reached = m_graph->IsReached(other.Vertex);
    // Only a pair with demand whose zone the tree does not reach fails. An unreached zone without
    // demand is passed over.
    if (loaded & !reached) {
      FlushTreeDemand(flows);
      const auto [origin, destination] = pairIDs(other);
      Report(FormatString("Failed to obtain shortest path! [Iteration '%llu_%llu']", Wide(origin),
                          Wide(destination)),
             LevelError, "Assign", true);
      return false;
    }
    if (reached) gathered[other.Vertex] += loaded ? value : 0.0;
  }
  // The gathered demand must be flushed before the tree changes, and the flows now differ from the
  // costs.
  m_demandPending = true;
  m_costsStale = true;
  return true;
}

bool TrafficBasicAssignment::AssignPair(std::uint32_t origin, std::uint32_t destination,
                                        double value, bool updateCosts, TrafficState& flows) {
  const ZoneSlot& from = m_zones[origin];
  const ZoneSlot& to = m_zones[destination];
  if (updateCosts && m_costsStale) {
    // Demand gathered on the old tree goes onto it before the weights change.
    FlushTreeDemand(flows);
    if (!UpdateCosts(from.ID, to.ID)) return false;
    m_costsStale = false;
    m_treeCurrent = false;
  }
  // The cost update above runs before this skip, so pairs without demand still keep the update
  // schedule.
  if (origin == destination || !(value > 0.0)) return true;

  // Modes 2 and 4 grow their trees from the destination on a reversed graph.
  const bool fromDestination =
      m_assignMode == ModeDestinationsByTotal || m_assignMode == ModeDestinationsInZoneOrder;
  // The tree root is the origin in the origin modes and the destination in the destination modes.
  const ZoneSlot& root = fromDestination ? to : from;
  const ZoneSlot& target = fromDestination ? from : to;
  const std::uint32_t rootRank = fromDestination ? destination : origin;
  if (!m_treeCurrent || m_treeRoot != rootRank) {
    FlushTreeDemand(flows);
    m_graph->CalculateShortestPaths(root.ID);
    m_treeRoot = rootRank;
    m_treeCurrent = true;
  }
  if (!m_graph->HasTree() || target.Vertex == NetworkBGL::NoIndex ||
      !m_graph->IsReached(target.Vertex)) {
    FlushTreeDemand(flows);
    Report(FormatString("Failed to obtain shortest path! [Iteration '%llu_%llu']", Wide(from.ID),
                        Wide(to.ID)),
           LevelError, "Assign", true);
    return false;
  }
  // UpdateEachPair adds the value along the path straight away. Other modes gather it at the
  // target vertex, and FlushTreeDemand later hands it to the tree links in one backward pass.
  if (m_updateMode == UpdateEachPair) {
    LoadPath(target.Vertex, value, flows);
  } else {
    m_vertexDemand[target.Vertex] += value;
    m_demandPending = true;
  }
  m_costsStale = true;
  return true;
}

bool TrafficBasicAssignment::UpdateCosts(std::uint64_t origin, std::uint64_t destination) {
  // Current costs come from the current flows plus the pre-load, and then the edge weights come
  // from those costs.
  if (!m_network->CalculateSpeedsOrCosts(States, false, Own(CurrentFlowsKey), Own(CurrentCostsKey),
                                         Own(PreloadFlowsKey))) {
    Report(FormatString("Failed to update base network speeds and costs! [Iteration '%llu_%llu']",
                        Wide(origin), Wide(destination)),
           LevelError, "Assign", true);
    return false;
  }
  if (!m_graph->UpdateEdgeWeights(States.GetState(Own(CurrentCostsKey)), m_fleet)) {
    Report(FormatString("Failed to update graph edge weights! [Iteration '%llu_%llu']",
                        Wide(origin), Wide(destination)),
           LevelError, "Assign", true);
    return false;
  }
  return true;
}

void TrafficBasicAssignment::FlushTreeDemand(TrafficState& flows) {
  if (!m_demandPending) return;
  m_demandPending = false;
  // Children are settled after their parents: walking the settled order
  // backwards hands each vertex's gathered demand to its parent after it
  // has been added to the vertex's tree link.
  const std::vector<std::uint32_t>& settled = m_graph->GetSettledOrder();
  const std::vector<NetworkBGL::TreeStep>& steps = m_graph->GetTreeSteps();
  double* cells = flows.Data.data();
  double* demands = m_vertexDemand.data();
  // Most vertices carry demand once their subtrees' has reached them: no
  // test, a zero adds nothing.
  for (std::size_t k = settled.size(); k-- > 1;) {
    const std::uint32_t vertex = settled[k];
    const double demand = demands[vertex];
    demands[vertex] = 0.0;
    const NetworkBGL::TreeStep step = steps[vertex];
    cells[static_cast<std::size_t>(step.Link) * m_flowStride + m_flowColumn] += demand;
    demands[step.Parent] += demand;
  }
  // Demand handed up to the root is dropped, so the root's slot is cleared.
  if (!settled.empty()) m_vertexDemand[settled.front()] = 0.0;
}

void TrafficBasicAssignment::LoadPath(std::uint32_t target, double value, TrafficState& flows) {
  double* cells = flows.Data.data();
  const std::vector<NetworkBGL::TreeStep>& steps = m_graph->GetTreeSteps();
  const std::uint32_t root = m_graph->GetSourceVertex();
  // Walks parents from the target to the tree's source, adding the value to each link on the way.
  for (std::uint32_t vertex = target; vertex != root; vertex = steps[vertex].Parent) {
    cells[static_cast<std::size_t>(steps[vertex].Link) * m_flowStride + m_flowColumn] += value;
  }
}

bool TrafficBasicAssignment::PostAssign() {
  static constexpr char Method[] = "PostAssign";
  if (m_failed) return false;
  const std::size_t before = ErrorCount();
  // With m_flowsOnly set, neither speeds nor costs are updated and no state is copied.
  if (m_flowsOnly) return StepResult(before);
  // Speeds and costs are recomputed from the final current flows plus the pre-load before anything
  // is copied.
  if (!m_network->UpdateSpeedsAndCosts(States, Own(CurrentFlowsKey), Own(CurrentSpeedsKey),
                                       Own(CurrentCostsKey), Own(PreloadFlowsKey))) {
    Report("Failed to update network speeds and costs!", LevelError, Method, true);
    return false;
  }
  if (m_postMode == 0) return StepResult(before);
  struct Copy {
    std::uint32_t Bit;
    std::uint64_t Own;
    std::uint64_t Base;
  };
  static constexpr Copy Copies[] = {{PostFlows, CurrentFlowsKey, Network::FlowStateKey},
                                    {PostSpeeds, CurrentSpeedsKey, Network::SpeedStateKey},
                                    {PostCosts, CurrentCostsKey, Network::CostStateKey}};
  for (const Copy& copy : Copies) {
    // The first reported failure stops the remaining copies.
    if (m_failed) break;
    if ((m_postMode & copy.Bit) == 0) continue;
    StrongPtr<TrafficState> own(States.GetState(Own(copy.Own)));
    StrongPtr<TrafficState> base(m_network->BaseStates.GetState(Base(copy.Base)));
    if (!own) {
      Report("Invalid destination traffic state pointer!", LevelFatal, Method, true);
    } else if (!base) {
      Report("Invalid source traffic state pointer!", LevelFatal, Method, true);
    } else {
      // Nothing is copied when the network state lacks the fleet or differs
      // in its links.
      base->CopyFleetData(*own, m_fleet, false, 1.0);
    }
  }
  return StepResult(before);
}
