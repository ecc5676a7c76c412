/*
 * Drives one run of the weekly base traffic table through staged checks and processing, with
 * m_failed as the shared flag. Each stage tests the flag first and sets it on error, so the first
 * failure skips what follows. The constructor binds the global network and table and allocates
 * both graph objects. DoProcessing validates the table and its fleets, sets the network's base
 * year and base states, and splits the periods. It then has DoModelGraphRequirements build only
 * the graphs some model action needs, runs the model periods, and runs the scale periods only if
 * every model period succeeded.
 */
#include "apps/flowbuild/BaseTrafficProcessor.h"

#include <cinttypes>
#include <exception>
#include <memory>
#include <new>

#include "apps/flowbuild/PeriodProcessing.h"
#include "core/StringUtils.h"
#include "frame/LoadingStep.h"
#include "loading/ProgramModel.h"

namespace {

constexpr char ProcessorClass[] = "BaseTrafficProcessor";

// Casts the 64-bit IDs for the %llu conversions, which require exactly unsigned long long.
unsigned long long AsULL(std::uint64_t value) { return static_cast<unsigned long long>(value); }

}  // namespace

BaseTrafficProcessor::BaseTrafficProcessor()
    : m_network(&GlobalNetwork), m_table(&GlobalBaseTrafficTable) {
  static constexpr char Method[] = "CTor";
  // A failed home directory returns before the graphs are allocated, so both graph pointers stay
  // empty and m_failed blocks every later stage.
  if (!m_table->SetHomeDirectory(ProjectPath)) {
    Report(FormatString("Failed to set table home directory '%s'!", ProjectPath.c_str()),
           LevelFatal, Method);
    m_failed = true;
    return;
  }
  try {
    m_forwardGraph = StrongPtr<NetworkBGL>(std::make_shared<NetworkBGL>());
    m_reversedGraph = StrongPtr<NetworkBGL>(std::make_shared<NetworkBGL>());
  } catch (const std::bad_alloc&) {
    Report("Failed to allocate memory for network graphs!", LevelFatal, Method);
    m_failed = true;
  }
}

void BaseTrafficProcessor::Report(const std::string& message, MessageLevel level,
                                  const char* method) {
  AddMessage(message, level, ProcessorClass, method);
}

bool BaseTrafficProcessor::DoProcessing() {
  static constexpr char Method[] = "DoProcessing";
  ClearMessages(AllLevels);
  if (!m_failed) {
    // Each check lends this processor's handler to the checked object for the scope of its block,
    // so that object's messages reach the same output.
    const LentMessageHandler lent(*m_table, GetHandler());
    if (!m_table->IsValid(true)) {
      Report("Invalid traffic table!", LevelFatal, Method);
      m_failed = true;
    }
  }
  if (!m_failed) {
    std::vector<std::string> fleets;
    // The table's fleet keys, in the map's order, are what the network's fleet manager must
    // accept.
    for (const auto& entry : m_table->GetFleetMap()) fleets.push_back(entry.first);
    const LentMessageHandler lent(m_network->Fleets, GetHandler());
    if (!m_network->Fleets.IsCompatibleWith(fleets, true)) {
      Report(
          "Fleets defined in the fleet manager don't match those defined in the weekly traffic table!",
          LevelFatal, Method);
      m_failed = true;
    }
  }
  if (!m_failed) {
    const TimeWindow& window = m_table->Window;
    // The base year is the year of the table window's start (a window starting in 2019 gives
    // 2019). It is set before the base states are initialised.
    m_network->SetBaseYear(static_cast<std::uint32_t>(window.GetDateTimeParts(window.Start).Year));
    const LentMessageHandler lent(*m_network, GetHandler());
    if (!m_network->InitialiseBaseTrafficStates(false)) {
      Report("Failed to initialise network states!", LevelFatal, Method);
      m_failed = true;
    }
  }
  if (m_failed) return false;

  // Splitting happens only after all three checks passed; the four counts logged next show how the
  // table divided.
  SplitPeriods(*m_table, m_modelPeriods, m_scalePeriods, m_modelEntries, m_scaleEntries);
  Report(FormatString("Model Periods:\t%u", static_cast<unsigned>(m_modelPeriods.size())),
         LevelInfo, Method);
  Report(FormatString("Scale Periods:\t%u", static_cast<unsigned>(m_scalePeriods.size())),
         LevelInfo, Method);
  Report(FormatString("Model Entries:\t%u", static_cast<unsigned>(m_modelEntries.size())),
         LevelInfo, Method);
  Report(FormatString("Scale Entries:\t%u", static_cast<unsigned>(m_scaleEntries.size())),
         LevelInfo, Method);

  // The graphs are built before any period runs, since the model actions receive them by weak
  // pointer.
  DoModelGraphRequirements();
  if (m_failed) {
    Report("Failed to create network graph(s)!", LevelFatal, Method);
    return false;
  }
  DoModelPeriodProcessing();
  if (!m_failed) DoScalePeriodProcessing();
  return !m_failed;
}

void BaseTrafficProcessor::DoModelGraphRequirements() {
  static constexpr char Method[] = "DoModelGraphRequirements";
  if (m_failed || m_modelEntries.empty()) return;
  m_needsForwardGraph = false;
  m_needsReversedGraph = false;
  for (const WeakPtr<BaseTrafficEntry>& entry : m_modelEntries) {
    // The scan stops once both graphs are known to be needed; an expired entry ends it as a
    // failure.
    if (m_needsForwardGraph && m_needsReversedGraph) break;
    const StrongPtr<BaseTrafficEntry> action = entry.Lock();
    if (!action) {
      Report("Invalid pointer in determining graph requirements!", LevelFatal, Method);
      m_failed = true;
      break;
    }
    // Each flag stays true once set. For example, an action needing the forward graph followed by
    // one needing the reversed graph sets both after two entries.
    if (!m_needsForwardGraph) m_needsForwardGraph = action->NeedsForwardGraph();
    if (!m_needsReversedGraph) m_needsReversedGraph = action->NeedsReversedGraph();
  }
  if (!m_failed && m_needsForwardGraph) {
    // The forward graph is created with false and the reversed one with true. A null graph
    // pointer, left by a construction that stopped early, counts as failure.
    if (m_forwardGraph && m_forwardGraph->Create(*m_network, false)) {
      Report("Created forward network graph.", LevelInfo, Method);
    } else {
      Report("Failed to create forward graph for network!", LevelError, Method);
      m_failed = true;
    }
  }
  if (m_needsReversedGraph) {
    if (m_reversedGraph && m_reversedGraph->Create(*m_network, true)) {
      Report("Created reversed network graph.", LevelInfo, Method);
    } else {
      Report("Failed to create reversed graph for network!", LevelError, Method);
      m_failed = true;
    }
  }
}

template <class Run>
void BaseTrafficProcessor::ProcessPeriods(const std::vector<WeakPtr<PeriodTrafficEntry>>& periods,
                                          const char* method, Run&& run) {
  for (const WeakPtr<PeriodTrafficEntry>& entry : periods) {
    // The flag is tested at the top of each round, so a failed period stops the walk before the
    // next period is reset or run.
    if (m_failed) break;
    // Flows, speeds and costs start from zero in every period; the PCU values stay.
    m_network->ResetTrafficStates();
    const StrongPtr<PeriodTrafficEntry> period = entry.Lock();
    if (!period) {
      Report("Invalid pointer in processing!", LevelFatal, method);
      m_failed = true;
      break;
    }
    Report(FormatString("Processing period %llu_%llu...", AsULL(period->ID1), AsULL(period->ID2)),
           LevelInfo, method);
    // The period gets this handler so that the actions it lends it to report to the same output.
    period->SetHandler(GetHandler());
    if (!run(*period)) {
      Report(FormatString("Processing failed for period '%llu_%llu'!", AsULL(period->ID1),
                          AsULL(period->ID2)),
             LevelError, method);
      m_failed = true;
    }
  }
}

void BaseTrafficProcessor::DoModelPeriodProcessing() {
  static constexpr char Method[] = "DoModelPeriodProcessing";
  if (m_failed || m_modelPeriods.empty()) {
    Report("NULL table pointer or no model periods found!\n", LevelFatal, Method);
    m_failed = true;
    return;
  }
  Report("[[START MODEL PROCESSING]]", LevelInfo, Method);
  const std::string inFolder = m_table->GetInDirectory();
  const std::string outFolder = m_table->GetOutDirectory();
  // The actions receive weak views of the graphs; the processor keeps ownership.
  const WeakPtr<NetworkBGL> forward(m_forwardGraph);
  const WeakPtr<NetworkBGL> reversed(m_reversedGraph);
  ProcessPeriods(m_modelPeriods, Method, [&](PeriodTrafficEntry& period) {
    return DoModelProcessing(period, m_network, inFolder, outFolder, forward, reversed);
  });
}

void BaseTrafficProcessor::DoScalePeriodProcessing() {
  static constexpr char Method[] = "DoScalePeriodProcessing";
  if (m_failed) return;
  // A table whose every period is assigned has nothing to scale; that is no failure.
  if (m_scalePeriods.empty()) {
    Report("No scale periods found - nothing to scale.", LevelInfo, Method);
    return;
  }
  Report("[[START SCALE PROCESSING]]", LevelInfo, Method);
  const std::string inFolder = m_table->GetInDirectory();
  const std::string outFolder = m_table->GetOutDirectory();
  ProcessPeriods(m_scalePeriods, Method, [&](PeriodTrafficEntry& period) {
    return DoScaleProcessing(period, m_network, inFolder, outFolder);
  });
}
