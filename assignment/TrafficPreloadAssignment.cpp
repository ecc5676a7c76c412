/*
 * Merges a pre-load state into the network's flow state. Assign first compares years (warnings
 * only), then runs the optional fleet and link checks and requires both states to hold whole,
 * equal-sized data, and only then calls Merge. Merge maps each pre-load row and column to the flow
 * state's by link key and fleet name, then applies the pre-load's Default_Op cell by cell. Success
 * is judged by counting ERROR and FATAL messages, so warnings never fail a call.
 */
#include "assignment/TrafficPreloadAssignment.h"

#include <cstdint>
#include <vector>

#include "assignment/BaseTrafficEntry.h"
#include "core/StringUtils.h"
#include "network/Network.h"
#include "network/TrafficState.h"

namespace {

constexpr char ClassName[] = "TrafficPreloadAssignment";
constexpr char SizeMismatch[] = "Mis-match in state data container sizes!";

// A bit mask of the levels that count as failures; warnings are left out.
constexpr std::uint32_t ErrorLevels = LevelError | LevelFatal;

// Whether a state holds exactly one cell per link and fleet.
bool IsWhole(const TrafficState& state) {
  // For example, 50 links and 3 fleets must hold 150 cells. Merge relies on this for its row
  // strides.
  return state.Data.size() ==
         static_cast<std::size_t>(state.GetLinkCount()) * state.GetFleetCount();
}

}  // namespace

TrafficPreloadAssignment::TrafficPreloadAssignment(Network* network, TrafficState* preload,
                                                   bool checkFleets, bool checkLinks)
    : CheckFleetsFlag(checkFleets),
      CheckLinksFlag(checkLinks),
      NetworkPtr(network),
      PreloadState(preload) {}

void TrafficPreloadAssignment::Report(MessageLevel level, const char* method,
                                      const std::string& message) {
  AddMessage(message, level, ClassName, method);
}

TrafficState* TrafficPreloadAssignment::GetFlowState(const char* method, const char* missingText) {
  return LockNetworkFlows(NetworkPtr, *this, ClassName, method, missingText,
                          "NULL pointer to flow state!");
}

bool TrafficPreloadAssignment::CheckYears() {
  static constexpr char Method[] = "CheckYears";
  // Only messages added during this call decide the result. The year checks add warnings, so false
  // comes only from the flow-state lookup.
  const std::size_t errorsBefore = CountMessages(ErrorLevels);
  const TrafficState* flows = GetFlowState(Method, "ERROR! : Invalid pointer to flow state!");
  if (flows != nullptr && PreloadState != nullptr) {
    const std::uint32_t preloadYear = PreloadState->Base_Year;
    if (NetworkPtr->Base_Year != preloadYear) {
      Report(LevelWarning, Method,
             FormatString("Network year [%u] does not match pre-load state year [%u]!",
                          NetworkPtr->Base_Year, preloadYear));
    }
    if (flows->Base_Year != preloadYear) {
      Report(LevelWarning, Method,
             FormatString("Traffic state year [%u] does not match pre-load state year [%u]!",
                          flows->Base_Year, preloadYear));
    }
  }
  return CountMessages(ErrorLevels) == errorsBefore;
}

bool TrafficPreloadAssignment::CheckFleets() {
  static constexpr char Method[] = "CheckFleets";
  const std::size_t errorsBefore = CountMessages(ErrorLevels);
  const TrafficState* flows = GetFlowState(Method, "Invalid pointer to flow state!");
  if (flows != nullptr && PreloadState != nullptr) {
    for (const std::string& fleet : PreloadState->GetFleetNames()) {
      // An index at or past the fleet count means the fleet is missing. Each missing fleet gets
      // its own ERROR.
      if (flows->GetFleetIndex(fleet) < flows->GetFleetCount()) continue;
      Report(LevelError, Method,
             FormatString("Could not find fleet '%s' in current traffic state!", fleet.c_str()));
    }
  }
  return CountMessages(ErrorLevels) == errorsBefore;
}

bool TrafficPreloadAssignment::CheckLinks() {
  static constexpr char Method[] = "CheckLinks";
  const std::size_t errorsBefore = CountMessages(ErrorLevels);
  const TrafficState* flows = GetFlowState(Method, "Invalid pointer to flow state!");
  if (flows != nullptr && PreloadState != nullptr) {
    // In the pre-load's row order: the order of its link list.
    std::vector<TrafficState::LinkKeyType> keys(PreloadState->GetLinkCount());
    for (const auto& [key, row] : PreloadState->LinkMap) {
      // A row out of range is skipped and leaves a default key in its slot.
      if (row < keys.size()) keys[row] = key;
    }
    const std::uint32_t links = flows->GetLinkCount();
    for (const auto& [aNode, bNode] : keys) {
      // An index at or past the link count means the link is missing.
      if (flows->GetLinkIndex(aNode, bNode) < links) continue;
      Report(LevelError, Method,
             FormatString("Could not find link '%llu_%llu' in current traffic state!",
                          static_cast<unsigned long long>(aNode),
                          static_cast<unsigned long long>(bNode)));
    }
  }
  return CountMessages(ErrorLevels) == errorsBefore;
}

bool TrafficPreloadAssignment::Assign() {
  static constexpr char Method[] = "Assign";
  // Messages are cleared first, so the final count of zero covers only this call.
  ClearMessages(AllLevels);
  static_cast<void>(CheckYears());
  TrafficState* flows = GetFlowState(Method, "Invalid pointer to flow state!");
  if (flows == nullptr) return false;
  // Short-circuit order: a failed fleet check skips the link check. The two states need equal cell
  // counts even though cells are paired by key.
  if (PreloadState == nullptr || (CheckFleetsFlag && !CheckFleets()) ||
      (CheckLinksFlag && !CheckLinks()) || PreloadState->Data.size() != flows->Data.size() ||
      !IsWhole(*PreloadState) || !IsWhole(*flows)) {
    // Any failed precondition, including a null pre-load or a failed fleet or link check, is
    // reported with this same message.
    Report(LevelError, Method, SizeMismatch);
    return false;
  }
  Merge(*flows);
  // Also catches the division-by-zero ERROR that Merge may add.
  return CountMessages(ErrorLevels) == 0;
}

void TrafficPreloadAssignment::Merge(TrafficState& flows) {
  const TrafficState& preload = *PreloadState;
  const std::uint32_t operation = preload.Default_Op;
  const bool applied = operation == MathOpADD || operation == MathOpSUB || operation == MathOpMUL ||
                       operation == MathOpDIV || operation == MathOpLAD;
  // Any other Default_Op, or an empty flow state, leaves the flows unchanged without a message.
  if (!applied || flows.Data.empty()) return;

  // Where each pre-load row and column lies in the flow state; a fleet or
  // link the flow state lacks (only without the checks) is left out.
  const std::uint32_t flowLinks = flows.GetLinkCount();
  const std::uint32_t flowFleets = flows.GetFleetCount();
  // The link count serves as the skip marker for pre-load rows the flow state lacks.
  std::vector<std::uint32_t> flowRow(preload.GetLinkCount(), flowLinks);
  for (const auto& [key, row] : preload.LinkMap) {
    // For example, pre-load row 0 for link (12, 15), which is flow row 7, sends its cells into row
    // 7 of the flow state.
    if (row < flowRow.size()) flowRow[row] = flows.GetLinkIndex(key.first, key.second);
  }
  std::vector<std::uint32_t> flowColumn(preload.GetFleetCount(), flowFleets);
  for (const auto& [fleet, column] : preload.FleetMap) {
    if (column < flowColumn.size()) flowColumn[column] = flows.GetFleetIndex(fleet);
  }

  // The pre-load's row stride, which is its fleet count.
  const std::size_t preloadFleets = flowColumn.size();
  // Every cell the merge reaches: the pre-load's and the flow state's, by
  // pre-load row and column.
  const auto forEachCell = [&](auto&& visit) {
    for (std::size_t r = 0; r < flowRow.size(); ++r) {
      if (flowRow[r] >= flowLinks) continue;
      const double* from = preload.Data.data() + r * preloadFleets;
      double* into = flows.Data.data() + static_cast<std::size_t>(flowRow[r]) * flowFleets;
      for (std::size_t c = 0; c < preloadFleets; ++c) {
        if (flowColumn[c] < flowFleets) visit(into[flowColumn[c]], from[c]);
      }
    }
  };

  if (operation == MathOpDIV) {
    // A zero divisor would put an infinite or undefined flow on its link:
    // every divisor is looked at before any cell changes, and one zero
    // refuses the whole merge.
    std::uint32_t zeroDivisors = 0;
    // Only cells that reach the flow state are counted, so a zero in a skipped row or column does
    // not block the merge.
    forEachCell([&zeroDivisors](double&, double p) {
      if (p == 0.0) ++zeroDivisors;
    });
    if (zeroDivisors > 0) {
      Report(LevelError, "Assign",
             FormatString("Division by zero in %u cell(s) of the pre-load state - nothing was "
                          "merged!",
                          zeroDivisors));
      return;
    }
  }
  forEachCell([operation](double& f, double p) {
    switch (operation) {
      case MathOpADD: f += p; break;
      case MathOpSUB: f -= p; break;
      case MathOpMUL: f *= p; break;
      case MathOpDIV: f /= p; break;
      default:  // LAD
        // LAD combines the two values with LogSum.
        f = LogSum(f, p);
        break;
    }
  });
}
