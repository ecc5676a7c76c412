/*
 * Implements the network's binding, base-state and flow-to-speed/cost logic. Links are bound to
 * nodes by ID and to cost curves by name. The four base states are built over the link and fleet
 * managers. Later, flows from a state go through each link's curve to fill the speed and cost
 * states. The public steps report through the network's own message list, clearing it first unless
 * told to keep messages. CalculateSpeedsOrCosts depends on curves being bound, because a link
 * without a curve is skipped.
 */
#include "network/Network.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "core/StringUtils.h"
#include "core/TimeWindow.h"

namespace {

constexpr char ClassName[] = "Network";

// The binders' first test: false, with "No links defined!" or the message
// of the other list, when either list is empty.
bool HasLinksAnd(ErrorManager& log, const char* method, bool noLinks, bool noOthers,
                 const char* noOthersMessage) {
  // Links are checked first, so with both lists empty only the link message is logged.
  if (noLinks) {
    log.AddMessage("No links defined!", LevelError, ClassName, method);
    return false;
  }
  if (noOthers) {
    log.AddMessage(noOthersMessage, LevelError, ClassName, method);
    return false;
  }
  return true;
}

// Binds one end of a link to its node; false, with the pointer emptied and
// an ERROR naming the end ("A" or "B"), when the node is missing.
bool BindLinkEnd(ErrorManager& log, const NetworkNodeManager& nodes, std::uint64_t nodeID,
                 WeakPtr<NetworkNode>& end, const std::string& keyText, const char* endName) {
  WeakPtr<NetworkNode> node = nodes.GetObject(nodeID);
  // The weak pointer is locked to test that the node exists; an empty result counts as not found.
  if (StrongPtr<NetworkNode>(node)) {
    end = node;
    return true;
  }
  // The end is cleared, so a link does not keep a node from an earlier binding.
  end = WeakPtr<NetworkNode>();
  log.AddMessage(
      FormatString("Link '%s' - Failed obtain pointer to %s-node!", keyText.c_str(), endName),
      LevelError, ClassName, "BindLinksToNodes");
  return false;
}

}  // namespace

Network::Network() {
  // The annual scaling keeps its default years 2000 to 2050.
  Annual_Scalings.SetFleetList({});
  Annual_Scalings.FillAll(1.0, 99999999.99, 99999999.99);
  Monthly_Scalings.SetFleetList({});
  // Sets the four names and units that InitialiseBaseTrafficStates needs; without them it fails
  // with "No state names defined!".
  SetStateNames();
}

void Network::SetStateNames() {
  // The order follows the keys FlowStateKey to EmissionStateKey: k minus FlowStateKey picks the
  // name and unit.
  StateNames = {"Current_Flows", "Current_Speeds", "Current_Costs", "Current_Emissions"};
  StateUnits = {"veh", "km/h", "secs", "kg"};
}

// ---- Binding -------------------------------------------------------------------

bool Network::BindLinksToCostCurves(bool keepMessages) {
  static constexpr char Method[] = "BindLinksToCostCurves";
  // With keepMessages false the list is emptied first; ReadFromFile passes true so that its chain
  // keeps earlier messages.
  if (!keepMessages) ClearMessages(AllLevels);
  if (!HasLinksAnd(*this, Method, Links.Objects.empty(), Cost_Curves.Objects.empty(),
                   "No cost curves defined!")) {
    return false;
  }
  bool allBound = true;
  // Every link is tried even after a failure, so one pass reports all unbound curves.
  for (const auto& [key, link] : Links.Objects) {
    WeakPtr<SpeedFlowCurve> curve = Cost_Curves.GetObject(link->Cost_Curve);
    if (StrongPtr<SpeedFlowCurve>(curve)) {
      link->CostCurvePtr = curve;
    } else {
      AddMessage(
          FormatString("Link '%s' - Failed to bind cost curve '%s'!",
                       FormatLinkKey(key.first, key.second).c_str(), link->Cost_Curve.c_str()),
          LevelError, ClassName, Method);
      allBound = false;
    }
  }
  // Success is reported only when every link was bound; after a partial binding, the links that
  // did bind keep their curves.
  if (allBound)
    AddMessage("Successfully bound links to cost curves!", LevelInfo, ClassName, Method);
  return allBound;
}

bool Network::BindLinksToNodes(bool keepMessages) {
  static constexpr char Method[] = "BindLinksToNodes";
  if (!keepMessages) ClearMessages(AllLevels);
  if (!HasLinksAnd(*this, Method, Links.Objects.empty(), Nodes.Objects.empty(),
                   "No nodes defined!")) {
    return false;
  }
  bool allFound = true;
  for (const auto& [key, link] : Links.Objects) {
    const std::string keyText = FormatLinkKey(key.first, key.second);
    // Both ends are tried independently, so a link with two missing nodes logs two errors.
    if (!BindLinkEnd(*this, Nodes, link->ID1, link->ANodePtr, keyText, "A")) allFound = false;
    if (!BindLinkEnd(*this, Nodes, link->ID2, link->BNodePtr, keyText, "B")) allFound = false;
  }
  return allFound;
}

bool Network::BindLinksToNodes(double tolerance) {
  static constexpr char Method[] = "BindLinksToNodes";
  // Unlike the other overload, this one always clears messages first.
  ClearMessages(AllLevels);
  // A negative tolerance acts as its magnitude, so -5 checks against 5.
  const double limit = std::fabs(tolerance);
  if (!HasLinksAnd(*this, Method, Links.Objects.empty(), Nodes.Objects.empty(),
                   "No nodes defined!")) {
    return false;
  }
  for (const auto& [key, link] : Links.Objects) {
    const std::string keyText = FormatLinkKey(key.first, key.second);
    StrongPtr<NetworkNode> aNode(link->ANodePtr);
    StrongPtr<NetworkNode> bNode(link->BNodePtr);
    // Unlike the ID overload, the first link without its nodes stops the pass, and links after it
    // are not checked.
    if (!aNode || !bNode) {
      AddMessage(
          FormatString("Link '%s' - Failed obtain A-node or B-node pointer!", keyText.c_str()),
          LevelError, ClassName, Method);
      return false;
    }
    PointList& points = link->GetPointList();
    const SPoint3DStruct aPoint = aNode->GetPoint();
    const SPoint3DStruct bPoint = bNode->GetPoint();
    // A link with no points gets exactly two, A then B. With points and tolerance 0, only the
    // first and last points are moved and interior points stay.
    if (points.GetPointCount() == 0) {
      points.AddPoint(aPoint);
      points.AddPoint(bPoint);
    } else if (limit == 0.0) {
      points.SetPoint(0, aPoint);
      points.SetPoint(points.GetPointCount() - 1, bPoint);
    } else {
      // Gaps beyond the limit only warn: the points are left as they are and the pass still
      // succeeds.
      const double startGap = GetDistance3D(points.GetPoint(0), aPoint);
      const double endGap = GetDistance3D(points.GetPoint(points.GetPointCount() - 1), bPoint);
      if (startGap > limit) {
        AddMessage(FormatString("Link '%s' - Start point and A-node coordinate are outside "
                                "tolerance (%.2f > %.2f)!",
                                keyText.c_str(), startGap, limit),
                   LevelWarning, ClassName, Method);
      }
      if (endGap > limit) {
        AddMessage(FormatString("Link '%s' - End point and B-node coordinate are outside "
                                "tolerance (%.2f > %.2f)!",
                                keyText.c_str(), endGap, limit),
                   LevelWarning, ClassName, Method);
      }
    }
  }
  AddMessage("Successfully bound link coordinates to node positions!", LevelInfo, ClassName,
             Method);
  return true;
}

// ---- Base traffic states ---------------------------------------------------------

bool Network::InitialiseBaseTrafficStates(bool keepMessages) {
  static constexpr char Method[] = "InitialiseBaseTrafficStates";
  if (!keepMessages) ClearMessages(AllLevels);
  if (StateNames.size() < 4 || StateUnits.size() < 4) {
    AddMessage("No state names defined!", LevelError, ClassName, Method);
    return false;
  }
  // Old base states are removed before rebuilding, so a failure partway through leaves only the
  // states added so far.
  BaseStates.Clear();
  // Every base state spans the calendar year of Base_Year.
  const auto [start, end] = GetYearBoundaryStrings(static_cast<std::int32_t>(Base_Year));
  for (std::uint64_t k = FlowStateKey; k <= EmissionStateKey; ++k) {
    const auto index = static_cast<std::size_t>(k - FlowStateKey);
    const auto keyNumber = static_cast<unsigned>(k);
    std::unique_ptr<TrafficState> state;
    try {
      state = std::make_unique<TrafficState>(Links, Fleets, Vehicles, k, k, StateNames[index],
                                             StateUnits[index], start, end);
    } catch (const std::bad_alloc&) {
      AddMessage(FormatString("Failed to allocate memory for base state '%u'!", keyNumber),
                 LevelFatal, ClassName, Method);
      return false;
    }
    // A state must cover exactly the current fleets and links; any count mismatch fails the whole
    // initialisation.
    if (!state->IsValid() || state->GetFleetCount() != Fleets.Objects.size() ||
        state->GetLinkCount() != Links.Objects.size()) {
      AddMessage(FormatString("Invalid base state '%u'!", keyNumber), LevelError, ClassName,
                 Method);
      return false;
    }
    // Only the flow state keeps its PCU values as built; the speed, cost and emission states get
    // 1.0 in every column.
    if (k > FlowStateKey) state->PCU_Values.assign(state->PCU_Values.size(), 1.0);
    if (!BaseStates.AddObject(state.release())) {
      AddMessage(FormatString("Failed to add state '%u'!", keyNumber), LevelError, ClassName,
                 Method);
      return false;
    }
  }
  return true;
}

bool Network::ResetTrafficStates() {
  // With base states present, every data cell of every state becomes zero, and PCU values are
  // untouched.
  if (BaseStates.Objects.empty()) return false;
  for (auto& entry : BaseStates.Objects) {
    std::fill(entry.second->Data.begin(), entry.second->Data.end(), 0.0);
  }
  return true;
}

double Network::GetFleetPCUValue(const std::string& fleet) const {
  // An empty or undefined fleet name, a missing flow state, or a column past the PCU list all give
  // 0.0 rather than an error.
  if (fleet.empty() || StringNaturalCompare(fleet.c_str(), UndefinedString) == 0) return 0.0;
  StrongPtr<TrafficState> flows(BaseStates.GetState(FlowStateKey, FlowStateKey));
  if (!flows) return 0.0;
  const std::uint32_t column = flows->GetFleetIndex(fleet);
  if (column >= flows->PCU_Values.size()) return 0.0;
  return flows->PCU_Values[column];
}

void Network::SetBaseYear(std::uint32_t year) {
  // Clamps the year to 2000..2050, so 1995 becomes 2000 and 2060 becomes 2050.
  Base_Year = year < 2000 ? 2000 : (year > 2050 ? 2050 : year);
  for (std::uint64_t k = FlowStateKey; k <= EmissionStateKey; ++k) {
    StrongPtr<TrafficState> state(BaseStates.GetState(k, k));
    if (state) state->SetBaseYear(year);
  }
  StrongPtr<TrafficState> flows(BaseStates.GetState(FlowStateKey, FlowStateKey));
  if (!flows) return;
  // PCU values are gathered for Base_Year first, then written by column through ClampPCUValue;
  // fleets without a column in the flow state are skipped.
  std::vector<std::pair<std::string, double>> values;
  values.reserve(Fleets.Objects.size());
  for (const auto& [name, fleet] : Fleets.Objects) {
    values.emplace_back(name, fleet->GetPCUValue(Base_Year, Vehicles));
  }
  for (const auto& [name, value] : values) {
    const std::uint32_t column = flows->GetFleetIndex(name);
    if (column < flows->PCU_Values.size()) flows->PCU_Values[column] = ClampPCUValue(value);
  }
}

// ---- Speeds and costs ----------------------------------------------------------------

StrongPtr<TrafficState> Network::GetWalkableState(TrafficStateManager& states, const StateKey& key,
                                                  const char* role) {
  // Messages are filed under CalculateSpeedsOrCosts, which calls this for each state it walks.
  static constexpr char Method[] = "CalculateSpeedsOrCosts";
  StrongPtr<TrafficState> state(states.GetState(key));
  const std::string keyText = FormatLinkKey(key.first, key.second);
  if (!state) {
    AddMessage(FormatString("%s state '%s' not found!", role, keyText.c_str()), LevelError,
               ClassName, Method);
    return {};
  }
  if (!state->IsValid()) {
    AddMessage(FormatString("%s state '%s' is not valid!", role, keyText.c_str()), LevelError,
               ClassName, Method);
    return {};
  }
  // The row count must equal the link count, because the caller advances one row per link with no
  // end check.
  if (state->GetLinkCount() != Links.Objects.size()) {
    AddMessage(FormatString("%s state '%s' has %u links, but the network has %u links!", role,
                            keyText.c_str(), state->GetLinkCount(),
                            static_cast<unsigned>(Links.Objects.size())),
               LevelError, ClassName, Method);
    return {};
  }
  return state;
}

bool Network::CalculateSpeedsOrCosts(TrafficStateManager& states, bool speeds,
                                     const StateKey& flowKey, const StateKey& outputKey,
                                     const StateKey& preloadKey) {
  StrongPtr<TrafficState> flows = GetWalkableState(states, flowKey, "Flow");
  if (!flows) return false;
  StrongPtr<TrafficState> output = GetWalkableState(states, outputKey, "Output");
  if (!output) return false;
  StrongPtr<TrafficState> preload;
  // A first key of NoPreloadKey skips the pre-load; any other key must name a walkable state.
  if (preloadKey.first != NoPreloadKey) {
    preload = GetWalkableState(states, preloadKey, "Pre-load");
    if (!preload) return false;
  }

  // Every state has one row per network link: walk the links and the three
  // row maps together, all in link-key order.
  const std::uint32_t flowFleets = flows->GetFleetCount();
  const std::uint32_t preloadFleets = preload ? preload->GetFleetCount() : 0;
  const std::size_t outputFleets = output->GetFleetCount();
  auto flowRow = flows->LinkMap.cbegin();
  auto outputRow = output->LinkMap.cbegin();
  // Without a pre-load, this iterator is a placeholder that is never read or advanced.
  auto preloadRow = preload ? preload->LinkMap.cbegin() : flows->LinkMap.cend();
  for (const auto& entry : Links.Objects) {
    const NetworkLink& link = *entry.second;
    StrongPtr<SpeedFlowCurve> curve(link.CostCurvePtr);
    // A link without a bound curve leaves its output row untouched, but all row iterators still
    // advance so they stay aligned with the links.
    if (curve) {
      double flow = flows->GetRowPCUFlow(flowRow->second, flowFleets);
      if (preload) flow += preload->GetRowPCUFlow(preloadRow->second, preloadFleets);
      // Example: 100 PCU from the flow row plus 20 from the pre-load row gives 120. The curve
      // turns that into a speed, or into a cost over the link's length.
      const double value = speeds ? curve->GetSpeed(flow) : curve->GetCost(flow, link.GetLength());
      // The row index from the map times the fleet count gives the row's first cell in the flat
      // data.
      double* cells =
          output->Data.data() + static_cast<std::size_t>(outputRow->second) * outputFleets;
      std::fill(cells, cells + outputFleets, value);
    }
    ++flowRow;
    ++outputRow;
    if (preload) ++preloadRow;
  }
  return true;
}

bool Network::UpdateBaseSpeedsAndCosts() {
  const StateKey flows(FlowStateKey, FlowStateKey);
  const StateKey none(NoPreloadKey, NoPreloadKey);
  // Speeds are computed before costs, and a speed failure skips the cost pass.
  if (!CalculateSpeedsOrCosts(BaseStates, true, flows, StateKey(SpeedStateKey, SpeedStateKey),
                              none)) {
    return false;
  }
  return CalculateSpeedsOrCosts(BaseStates, false, flows, StateKey(CostStateKey, CostStateKey),
                                none);
}

bool Network::UpdateSpeedsAndCosts(TrafficStateManager& states, const StateKey& flowKey,
                                   const StateKey& speedKey, const StateKey& costKey,
                                   const StateKey& preloadKey) {
  if (!CalculateSpeedsOrCosts(states, true, flowKey, speedKey, preloadKey)) return false;
  return CalculateSpeedsOrCosts(states, false, flowKey, costKey, preloadKey);
}
