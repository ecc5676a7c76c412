#pragma once

// Puts traffic whose routes are known onto the network: the link values of a
// partial traffic state are applied to its fleet's column of the network's
// flow state, in place, by the partial state's Default_Op. No path search.

#include <cstdint>
#include <string>

#include "core/ErrorManager.h"

class Network;
class PartialTrafficState;
class TrafficState;

class TrafficFixedRouteAssignment : public ErrorManager {
 public:
  // Neither object is owned; both must outlive the assignment.
  TrafficFixedRouteAssignment(Network* network, PartialTrafficState* fixedRoutes);
  ~TrafficFixedRouteAssignment() override = default;
  TrafficFixedRouteAssignment(const TrafficFixedRouteAssignment&) = delete;
  TrafficFixedRouteAssignment& operator=(const TrafficFixedRouteAssignment&) = delete;

  // Clears the object's messages, checks the years and (with CheckLinksFlag)
  // the links, and applies the values. False for an empty or undefined
  // fleet, a missing flow state, a fleet without a column in it, or a failed
  // speed and cost update; links the flow state lacks are reported and
  // skipped. A zero divisor under DIV leaves its cell unchanged and is
  // reported once.
  bool Assign();
  // Warnings when the network's or the flow state's base year differs from
  // the partial state's. True when no ERROR or FATAL was added.
  bool CheckYears();
  // An ERROR for every link of the partial state that is not a row of the
  // flow state. True when no ERROR or FATAL was added.
  bool CheckLinks();

  bool CheckLinksFlag = false;
  bool UpdateSpeedsFlag = false;
  bool Failed = false;

 private:
  void Report(MessageLevel level, const char* method, const std::string& message);
  // The four arithmetic operations on the fleet's cells, pairing each link
  // value with its link's row.
  void ApplyArithmetic(TrafficState& flows, std::uint32_t column, std::uint32_t operation);

  Network* m_network;
  PartialTrafficState* m_fixedRoutes;
};
