/*
 * Applies fixed per-link values for one fleet (the route state's Key) to the network's current
 * flow state. Assign checks the fleet name and warns when the years differ. It can report links
 * the flow state lacks, then applies the route state's default operation: add, subtract, multiply
 * or divide per link through ApplyArithmetic, or the state's own log-add. Any other operation
 * leaves the flows as they are. When UpdateSpeedsFlag is set, the network's base speeds and costs
 * are recomputed. Messages go to this object's own log, counted by level to judge each step.
 */
#include "assignment/TrafficFixedRouteAssignment.h"

#include <string>

#include "assignment/BaseTrafficEntry.h"
#include "core/StringUtils.h"
#include "network/Network.h"
#include "network/PartialTrafficState.h"
#include "network/TrafficState.h"

namespace {

constexpr char ClassName[] = "TrafficFixedRouteAssignment";

constexpr std::uint32_t ErrorLevels = LevelError | LevelFatal;
constexpr char MissingFlows[] = "Invalid pointer to flow state!";

}  // namespace

TrafficFixedRouteAssignment::TrafficFixedRouteAssignment(Network* network,
                                                         PartialTrafficState* fixedRoutes)
    : m_network(network), m_fixedRoutes(fixedRoutes) {}

void TrafficFixedRouteAssignment::Report(MessageLevel level, const char* method,
                                         const std::string& message) {
  AddMessage(message, level, ClassName, method);
}

// Year mismatches are only warnings, so the result is false only when getting the flow state adds
// an error.
bool TrafficFixedRouteAssignment::CheckYears() {
  static constexpr char Method[] = "CheckYears";
  const std::size_t errorsBefore = CountMessages(ErrorLevels);
  const TrafficState* flows = LockNetworkFlows(m_network, *this, ClassName, Method, MissingFlows,
                                               "Null pointer to flow state!");
  if (flows != nullptr && m_fixedRoutes != nullptr) {
    const std::uint32_t routeYear = m_fixedRoutes->Base_Year;
    if (m_network->Base_Year != routeYear) {
      Report(LevelWarning, Method,
             FormatString("Network year [%u] does not match fixed-route year [%u]!",
                          m_network->Base_Year, routeYear));
    }
    if (flows->Base_Year != routeYear) {
      Report(LevelWarning, Method,
             FormatString("Traffic state year [%u] does not match fixed-route year [%u]!",
                          flows->Base_Year, routeYear));
    }
  }
  return CountMessages(ErrorLevels) == errorsBefore;
}

bool TrafficFixedRouteAssignment::CheckLinks() {
  static constexpr char Method[] = "CheckLinks";
  const std::size_t errorsBefore = CountMessages(ErrorLevels);
  const TrafficState* flows = LockNetworkFlows(m_network, *this, ClassName, Method, MissingFlows,
                                               "Null pointer to flow state!");
  if (flows != nullptr && m_fixedRoutes != nullptr) {
    const std::uint32_t links = flows->GetLinkCount();
    for (const LinkValue& value : m_fixedRoutes->LinkValues) {
      // GetLinkIndex gives a row at or past the link count for a link that is absent, and each
      // such link gets its own error.
      if (flows->GetLinkIndex(value.ANode, value.BNode) < links) continue;
      Report(LevelError, Method,
             FormatString("Could not find link '%llu_%llu' in current traffic state!",
                          static_cast<unsigned long long>(value.ANode),
                          static_cast<unsigned long long>(value.BNode)));
    }
  }
  return CountMessages(ErrorLevels) == errorsBefore;
}

bool TrafficFixedRouteAssignment::Assign() {
  static constexpr char Method[] = "Assign";
  ClearMessages(AllLevels);
  // A null route state yields an empty fleet name and stops here, so the steps below run only with
  // a route state.
  const std::string fleet = m_fixedRoutes != nullptr ? m_fixedRoutes->Key : std::string();
  if (fleet.empty() || StringNaturalCompare(fleet.c_str(), UndefinedString) == 0) {
    Report(LevelError, Method, "Empty or undefined user class string!");
    return false;
  }
  // The result is ignored: differing years never stop the assignment.
  static_cast<void>(CheckYears());

  TrafficState* flows = LockNetworkFlows(m_network, *this, ClassName, Method, MissingFlows,
                                         "NULL pointer to flow state!");
  if (flows == nullptr) return false;
  if (!flows->HasFleet(fleet)) {
    Report(LevelError, Method,
           FormatString("User class '%s' not found in current traffic state!", fleet.c_str()));
    return false;
  }

  // Missing links are reported and skipped; they do not fail the assignment.
  bool result = true;
  if (CheckLinksFlag) static_cast<void>(CheckLinks());

  const std::uint32_t operation = m_fixedRoutes->Default_Op;
  if (operation >= MathOpADD && operation <= MathOpDIV) {
    ApplyArithmetic(*flows, flows->GetFleetIndex(fleet), operation);
  } else if (operation == MathOpLAD) {
    flows->LogAddPartialTrafficState(*m_fixedRoutes);
  }

  // The flows are already changed at this point, so a failed update returns false with the new
  // flows still in place.
  if (UpdateSpeedsFlag && !m_network->UpdateBaseSpeedsAndCosts()) {
    Report(LevelError, Method, "Post-assignment update of network speeds and costs failed!");
    result = false;
  }
  return result;
}

// Data is one row per link and one column per fleet: with 3 fleets, link row 4 and column 1, the
// cell is at 4 x 3 + 1 = 13. A shape that does not fit, or no values, returns without a change or
// a message.
void TrafficFixedRouteAssignment::ApplyArithmetic(TrafficState& flows, std::uint32_t column,
                                                  std::uint32_t operation) {
  const std::size_t fleets = flows.GetFleetCount();
  const std::uint32_t links = flows.GetLinkCount();
  if (flows.Data.empty() || m_fixedRoutes->LinkValues.empty() || column >= fleets ||
      flows.Data.size() != links * fleets) {
    return;
  }
  std::uint32_t zeroDivisors = 0;
  for (const LinkValue& link : m_fixedRoutes->LinkValues) {
    const std::uint32_t row = flows.GetLinkIndex(link.ANode, link.BNode);
    // Links absent from the flow state are skipped here; CheckLinks reports them only when
    // CheckLinksFlag is set.
    if (row >= links) continue;
    double& cell = flows.Data[static_cast<std::size_t>(row) * fleets + column];
    switch (operation) {
      case MathOpADD: cell += link.Value; break;
      case MathOpSUB: cell -= link.Value; break;
      case MathOpMUL: cell *= link.Value; break;
      default:  // DIV: a zero divisor would put an infinite or undefined flow on the link
        if (link.Value == 0.0) {
          ++zeroDivisors;
        } else {
          cell /= link.Value;
        }
        break;
    }
  }
  if (zeroDivisors > 0) {
    // Reported under "Assign", the step that calls this, with one count for all zero divisors.
    Report(LevelError, "Assign",
           FormatString("Division by zero on %u link(s) of user class '%s' - their flows were left "
                        "unchanged!",
                        zeroDivisors, m_fixedRoutes->Key.c_str()));
  }
}
