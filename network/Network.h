#pragma once

// The road network of a program: the managers of speed-flow curves, vehicles,
// fleets, nodes and links, the annual, monthly and weekly flow scalings, and
// the base traffic states (current flows, speeds, costs and emissions of
// every link and fleet). It binds links to their nodes and curves and turns
// flows into speeds and costs.

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/ErrorManager.h"
#include "demand/AnnualFlowScaling.h"
#include "demand/FleetManager.h"
#include "demand/MonthlyFlowScaling.h"
#include "demand/VehicleManager.h"
#include "demand/WeeklyFlowScaling.h"
#include "network/NetworkLinkManager.h"
#include "network/NetworkNodeManager.h"
#include "network/SpeedFlowCurveManager.h"
#include "network/TrafficStateManager.h"

class Network : public ErrorManager {
 public:
  using StateKey = std::pair<std::uint64_t, std::uint64_t>;

  // Keys of the base traffic states, each filed under (k, k).
  static constexpr std::uint64_t FlowStateKey = 3000000;
  static constexpr std::uint64_t SpeedStateKey = 3000001;
  static constexpr std::uint64_t CostStateKey = 3000002;
  static constexpr std::uint64_t EmissionStateKey = 3000003;
  // A pre-load key whose first number is this means "no pre-load state".
  static constexpr std::uint64_t NoPreloadKey = 2999999;
  // The check that the link loader runs on the link end points, in metres.
  static constexpr double DefaultCoordinateTolerance = 20.0;

  Network();
  ~Network() override = default;
  Network(const Network&) = delete;
  Network& operator=(const Network&) = delete;

  [[nodiscard]] virtual std::string GetTypeName() const { return "Network"; }

  // ---- Binding ----
  void SetStateNames();
  // Binds every link to the curve named by its Cost_Curve. All links are
  // visited; true when every link was bound.
  bool BindLinksToCostCurves(bool keepMessages);
  // Binds every link to its A-node and B-node. All links are visited; true
  // when every node was found.
  bool BindLinksToNodes(bool keepMessages);
  // Checks every link's end points against its nodes: a link without points
  // becomes the straight line between them; with tolerance 0 the end points
  // are moved onto the nodes; otherwise a distance above |tolerance| is
  // warned about. False for a link without its nodes.
  bool BindLinksToNodes(double tolerance);

  // ---- Base traffic states ----
  bool InitialiseBaseTrafficStates(bool keepMessages);
  bool ResetTrafficStates();
  [[nodiscard]] double GetFleetPCUValue(const std::string& fleet) const;
  void SetBaseYear(std::uint32_t year);

  // ---- Speeds and costs from flows ----
  // For every link with a curve: the PCU flow of the flow state (plus the
  // pre-load state unless its first number is 2999999) through the curve,
  // written into every fleet column of the output state. The states must be
  // valid and have one row per network link.
  bool CalculateSpeedsOrCosts(TrafficStateManager& states, bool speeds, const StateKey& flowKey,
                              const StateKey& outputKey, const StateKey& preloadKey);
  bool UpdateBaseSpeedsAndCosts();
  bool UpdateSpeedsAndCosts(TrafficStateManager& states, const StateKey& flowKey,
                            const StateKey& speedKey, const StateKey& costKey,
                            const StateKey& preloadKey);

  // ---- JSON form ----
  void SetName(const std::string& name);
  [[nodiscard]] virtual bool ReadFromFile(const std::string& path);
  // Present so that the manager reader can be bound to the network; they do nothing.
  virtual bool AddObjectFromJSON(const std::string& typeName, const std::string& text);
  virtual void SetObjectCount(std::uint32_t count);
  // The braces flag is not looked at: the network always writes its braces.
  virtual bool WriteToJSON(std::ostream& stream, std::uint32_t level, bool braces);
  [[nodiscard]] virtual bool WriteToFile(const std::string& path);

  bool Use_Annual = false;
  bool Use_Weekly = false;
  bool Use_Monthly = false;
  std::uint32_t Base_Year = 2000;
  std::string Name = UndefinedString;
  std::vector<std::string> StateNames;
  std::vector<std::string> StateUnits;
  SpeedFlowCurveManager Cost_Curves;
  VehicleManager Vehicles;
  FleetManager Fleets;
  NetworkNodeManager Nodes;
  NetworkLinkManager Links;
  TrafficStateManager BaseStates;
  AnnualFlowScaling Annual_Scalings;
  MonthlyFlowScaling Monthly_Scalings;
  WeeklyFlowScaling Weekly_Scalings;
  // Filled by the manager reader's "Object_Count"; not used.
  std::uint32_t ObjectCount = 0;

 private:
  // A state of `states` that CalculateSpeedsOrCosts may walk; empty with a
  // message when it is missing, not valid or not over the network's links.
  StrongPtr<TrafficState> GetWalkableState(TrafficStateManager& states, const StateKey& key,
                                           const char* role);
};
