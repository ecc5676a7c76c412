#pragma once

// Merges a pre-load traffic state (flows per link and fleet read from a file)
// into the network's flow state before the period's assignments run, cell by
// cell by the pre-load's own Default_Op. Cells are paired by link key and
// fleet name, so the two states need not list their links or fleets in the
// same order.

#include <string>

#include "core/ErrorManager.h"

class Network;
class TrafficState;

class TrafficPreloadAssignment : public ErrorManager {
 public:
  // Neither object is owned; both must outlive the assignment.
  TrafficPreloadAssignment(Network* network, TrafficState* preload, bool checkFleets,
                           bool checkLinks);
  ~TrafficPreloadAssignment() override = default;
  TrafficPreloadAssignment(const TrafficPreloadAssignment&) = delete;
  TrafficPreloadAssignment& operator=(const TrafficPreloadAssignment&) = delete;

  // Clears the object's messages, compares the years, checks that every
  // fleet and link of the pre-load is in the flow state and that both hold
  // as many cells, then merges. True when no ERROR or FATAL was added; a
  // failed check leaves the flow state untouched. Under DIV every divisor
  // is checked first: a zero one is reported (an ERROR) and nothing is
  // merged.
  bool Assign();
  // An ERROR for every fleet of the pre-load that the flow state lacks.
  bool CheckFleets();
  // An ERROR for every link of the pre-load that the flow state lacks.
  bool CheckLinks();
  // Warnings when the network's or the flow state's base year differs from
  // the pre-load's; never stops the merge.
  bool CheckYears();

  bool Failed = false;
  bool CheckFleetsFlag;
  bool CheckLinksFlag;
  Network* NetworkPtr;
  TrafficState* PreloadState;

 private:
  // The network's flow state; null, with its FATAL, when it cannot be had.
  TrafficState* GetFlowState(const char* method, const char* missingText);
  void Report(MessageLevel level, const char* method, const std::string& message);
  // Every pre-load cell into the flow cell of the same link and fleet; none
  // when a divisor of DIV is zero.
  void Merge(TrafficState& flows);
};
