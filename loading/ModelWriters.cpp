/*
 * Writes model objects as JSON files in the project folders. WriteModelFile builds the path, runs
 * the caller's writer through the atomic file writer and logs the outcome under the given method
 * name, and WriteNetworkToFile is one use of it.
 */
#include "loading/ModelWriters.h"

#include <exception>

#include "core/AtomicFileWriter.h"
#include "core/StringConstants.h"
#include "frame/LoadingStep.h"
#include "loading/ProgramModel.h"

bool WriteNetworkToFile() {
  // The network's own writer would keep its reason in the network's message list.
  return WriteModelFile(
      "WriteNetworkToFile", BaseWeekDirectory, NetworkFileName,
      [](std::ostream& stream) { return GlobalNetwork.WriteToJSON(stream, 1, true); });
}

bool WriteModelFile(const std::string& methodName, const std::string& folder,
                    const std::string& stem, const std::function<bool(std::ostream&)>& writer) {
  const StepLog log(methodName);
  const std::string path = ProjectFilePath(folder, stem, JsonExtension);
  std::string reason;
  bool written = false;
  try {
    written = WriteFileAtomically(path, writer, &reason);
  } catch (const std::exception& failure) {
    reason = failure.what();
  }
  if (written) {
    log.Info("Written '%s'!", path.c_str());
  } else {
    log.Add(FailedWriteMessage(path, reason), LevelError);
  }
  return written;
}
