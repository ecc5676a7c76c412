/*
 * Walks region, sites, processes and phases depth first. Each level clears its own messages, logs
 * on itself under its type name, and checks every child even after one fails. At a phase the fleet
 * tests of CheckUsedFleets come first and gate the rest. Only a phase that passes them gets
 * UpdateScaling and then the per-state multiplier check in each direction. GetStateFleetNames
 * sorts and deduplicates the state fleets and feeds both the fleet tests and the multiplier loops,
 * while the profiles' fleet names keep their own order.
 */
#include "apps/eventplan/TrafficStateChecks.h"

#include <set>

#include "core/StringUtils.h"
#include "region/Process.h"
#include "region/ProcessPhase.h"
#include "region/Region.h"
#include "region/Site.h"

namespace {

// Every message is filed under the object's own type name, so a record's class shows which level
// of the walk wrote it.
void Log(ErrorManager& log, const ModelObject& object, const std::string& message,
         MessageLevel level, const char* method) {
  log.AddMessage(message, level, object.GetTypeName(), method);
}

// Runs the check of a child with the parent's handler lent to it (when the
// parent has one) and takes the handler back afterwards.
template <class Child>
bool CheckChild(const ErrorManager& parent, Child& child) {
  if (parent.GetHandler() != nullptr) child.SetHandler(parent.GetHandler());
  const bool passed = CheckPartialTrafficStates(child);
  // The handler is set to null whether or not one was lent, so after its check the child holds no
  // handler, whatever it held before.
  child.SetHandler(nullptr);
  return passed;
}

// The profile's fleets in the profile's own (natural) order.
std::vector<std::string> ScaleFleetNames(const ProcessPhase& phase, bool outbound) {
  std::vector<std::string> names;
  (outbound ? phase.OutboundProfile : phase.InboundProfile).GetFleetNames(names);
  return names;
}

// Logs the multiplier line of each state fleet of one direction; false when
// some state has no positive multiplier.
bool CheckMultipliers(ProcessPhase& phase, const std::vector<std::string>& fleets, bool outbound) {
  static constexpr char Method[] = "CheckPartialTrafficStates";
  const ProcessPhase::MultiplierMap& multipliers =
      outbound ? phase.GetOutboundMultipliers() : phase.GetInboundMultipliers();
  const TimeWindow& window = phase.Period.Window;
  const std::string start = window.GetStartString();
  const std::string end = window.GetEndString();
  bool passed = true;
  // Every fleet is logged and checked, and one failure marks the result without ending the loop.
  // Example: Key P1, site 3, process 2, phase 1, fleet HGV inbound gives the label
  // P1_3_2_1_HGV_In.
  for (const std::string& fleet : fleets) {
    const std::string label =
        FormatString("%s_%hu_%hu_%hu_%s_%s", phase.Key.c_str(), phase.SiteID, phase.ProcessID,
                     phase.PhaseID, fleet.c_str(), outbound ? "Out" : "In");
    double multiplier = 0.0;
    // An empty fleet name, or one absent from the map, leaves the multiplier at 0, which counts as
    // not obtained.
    if (!fleet.empty()) {
      const auto found = multipliers.find(fleet);
      if (found != multipliers.end()) multiplier = found->second.HourlyMultiplier;
    }
    // Only a strictly positive multiplier passes; zero and negative values both fall to the error
    // below.
    if (multiplier > 0.0) {
      Log(phase, phase,
          FormatString("Traffic state '%s', Period [%s - %s]: Hourly multiplier set to %.5f.",
                       label.c_str(), start.c_str(), end.c_str(), multiplier),
          LevelInfo, Method);
      continue;
    }
    passed = false;
    // The inbound text has a colon after "Period", the outbound one not.
    const std::string message =
        outbound ? FormatString(
                       "Traffic state '%s', Period [%s - %s]: Failed to obtain hourly "
                       "multiplier (check period definitions)!",
                       label.c_str(), start.c_str(), end.c_str())
                 : FormatString(
                       "Traffic state '%s', Period: [%s - %s]: Failed to obtain hourly "
                       "multiplier (check period definitions)!",
                       label.c_str(), start.c_str(), end.c_str());
    Log(phase, phase, message, LevelError, Method);
  }
  return passed;
}

}  // namespace

bool CheckPartialTrafficStates(Region& region) {
  static constexpr char Method[] = "CheckPartialTrafficStates";
  region.ClearMessages(AllLevels);
  // An empty region is a warning and a failure, and nothing below it is examined.
  if (region.Objects.empty()) {
    Log(region, region, "Site map is empty!", LevelWarning, Method);
    return false;
  }
  bool passed = true;
  for (auto& entry : region.Objects) {
    // A failed site does not stop the walk, so every site logs its own findings.
    if (!CheckChild(region, *entry.second)) passed = false;
  }
  return passed;
}

bool CheckPartialTrafficStates(Site& site) {
  static constexpr char Method[] = "CheckPartialTrafficStates";
  site.ClearAllMessages();
  Log(site, site,
      FormatString("Checking partial traffic states associated with Site '%s'", site.Key.c_str()),
      LevelInfo, Method);
  if (site.Objects.empty()) {
    Log(site, site, FormatString("Site '%s', Process map is empty!", site.Key.c_str()),
        LevelWarning, Method);
    return false;
  }
  bool passed = true;
  for (auto& entry : site.Objects) {
    if (!CheckChild(site, *entry.second)) passed = false;
  }
  // The closing OK line is written only when every process of the site passed.
  if (passed) {
    Log(site, site, FormatString("Site '%s' traffic state checks passed - OK!", site.Key.c_str()),
        LevelInfo, Method);
  }
  return passed;
}

bool CheckPartialTrafficStates(Process& process) {
  static constexpr char Method[] = "CheckPartialTrafficStates";
  process.ClearAllMessages();
  if (process.Objects.empty()) {
    Log(process, process, FormatString("Process '%s' phase map is empty!", process.Key.c_str()),
        LevelWarning, Method);
    return false;
  }
  bool passed = true;
  for (auto& entry : process.Objects) {
    if (!CheckChild(process, *entry.second)) passed = false;
  }
  return passed;
}

bool CheckPartialTrafficStates(ProcessPhase& phase) {
  static constexpr char Method[] = "CheckPartialTrafficStates";
  phase.ClearMessages(AllLevels);
  if (phase.Objects.empty()) {
    Log(phase, phase,
        FormatString("Phase '%s' partial traffic state map is empty!", phase.Key.c_str()),
        LevelWarning, Method);
    return false;
  }
  // The fleet tests gate the rest: a phase whose profiles and states disagree is neither scaled
  // nor given multiplier lines.
  if (!CheckUsedFleets(phase)) return false;

  std::vector<std::string> inbound;
  std::vector<std::string> outbound;
  // The state fleets are gathered before the scaling runs; the multiplier loops look each of them
  // up afterwards.
  GetStateFleetNames(phase, inbound, false);
  GetStateFleetNames(phase, outbound, true);
  // A state whose record could not be computed shows as a multiplier of 0 below.
  static_cast<void>(phase.UpdateScaling());

  // The directions are evaluated into separate values so that the outbound lines are logged even
  // when the inbound check fails. A && between the two calls would skip the second.
  const bool inboundPassed = CheckMultipliers(phase, inbound, false);
  const bool outboundPassed = CheckMultipliers(phase, outbound, true);
  return inboundPassed && outboundPassed;
}

bool CheckUsedFleets(ProcessPhase& phase) {
  static constexpr char Method[] = "CheckUsedFleets";
  const std::vector<std::string> scaleIn = ScaleFleetNames(phase, false);
  const std::vector<std::string> scaleOut = ScaleFleetNames(phase, true);
  std::vector<std::string> stateIn;
  std::vector<std::string> stateOut;
  GetStateFleetNames(phase, stateIn, false);
  GetStateFleetNames(phase, stateOut, true);

  bool passed = true;
  // Each failing test logs a warning and clears the result but never returns early, so one call
  // reports every disagreement.
  const auto fail = [&](const std::string& message) {
    Log(phase, phase, message, LevelWarning, Method);
    passed = false;
  };
  const char* key = phase.Key.c_str();
  if (scaleIn.empty())
    fail(FormatString("Phase '%s', Inbound weekly scaling factors are empty!", key));
  if (scaleOut.empty()) {
    fail(FormatString("Phase '%s', Outbound weekly scaling factors are empty!", key));
  }
  if (stateIn.empty()) {
    fail(FormatString("Phase '%s', No inbound partial traffic states defined!", key));
  }
  if (stateOut.empty()) {
    fail(FormatString("Phase '%s', No outbound partial traffic states defined!", key));
  }
  // Sizes and names are tested separately: profiles of 2 and 3 fleets log both the count mismatch
  // and the name mismatch.
  if (scaleIn.size() != scaleOut.size()) {
    fail(FormatString(
        "Phase '%s', Mismatch in the number of fleets in the defined weekly scaling "
        "factors - inbound (%u) and outbound (%u)!",
        key, static_cast<unsigned>(scaleIn.size()), static_cast<unsigned>(scaleOut.size())));
  }
  // Vector comparison is ordered, so profiles naming the same fleets in a different order still
  // count as a mismatch. The state lists compared below are sorted, so their order cannot differ.
  if (scaleIn != scaleOut) {
    fail(
        FormatString("Phase '%s', Mismatch in the fleet names defined in the inbound and "
                     "outbound weekly scaling factors!",
                     key));
  }
  if (stateIn.size() != stateOut.size()) {
    fail(FormatString(
        "Phase '%s', Mismatch in the number of partial traffic states defined - "
        "inbound (%u), outbound (%u)!",
        key, static_cast<unsigned>(stateIn.size()), static_cast<unsigned>(stateOut.size())));
  }
  if (stateIn != stateOut) {
    fail(
        FormatString("Phase '%s', Mismatch in the fleet names defined in the inbound and "
                     "outbound partial traffic states!",
                     key));
  }
  // Both directions are checked for compatibility even after earlier tests failed.
  if (!CheckFleetsCompatible(phase, false)) passed = false;
  if (!CheckFleetsCompatible(phase, true)) passed = false;
  return passed;
}

bool CheckFleetsCompatible(ProcessPhase& phase, bool outbound) {
  static constexpr char Method[] = "CheckFleetsCompatible";
  phase.ClearMessages(AllLevels);
  const std::vector<std::string> scale = ScaleFleetNames(phase, outbound);
  std::vector<std::string> states;
  GetStateFleetNames(phase, states, outbound);
  // With no fleets on either side there is nothing to match; the answer is false and no message is
  // added here.
  if (scale.empty() || states.empty()) return false;
  // The first state fleet missing from the profile stops the search with one warning. Example:
  // profile {Car, HGV} against states {Bus} fails on Bus.
  for (const std::string& fleet : states) {
    bool found = false;
    for (const std::string& name : scale) {
      if (name == fleet) {
        found = true;
        break;
      }
    }
    if (!found) {
      Log(phase, phase,
          FormatString("%s scale and state fleets are not compatible! Fleet names don't match!",
                       outbound ? "Out" : "In"),
          LevelWarning, Method);
      return false;
    }
  }
  return true;
}

void GetStateFleetNames(const ProcessPhase& phase, std::vector<std::string>& names, bool outbound) {
  names.clear();
  const std::uint32_t mode =
      outbound ? PartialTrafficState::FlowModeOutbound : PartialTrafficState::FlowModeInbound;
  // Null entries and states of the other direction are skipped, and each state's Key stands as its
  // fleet name. The set drops repeated Keys and sorts by std::string comparison, so HGV comes
  // before car.
  std::set<std::string> ordered;
  for (const auto& entry : phase.Objects) {
    if (entry.second && entry.second->Flow_Mode == mode) ordered.insert(entry.second->Key);
  }
  names.assign(ordered.begin(), ordered.end());
}
