#include "apps/eventplan/OutputFileSet.h"

#include <algorithm>
#include <exception>

#include "core/AtomicFileWriter.h"
#include "frame/LoadingStep.h"

namespace {

// Writes one file of the set under its temporary name; it is put in place with the others.
bool WriteMember(const OutputFile& file, AtomicFileWriter& writer) {
  if (!writer.IsOpen()) return false;
  try {
    if (!file.Write(writer.Stream())) return false;
  } catch (const std::exception&) {
    return false;
  }
  return writer.Finish();
}

void ReportFailure(const OutputFile& file, const std::string& reason) {
  StepLog(file.MethodName).Error("%s", FailedWriteMessage(file.Path, reason).c_str());
}

}  // namespace

bool WriteOutputFiles(const std::vector<OutputFile>& files) {
  // The set removes every temporary file unless it was committed.
  AtomicFileSet set;
  for (const OutputFile& file : files) {
    AtomicFileWriter& writer = set.Add(file.Path);
    if (!WriteMember(file, writer)) {
      ReportFailure(file, writer.FailureReason());
      return false;
    }
  }
  if (!set.Commit()) {
    const auto failed = std::find_if(files.begin(), files.end(), [&set](const OutputFile& file) {
      return file.Path == set.FailedPath();
    });
    // Named by the method of the file that failed; a mixed set names every member.
    if (failed != files.end())
      StepLog(failed->MethodName).Error("%s", set.FailureMessage().c_str());
    return false;
  }
  for (const OutputFile& file : files)
    StepLog(file.MethodName).Info("Written '%s'!", file.Path.c_str());
  return true;
}
