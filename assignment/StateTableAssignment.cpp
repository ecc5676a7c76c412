/*
 * Implements the base shared by the fleet assignments. The constructor takes the fleet name from
 * the matrix's Key. Report logs under the class name and can raise Failed. CopyFinalStates runs
 * after an assignment and copies the table's final flow, speed and cost states into the network's
 * base states, as chosen by the PostMode bits.
 */
#include "assignment/StateTableAssignment.h"

#include "network/Network.h"
#include "network/TrafficState.h"

StateTableAssignment::StateTableAssignment(const char* className, Network* network,
                                           ODMatrix* matrix, std::uint32_t postMode)
    : PostMode(postMode), NetworkPtr(network), Matrix(matrix), m_className(className) {
  // A null matrix leaves m_fleet as constructed, and the constructor reports nothing for it.
  if (Matrix != nullptr) m_fleet = Matrix->Key;
}

void StateTableAssignment::Report(const std::string& message, MessageLevel level,
                                  const char* method, bool fail) {
  AddMessage(message, level, m_className, method);
  if (fail) Failed = true;
}

bool StateTableAssignment::CopyFinalStates(const FinalStates& finals) {
  static constexpr char Method[] = "PostAssign";
  if (Failed) return false;
  const std::size_t before = ErrorCount();
  // Post mode 0 copies nothing and returns true, because no error can have been logged since
  // `before`.
  if (PostMode == 0) return StepResult(before);
  struct Copy {
    std::uint32_t Bit;
    std::uint64_t Own;
    std::uint64_t Base;
    const char* Failure;
  };
  const Copy copies[] = {{1, finals.FlowsKey, Network::FlowStateKey, finals.FlowsFailure},
                         {2, finals.SpeedsKey, Network::SpeedStateKey, finals.SpeedsFailure},
                         {4, finals.CostsKey, Network::CostStateKey, finals.CostsFailure}};
  for (const Copy& copy : copies) {
    if ((PostMode & copy.Bit) == 0) continue;
    // Each transfer goes from the table's state into the base state of the same kind with factor
    // 1.0 and moves only this fleet's column.
    if (!TransferFleetData(m_fleet, false, States.GetState(copy.Own, copy.Own),
                           NetworkPtr->BaseStates.GetState(copy.Base, copy.Base), 1.0)) {
      Report(copy.Failure, LevelError, Method, true);
    }
  }
  return StepResult(before);
}
