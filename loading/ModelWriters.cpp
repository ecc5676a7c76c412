#include "loading/ModelWriters.h"

#include <exception>

#include "core/AtomicFileWriter.h"
#include "core/StringConstants.h"
#include "frame/LoadingStep.h"
#include "loading/ProgramModel.h"

namespace {

bool ReportWrite(const StepLog& log, const std::string& path, bool written) {
  if (written) {
    log.Info("Written '%s'!", path.c_str());
  } else {
    log.Warning("Failed to write '%s'!", path.c_str());
  }
  return written;
}

}  // namespace

bool WriteNetworkToFile() {
  const StepLog log("WriteNetworkToFile");
  const std::string path = ProjectFilePath(BaseWeekDirectory, NetworkFileName, JsonExtension);
  bool written = false;
  try {
    // No handler is lent: the network's own messages stay in its list.
    written = GlobalNetwork.WriteToFile(path);
  } catch (const std::exception&) {
    written = false;
  }
  return ReportWrite(log, path, written);
}

bool WriteModelFile(const std::string& methodName, const std::string& folder,
                    const std::string& stem, const std::function<bool(std::ostream&)>& writer) {
  const StepLog log(methodName);
  const std::string path = ProjectFilePath(folder, stem, JsonExtension);
  bool written = false;
  try {
    written = WriteFileAtomically(path, writer);
  } catch (const std::exception&) {
    written = false;
  }
  return ReportWrite(log, path, written);
}
