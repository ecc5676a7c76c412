#pragma once

// Runs the loaded weekly base traffic table against the loaded network: checks
// the table and its fleets, prepares the network's base traffic states, splits
// the periods into model periods (with an assignment action) and scale periods
// (zero and scaled actions only), builds the routing graphs the model actions
// need, then runs every model period and afterwards every scale period. Each
// action writes its output traffic state into the table's output folder.

#include <string>
#include <vector>

#include "assignment/BaseTrafficTable.h"
#include "assignment/NetworkBGL.h"
#include "core/ErrorManager.h"
#include "core/Pointers.h"
#include "network/Network.h"

class BaseTrafficProcessor : public ErrorManager {
 public:
  // Works on the program's global network and table. The construction's
  // failure messages stay in the processor's own list (it has no handler yet).
  BaseTrafficProcessor();

  // True when every stage succeeded.
  [[nodiscard]] bool DoProcessing();

  void DoModelGraphRequirements();
  void DoModelPeriodProcessing();
  void DoScalePeriodProcessing();

  [[nodiscard]] bool Failed() const { return m_failed; }

 private:
  void Report(const std::string& message, MessageLevel level, const char* method);
  // The walk of one list of periods: the base states zeroed before each, the
  // period given this processor's handler, and `run` called on it.
  template <class Run>
  void ProcessPeriods(const std::vector<WeakPtr<PeriodTrafficEntry>>& periods, const char* method,
                      Run&& run);

  bool m_failed = false;
  bool m_needsForwardGraph = false;
  bool m_needsReversedGraph = false;
  Network* m_network;
  BaseTrafficTable* m_table;
  std::vector<WeakPtr<PeriodTrafficEntry>> m_modelPeriods;
  std::vector<WeakPtr<PeriodTrafficEntry>> m_scalePeriods;
  std::vector<WeakPtr<BaseTrafficEntry>> m_modelEntries;
  std::vector<WeakPtr<BaseTrafficEntry>> m_scaleEntries;
  StrongPtr<NetworkBGL> m_forwardGraph;
  StrongPtr<NetworkBGL> m_reversedGraph;
};
