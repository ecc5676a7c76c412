#include "apps/flowbuild/FlowBuild.h"

#include <ostream>
#include <string>

#include "apps/flowbuild/BaseTrafficProcessor.h"
#include "core/Platform.h"
#include "core/StringConstants.h"
#include "frame/LoadingStep.h"
#include "frame/ProgramFrame.h"
#include "loading/ModelWriters.h"
#include "loading/ProgramModel.h"

namespace {

// The processor's run over the weekly table; false when it failed.
bool RunBaseTrafficProcessor() {
  BaseTrafficProcessor processor;
  if (processor.Failed()) {
    // The processor had no printer while it was built: its messages reach the log only now.
    ProgramLog.AddMessages(processor.Records.begin(), processor.Records.end());
    processor.ClearMessages(AllLevels);
    return false;
  }
  const LentMessageHandler lent(processor);
  return processor.DoProcessing() && !processor.Failed();
}

}  // namespace

bool DoProcessing() {
  const StepLog log("DoProcessing");
  const HighResolutionTimer timer;
  // The outputs are complete only once both files are written and on the disk.
  if (!RunBaseTrafficProcessor() || !WriteNetworkToFile() || !WriteBaseTrafficTableToFile() ||
      !FlushProjectFolder()) {
    return false;
  }
  log.Final("PROCESSING COMPLETE: Elapsed time: %.5fms.", timer.GetElapsedMilliseconds());
  const std::string outputs = ProjectPath + PathSeparator + BaseWeekDirectory;
  log.Final("Check '%s' for outputs.", outputs.c_str());
  return true;
}

bool WriteBaseTrafficTableToFile() {
  return WriteModelFile(
      "WriteBaseTrafficTableToFile", BaseWeekDirectory, BaseTrafficTableFileName,
      [](std::ostream& stream) { return GlobalBaseTrafficTable.WriteToJSON(stream, 1, true); });
}
