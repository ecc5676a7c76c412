// Fitting a phase's profiles to its period and the multiplier record of each
// of its partial traffic states.

#include <iterator>
#include <memory>
#include <vector>

#include "core/StringUtils.h"
#include "region/ProcessPhase.h"

namespace {
// The single table of the hour occurrences and of the scratch scaling.
constexpr char OccurrenceTable[] = "UC1";
}  // namespace

bool ProcessPhase::UpdateScaling() {
  // Without states nothing is touched, not even the profiles.
  if (Objects.empty()) return false;
  // Results are ignored: a direction without tables does not stop the other direction or the
  // occurrence table.
  static_cast<void>(UpdateScalingPhase1(false));
  static_cast<void>(UpdateScalingPhase1(true));

  // The occurrence table is rebuilt from nothing for the current period.
  TimePeriodProfile.Clear();
  bool result = false;
  if (Period.Window.IsValid() && TimePeriodProfile.SetFleetList({OccurrenceTable}))
    result = TimePeriodProfile.BuildHourOccurrenceTable(Period.Window);
  if (!result) {
    // An invalid period leaves no occurrence table behind.
    TimePeriodProfile.Clear();
    return false;
  }

  // A state whose record fails does not stop the others.
  for (const auto& entry : Objects) {
    if (!UpdateMultiplierOf(*entry.second)) result = false;
  }
  return result;
}

bool ProcessPhase::UpdateScalingPhase1(bool outbound) {
  static constexpr char Method[] = "UpdateScalingPhase1";
  WeeklyFlowScaling& profile = outbound ? OutboundProfile : InboundProfile;
  const char* direction = outbound ? "Out" : "In";

  std::vector<std::string> names;
  profile.GetFleetNames(names);
  // Fleet names are taken before the policies run, and each named table is then fitted to the
  // period.
  static_cast<void>(profile.ApplyPolicies());

  const TimeWindow period = Period.Window;
  for (const std::string& name : names) {
    // Used only in the warnings below.
    const std::string label = FormatString("%s_%hu_%hu_%hu_%s_%s", Key.c_str(), SiteID, ProcessID,
                                           PhaseID, name.c_str(), direction);
    double factor = 0.0;
    // Only results 2 and 3 are reported; any other value passes silently.
    const std::uint32_t fitted = profile.AdaptProfileToPeriod(name, period, factor);
    if (fitted == 2) {
      Warn(Method, FormatString("Traffic state '%s'. The defined period [%s - %s] has fewer days "
                                "than the profile. Profile rescaled by %.3f!",
                                label.c_str(), period.GetStartString().c_str(),
                                period.GetEndString().c_str(), factor));
    } else if (fitted == 3) {
      Warn(Method,
           FormatString("Traffic state '%s'. The defined period [%s - %s] has no days in "
                        "common with the profile! Profile has been changed to match period.",
                        label.c_str(), period.GetStartString().c_str(),
                        period.GetEndString().c_str()));
    }
  }
  return profile.Objects.size() > 0;
}

bool ProcessPhase::UpdateTrafficStateMultiplier(std::size_t position) {
  // `position` counts states in key order; out of range gives false.
  if (position >= Objects.size()) return false;
  auto entry = Objects.begin();
  // Walks the map from its start, so the cost grows with `position`.
  std::advance(entry, static_cast<std::ptrdiff_t>(position));
  return UpdateMultiplierOf(*entry->second);
}

bool ProcessPhase::UpdateMultiplierOf(const PartialTrafficState& state) {
  const WeeklyFlowScaling* profile = nullptr;
  if (state.Flow_Mode == PartialTrafficState::FlowModeInbound) {
    profile = &InboundProfile;
  } else if (state.Flow_Mode == PartialTrafficState::FlowModeOutbound) {
    profile = &OutboundProfile;
  }
  MultiplierMap* multipliers = MultipliersOf(state.Flow_Mode);
  // A state of another flow mode, or one without a record, fails here.
  if (profile == nullptr || multipliers == nullptr) return false;
  const auto found = multipliers->find(state.Key);
  if (found == multipliers->end()) return false;

  // The state's profile table, with every positive week-hour replaced by how
  // often that hour occurs in the period.
  WeeklyFlowScaling scratch;
  // The state's table is accumulated into the one "UC1" table; each positive value is then
  // replaced by the hour's occurrence count.
  if (!scratch.SetFleetList({OccurrenceTable})) return false;
  if (!scratch.AccumulateTable(state.Key, *profile)) return false;
  if (!scratch.ReplacePositiveValues(TimePeriodProfile)) return false;
  const StrongPtr<AnnualDataTable> table = scratch.FindObject(OccurrenceTable).Lock();
  if (!table) return false;

  double firstFraction = 0.0;
  double lastFraction = 0.0;
  const std::int32_t weeks = Period.Window.GetWeekCount(firstFraction, lastFraction);
  // Example: positive values at 10 week-hours, each occurring 4 times, give activeHours 40,
  // activeWeekHours 10 and HourlyMultiplier 0.025.
  double activeHours = 0.0;
  std::uint32_t activeWeekHours = 0;
  for (const double value : table->GetData()) {
    activeHours += value;
    if (value > 0.0) ++activeWeekHours;
  }

  TrafficStateMultiplier& record = found->second;
  // A week count of zero or less is stored as 0.
  record.WeekCount = weeks > 0 ? static_cast<std::uint32_t>(weeks) : 0;
  record.ActiveWeekHours = activeWeekHours;
  record.HourlyMultiplier = activeHours > 0.0 ? 1.0 / activeHours : 0.0;
  record.ActiveHours = activeHours;
  record.FirstWeekFraction = firstFraction;
  record.LastWeekFraction = lastFraction;
  // Values are emptied and Name reset to the state's Key on every update.
  record.Values.clear();
  record.Name = state.Key;
  return true;
}
